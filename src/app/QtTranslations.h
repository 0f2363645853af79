// Qt's own texts (the buttons of message boxes, the file dialog, the edit
// fields' context menu) and formats (dates, numbers) in the language of the
// tool's texts (text/Language.h), whatever the system's locale.
#pragma once

namespace velmora {

// Chinese: makes Chinese (China) the default locale and loads Qt's Simplified
// Chinese translations from Qt's translations directory into the
// application; false when they are not installed (Qt's texts then stay
// English). English: the default locale English (United States) and Qt's
// own English texts. Called again when the language changes; a widget made
// before takes the new texts with QEvent::LanguageChange, and the default
// locale only when made again.
bool InstallQtTranslations();

}  // namespace velmora
