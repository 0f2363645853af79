/*
 * Looks up the English of Chinese texts in a catalogue parsed from the bytes compiled in, and
 * falls back to the Chinese. EnglishOf does the lookup whatever the current language; Tr and
 * ShownText check the language first, and TrArgs goes through Tr. An empty view means no
 * translation, so an entry with an empty translation counts as missing.
 */
#include "text/Tr.h"

#include <cstddef>
#include <optional>

#include "text/EnglishCatalogue.h"
#include "text/Language.h"
#include "text/MoCatalogue.h"

namespace velmora::text {

namespace {

const MoCatalogue& English() {
    // Parsed once, on the first call; bytes that do not parse give an empty catalogue, and the
    // texts then stay Chinese.
    static const MoCatalogue catalogue =
        MoCatalogue::Parse(EnglishMoBytes()).value_or(MoCatalogue());
    return catalogue;
}

constexpr std::string_view kNoteOpen = "（";

}  // namespace

std::string_view EnglishOf(std::string_view chinese) {
    return English().Find(chinese).value_or(std::string_view());
}

const char* Tr(const char* chinese) {
    if (CurrentLanguage() != Language::kEnglish) return chinese;
    const std::string_view english = EnglishOf(chinese);
    // The catalogue's texts end with a NUL, as msgfmt writes them.
    return english.empty() ? chinese : english.data();
}

std::string TrArgs(const char* pattern, std::initializer_list<std::string_view> args) {
    const std::string_view shown = Tr(pattern);
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // One digit is read, so "%12" is the first argument followed by "2". A number beyond args
        // stays in the text as written.
        const char next = i + 1 < shown.size() ? shown[i + 1] : '\0';
        if (shown[i] == '%' && next >= '1' && next <= '9' &&
            static_cast<std::size_t>(next - '1') < args.size()) {
            text += *(args.begin() + (next - '1'));
            ++i;
        } else {
            text += shown[i];
        }
    }
    return text;
}

std::string ShownText(const std::string& chinese) {
    if (CurrentLanguage() != Language::kEnglish || chinese.empty()) return chinese;
    const std::string_view whole = EnglishOf(chinese);
    if (!whole.empty()) return std::string(whole);
    const std::size_t note = chinese.rfind(kNoteOpen);
    if (note == std::string::npos || note == 0) return chinese;
    const std::string head = chinese.substr(0, note);
    const std::string_view shownHead = EnglishOf(head);
    const std::string_view shownNote = EnglishOf(std::string_view(chinese).substr(note));
    if (shownNote.empty()) return chinese;
    // The head is shorter than chinese, so the recursion ends; it peels off further notes in turn.
    return (shownHead.empty() ? ShownText(head) : std::string(shownHead)) + std::string(shownNote);
}

}  // namespace velmora::text
