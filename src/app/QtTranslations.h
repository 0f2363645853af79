// Qt's own texts (the buttons of message boxes, the file dialog, the edit
// fields' context menu) and formats (dates, numbers) in Simplified Chinese,
// like every text of the tool, whatever the system's locale.
#pragma once

namespace velmora {

// Makes Chinese (China) the default locale and loads Qt's Simplified Chinese
// translations from Qt's translations directory into the application. False
// when the translations are not installed; Qt's texts then stay English.
// Before the first widget: a widget takes the default locale when made.
bool InstallQtTranslations();

}  // namespace velmora
