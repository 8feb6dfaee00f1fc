#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class IconLabel;

// A brief notice at the bottom of the window: text, colour, duration, optional icon and action.
struct Notice {
    QString text;
    QColor color;
    int durationMs = 4000;
    QString icon;                      // Material icon name, optional
    QString actionText;                // optional action button (white)
    std::function<void()> action;      // runs after the notice closes
};

// The bar that shows notices at the bottom of one top-level window. A new notice replaces the
// one on screen. Tests read current() and history().
class NoticeHost : public QFrame {
    Q_OBJECT
public:
    // The host of the window that shows `widget`, created on first use.
    static NoticeHost *of(QWidget *widget);

    void show(const Notice &notice);
    void dismiss();
    [[nodiscard]] std::optional<Notice> current() const;
    [[nodiscard]] const QList<Notice> &history() const { return _history; }
    void clearHistory() { _history.clear(); }

Q_SIGNALS:
    void shown(const QString &text);
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NoticeHost(QWidget *window);
    void place();

    QLabel *_text;
    IconLabel *_icon;
    QPushButton *_action;
    QTimer _timer;
    std::optional<Notice> _current;
    QList<Notice> _history;
};

namespace Notices {
// Shows a notice in the window of `from`; convenience forms for the usual colours.
void show(QWidget *from, const Notice &notice);
void success(QWidget *from, const QString &text, int durationMs = 4000, const QString &icon = {});
void warning(QWidget *from, const QString &text, int durationMs = 4000, const QString &icon = {});
void failure(QWidget *from, const QString &text, int durationMs = 4000, const QString &icon = {});
} // namespace Notices
