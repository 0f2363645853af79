/*
 * Splits INI text into lines that remember their byte offsets, so that a lookup and an edit share
 * one parse and an edit can splice a single line into an otherwise copied text. FindIniValue and
 * SetIniValue both run ParseLines and then Locate, and so agree on which line counts. The views in
 * each Line point into the caller's text, which must stay unchanged while they are in use; results
 * are returned as copies. IsStorableIniEntry must have accepted an entry before SetIniValue gets
 * it, as nothing is checked again there.
 */
#include "settings/IniText.h"

#include <cstddef>
#include <vector>

namespace velmora {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z are folded, so bytes of non-ASCII characters must match exactly, whatever the
// locale.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

enum class LineKind { Section, Entry, Other };

// One line of the file: [begin, end) its text without the line break,
// next the start of the following line.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    LineKind kind = LineKind::Other;
    std::string_view name;   // section name or key
    std::string_view value;  // the raw value of an entry, trimmed
};

// begin must not lie past the end of text. A last line without a line feed gets next =
// text.size(), which ends the loop in ParseLines.
Line ParseLine(std::string_view text, std::size_t begin) {
    Line line;
    line.begin = begin;
    const std::size_t lf = text.find('\n', begin);
    line.end = lf == std::string_view::npos ? text.size() : lf;
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;

    std::string_view content = text.substr(begin, line.end - begin);
    // Without this the mark would hide a '[' at the start of the file. Only content skips it;
    // line.begin stays 0, so edits copy the mark along.
    if (begin == 0 && content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
    content = Trim(content);
    if (content.empty() || content.front() == ';') return line;
    if (content.front() == '[') {
        // Text after the last ']' is ignored: "[UI] x" names UI. A '[' line without any ']' falls
        // through and can still be an entry, "[a=1" having the key "[a".
        const std::size_t close = content.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            line.kind = LineKind::Section;
            line.name = Trim(content.substr(1, close - 1));
            return line;
        }
    }
    // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const std::size_t eq = content.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = LineKind::Entry;
    line.name = Trim(content.substr(0, eq));
    line.value = Trim(content.substr(eq + 1));
    return line;
}

// Text that ends in a line feed gives no empty line after it, and empty text gives no lines at
// all.
std::vector<Line> ParseLines(std::string_view text) {
    std::vector<Line> lines;
    for (std::size_t at = 0; at < text.size();) {
        lines.push_back(ParseLine(text, at));
        at = lines.back().next;
    }
    return lines;
}

// Where section and key were found: indices into the lines, -1 when missing.
// lastLine is the last non-blank line of the section (its header if empty).
struct Place {
    int section = -1;
    int key = -1;
    int lastLine = -1;
};

Place Locate(const std::vector<Line>& lines, std::string_view text, std::string_view section,
             std::string_view key) {
    Place place;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const Line& line = lines[i];
        if (line.kind == LineKind::Section) {
            if (place.section >= 0) break;  // the end of the section found first
            if (SameName(line.name, section)) place.section = place.lastLine = i;
            continue;
        }
        if (place.section < 0) continue;
        // Comments and unknown lines count too, so a new key goes below them but above the blank
        // lines that part this section from the next.
        if (!Trim(text.substr(line.begin, line.end - line.begin)).empty()) place.lastLine = i;
        // The first match is kept, yet the scan goes on, because lastLine is known only at the
        // section's end.
        if (place.key < 0 && line.kind == LineKind::Entry && SameName(line.name, key)) {
            place.key = i;
        }
    }
    return place;
}

// The line break the file already uses, so that added lines match it.
std::string_view LineBreakOf(std::string_view text) {
    // The first line feed decides for the whole text; without one, "\n" is used.
    const std::size_t lf = text.find('\n');
    return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

// The reader takes off one pair of quotes, so a value that is itself quoted gets a second pair:
// 'a' is written as "'a'". A single quote character alone is no pair and stays bare.
std::string EncodeValue(std::string_view value) {
    const bool padded = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool quoted =
        value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
    if (padded || quoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    const std::vector<Line> lines = ParseLines(text);
    const Place place = Locate(lines, text, section, key);
    if (place.key < 0) return std::nullopt;

    std::string_view value = lines[place.key].value;
    // Trimmed again, since blanks before the NUL were inside the value when ParseLine trimmed it.
    // This comes before the quotes are removed, so that a closing quote just before the NUL is
    // seen.
    if (const std::size_t nul = value.find('\0'); nul != std::string_view::npos) {
        value = Trim(value.substr(0, nul));
    }
    // The size test keeps a lone quote from serving as both ends. Blanks inside the quotes are
    // kept.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool IsStorableIniEntry(std::string_view section, std::string_view key, std::string_view value) {
    const auto cleanName = [](std::string_view name, std::string_view forbidden) {
        return !name.empty() && Trim(name).size() == name.size() &&
               name.find_first_of(forbidden) == std::string_view::npos;
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the characters after the NUL in each set, where a plain C string would
    // end at it. cleanName(key) must run before key.front(), which needs a key that is not empty.
    return cleanName(section, "\r\n\0]"sv) && cleanName(key, "\r\n\0="sv) && key.front() != '[' &&
           key.front() != ';' && value.find_first_of("\r\n\0"sv) == std::string_view::npos;
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    const std::vector<Line> lines = ParseLines(text);
    const Place place = Locate(lines, text, section, key);
    const std::string_view lineBreak = LineBreakOf(text);
    const std::string entry = std::string(key) + "=" + EncodeValue(value);

    std::string out;
    // The 8 covers the longest addition: two brackets and three line breaks of two bytes each.
    out.reserve(text.size() + section.size() + entry.size() + 8);
    if (place.key >= 0) {
        const Line& line = lines[place.key];
        // Keep a carriage return that ends the line, as part of its break.
        std::size_t contentEnd = line.end;
        if (contentEnd > line.begin && text[contentEnd - 1] == '\r') --contentEnd;
        // The line is replaced from its first byte, so indentation and the old spelling of the key
        // give way to the caller's.
        out.append(text.substr(0, line.begin));
        out.append(entry);
        out.append(text.substr(contentEnd));
        return out;
    }

    // The new line goes after `after` (the whole text when the section is new).
    std::size_t after = text.size();
    std::string added;
    if (place.section >= 0) {
        after = lines[place.lastLine].next;
        added = entry;
    } else {
        added = "[" + std::string(section) + "]" + std::string(lineBreak) + entry;
    }
    out.append(text.substr(0, after));
    // A text "[UI]" without a line break first gets one, giving "[UI]\nA=1\n"; otherwise the entry
    // would run into the header. Empty text gets no leading blank line.
    if (!out.empty() && out.back() == '\r') {
        out.push_back('\n');  // a last line ending in a bare carriage return
    } else if (!out.empty() && out.back() != '\n') {
        out.append(lineBreak);
    }
    out.append(added);
    out.append(lineBreak);
    out.append(text.substr(after));
    return out;
}

}  // namespace velmora
