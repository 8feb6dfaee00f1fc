#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class QPushButton;

namespace pform {

// A small menu of actions shown at a point of the window (a card's "more" button): one row per
// entry with its icon and text; a press on an entry closes the menu and calls `onChoice` with the
// entry's value; a press elsewhere or Escape closes it. Up, Down and Enter work while it is open.
struct MenuEntry {
    QString value;
    QString icon;
    QString text;
    QColor color;
};
class PopupMenu : public QFrame {
    Q_OBJECT
public:
    static PopupMenu *show(QWidget *anchor, QPoint globalPos, const QList<MenuEntry> &entries,
                           std::function<void(const QString &)> onChoice);
    // The entry buttons, in order.
    [[nodiscard]] QList<QPushButton *> buttons() const { return _buttons; }
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PopupMenu(QWidget *window, const QList<MenuEntry> &entries,
              std::function<void(const QString &)> onChoice);
    QList<QPushButton *> _buttons;
    std::function<void(const QString &)> _onChoice;
    QPointer<QWidget> _previousFocus;
};

} // namespace pform
