#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class Router;
struct Notice;

// Helpers for widget tests: find by text, click, type, wait for notices and navigation, and
// capture diagnostic lines.
namespace th {

// Widgets of type W under `root` (visible ones only by default) whose text (label, button,
// line-edit content or placeholder, tooltip as a last resort) equals `text`.
template<typename W = QWidget>
QList<W *> findAllByText(QWidget *root, const QString &text, bool visibleOnly = true);
QWidget *findByText(QWidget *root, const QString &text, bool visibleOnly = true);
// Like findByText, for texts that contain `fragment`.
QWidget *findByTextContaining(QWidget *root, const QString &fragment, bool visibleOnly = true);
QAbstractButton *findButton(QWidget *root, const QString &text, bool visibleOnly = true);
// The visible texts under `root`, for assertions and failure messages.
QStringList visibleTexts(QWidget *root);
bool hasText(QWidget *root, const QString &text);
bool hasTextContaining(QWidget *root, const QString &fragment);

// The text a label puts on screen, read as QLabel reads it: markup (what Qt takes for it in
// Qt::AutoText, or Qt::RichText) is laid out and its tags vanish; plain text shows as it is.
QString displayedText(const QLabel *label);
// The same for a tooltip (tooltips read markup on their own).
QString displayedToolTip(const QString &toolTip);

// Clicks the centre of a widget (it must be visible and enabled to react).
void click(QWidget *w);
// Types text key by key into a widget (focuses it first).
void typeText(QWidget *w, const QString &text);
void pressKey(QWidget *w, Qt::Key key);

// Waits, processing events, until `cond` holds.
bool waitUntil(const std::function<bool()> &cond, int timeoutMs = 5000);
// The notice currently shown in the window of `w`, if any.
std::optional<Notice> currentNotice(QWidget *w);
// Waits for a notice (current or shown meanwhile) whose text contains `fragment`.
bool waitForNotice(QWidget *w, const QString &fragment, int timeoutMs = 5000);
// Waits until the router's current path is `path`.
bool waitForRoute(Router &router, const QString &path, int timeoutMs = 5000);

// End-to-end tests size their window from ORVANTO_WINDOW_SIZE ("WxH", default 1440x900) and, when
// ORVANTO_SCREENSHOT_DIR is set, save a picture of it as <dir>/<name>.png at each step.
QSize windowSize();
void screenshot(QWidget *window, const QString &name);

// Records diagnostic lines (all categories) while alive; passes them on to the previous handler.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    [[nodiscard]] QStringList lines() const;
    [[nodiscard]] bool contains(const QString &fragment) const;
    [[nodiscard]] int count(const QString &fragment) const;
    void clear();
};

} // namespace th

// --- template implementation -------------------------------------------------------------

namespace th::detail {
QString textOf(QWidget *w);
// Lets queued work finish first (a widget added to a shown layout becomes visible one turn later).
void settle();
} // namespace th::detail

template<typename W>
QList<W *> th::findAllByText(QWidget *root, const QString &text, bool visibleOnly)
{
    QList<W *> out;
    if (!root) {
        return out;
    }
    detail::settle();
    const auto all = root->findChildren<W *>();
    for (W *w : all) {
        if (visibleOnly && !w->isVisibleTo(root->window())) {
            continue;
        }
        if (detail::textOf(w) == text) {
            out << w;
        }
    }
    return out;
}
