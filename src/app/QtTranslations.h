// Qt's own texts (the buttons of message boxes, the file dialog, the edit
// fields' context menu) in Simplified Chinese, like every text of the tool.
#pragma once

namespace velmora {

// Loads Qt's Simplified Chinese translations from Qt's translations
// directory into the application, whatever the locale. False when they are
// not installed; Qt's texts then stay English.
bool InstallQtTranslations();

}  // namespace velmora
