/*
 * Stores the Chinese key of a text, and of its tool tip, as dynamic properties on the object
 * itself, so no separate table has to follow the objects' lifetimes. SetKeyedText writes the
 * properties and Show turns them into visible text; RetranslateKeyed runs Show again after a
 * language change.
 */
#include "controls/QtText.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QVariant>

#include "text/Tr.h"

namespace velmora {

namespace {

constexpr const char* kTextKey = "velmoraText";
constexpr const char* kTipKey = "velmoraTip";

void Show(QObject* object) {
    const QByteArray key = object->property(kTextKey).toByteArray();
    const QByteArray tipKey = object->property(kTipKey).toByteArray();
    const QString text = QTr(key.constData());
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(text);
        if (!tipKey.isEmpty()) action->setToolTip(QTr(tipKey.constData()));
        return;
    }
    // The menu test comes first because a QMenu is itself a window and would otherwise get a
    // window title.
    if (auto* menu = qobject_cast<QMenu*>(object))
        menu->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(object))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(object))
        group->setTitle(text);
    else if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow())
        widget->setWindowTitle(text);
    if (auto* widget = qobject_cast<QWidget*>(object); widget && !tipKey.isEmpty())
        widget->setToolTip(QTr(tipKey.constData()));
}

}  // namespace

QString QTr(const char* chinese) {
    return QString::fromUtf8(text::Tr(chinese));
}

void SetKeyedText(QObject* object, const char* chinese, const char* tip) {
    object->setProperty(kTextKey, QByteArray(chinese));
    // Without a tip, one keyed earlier stays in force.
    if (tip != nullptr) object->setProperty(kTipKey, QByteArray(tip));
    Show(object);
}

QString KeyedText(const QObject* object) {
    return QString::fromUtf8(object->property(kTextKey).toByteArray());
}

void RetranslateKeyed(QObject* root) {
    if (root->property(kTextKey).isValid()) Show(root);
    // findChildren searches all levels but leaves out root, hence the separate test above. Objects
    // without a key keep their text.
    for (QObject* child : root->findChildren<QObject*>())
        if (child->property(kTextKey).isValid()) Show(child);
}

}  // namespace velmora
