/*
 * Gives registered widget classes an accessibility interface that behaves like a button. expose()
 * records a class name with its role and installs one factory; Qt then calls that factory with an
 * object's class name, and a match yields a TapAccessible with the recorded role. State, name and
 * actions are read from the widget at each query.
 */
#include "core/widgets/tap_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QByteArray>
#include <QHash>
#include <QLabel>
#include <QWidget>

namespace {

QHash<QByteArray, QAccessible::Role> &classes()
{
    static QHash<QByteArray, QAccessible::Role> roles;
    return roles;
}

class TapAccessible : public QAccessibleWidget {
public:
    TapAccessible(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !s.isEmpty()) {
            return s;
        }
        // Like a button whose content is text: the labels it shows, in order.
        QStringList parts;
        for (const QLabel *l : widget()->findChildren<QLabel *>()) {
            // isVisibleTo() asks whether the label would show if the widget did, so a tile on a
            // hidden page still has its name.
            if (l->isVisibleTo(widget()) && !l->text().trimmed().isEmpty() &&
                l->textFormat() != Qt::RichText) {
                parts << l->text().trimmed();
            }
        }
        return parts.join(QStringLiteral(", "));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        if (!tapEnabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        if (role() == QAccessible::RadioButton || role() == QAccessible::CheckBox) {
            s.checkable = true;
            s.checked = widget()->property("checked").toBool();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (tapEnabled()) {
            names.prepend(pressAction());
        }
        return names;
    }

    // tap is looked up by name at run time, so the class needs an invokable tap() without
    // arguments.
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && tapEnabled()) {
            // From the event loop, as a click is: the caller (a screen reader's request) returns
            // before whatever the tap opens or closes.
            QMetaObject::invokeMethod(widget(), "tap", Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    bool tapEnabled() const
    {
        // A widget without a tapEnabled property yields an invalid variant and counts as enabled.
        const QVariant v = widget()->property("tapEnabled");
        return widget()->isEnabled() && (!v.isValid() || v.toBool());
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    const auto it = classes().constFind(className.toLatin1());
    if (it == classes().constEnd()) {
        // A null answer lets Qt go on to the superclass's name, which is how subclasses find their
        // registered base.
        return nullptr;
    }
    return new TapAccessible(static_cast<QWidget *>(object), it.value());
}

} // namespace

namespace tap_accessible {

void expose(const char *className, QAccessible::Role role)
{
    // The static's initialiser runs once, so repeated calls do not install the factory again. Each
    // call still updates the table, and the last role given for a class wins.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    classes().insert(QByteArray(className), role);
}

} // namespace tap_accessible
