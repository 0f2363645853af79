// The texts of the window's controls in the current language (text/Tr.h),
// and again in another once the operator changes it: a control or menu
// entry set by SetKeyedText keeps its Chinese text as its key, and
// RetranslateKeyed puts every keyed text under a window in the language now
// chosen.
#pragma once

#include <QString>

class QAction;
class QObject;
class QWidget;

namespace velmora {

// chinese in the current language, for Qt.
QString QTr(const char* chinese);

// Shows chinese, in the current language, as the text of a label, a button,
// a group box's title, a menu's title, a window's title or a menu entry
// (and tip, where one is given); both are kept for RetranslateKeyed.
void SetKeyedText(QObject* object, const char* chinese, const char* tip = nullptr);

// The Chinese key SetKeyedText gave object; empty when it has none.
QString KeyedText(const QObject* object);

// Every keyed text of root and the objects under it (its menus and their
// entries among them), in the current language.
void RetranslateKeyed(QObject* root);

}  // namespace velmora
