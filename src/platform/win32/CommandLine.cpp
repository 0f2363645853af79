#include "CommandLine.h"

#include "Utf16.h"

namespace velmora::platform {

namespace {

// Quoted when it holds blanks or quotes; backslashes doubled before a quote
// (the argument's own or the closing one), as the parser takes them.
void AppendArgument(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

}  // namespace

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::wstring line;
    AppendArgument(line, Widen(program));
    for (const std::string& arg : args)
        AppendArgument(line, Widen(arg));
    return line;
}

}  // namespace velmora::platform
