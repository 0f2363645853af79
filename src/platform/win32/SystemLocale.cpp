/*
 * Gives the user's display language as a UTF-8 locale name, empty on failure.
 */
#include "platform/SystemLocale.h"

#include <windows.h>

#include "Utf16.h"

namespace velmora::platform {

std::string SystemLocaleName() {
    const LANGID language = ::GetUserDefaultUILanguage();
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int size =
        ::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    // The size counts the terminating null: "en-US" gives 6, five characters kept.
    if (size <= 1) return {};
    return Narrow(std::wstring_view(name, static_cast<std::size_t>(size - 1)));
}

}  // namespace velmora::platform
