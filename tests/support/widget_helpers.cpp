/*
 * Finds widgets by the text they show, sends them mouse and keyboard input, and waits for
 * conditions while events keep running. Lookups first let pending events run and then walk the
 * widgets below a root, reading each through detail::textOf(). LogCapture is separate: it hooks
 * Qt's message handler and gathers lines in one list shared by all captures.
 */
#include "support/widget_helpers.h"

#include "core/routes/router.h"
#include "core/widgets/notices.h"

#include <QDir>
#include <QMutex>
#include <QTest>
#include <QTextDocument>

namespace th {

namespace detail {
// An icon button without text is known by its tooltip and an empty field by its placeholder. Other
// kinds of widget give an empty string. A label's text comes back raw, with its markup.
QString textOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w)) {
        return l->text();
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        return b->text().isEmpty() ? b->toolTip() : b->text();
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    }
    return {};
}
void settle()
{
    QCoreApplication::processEvents();
}
} // namespace detail

// Markup is removed only where the label would render it: "<b>10</b> un" gives "10 un", but stays
// as it is in a label set to plain text.
QString displayedText(const QLabel *label)
{
    const QString text = label->text();
    const bool markup = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!markup) {
        return text;
    }
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// A tooltip has no format setting, so the text alone decides whether it is markup.
QString displayedToolTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip)) {
        return toolTip;
    }
    QTextDocument doc;
    doc.setHtml(toolTip);
    return doc.toPlainText();
}

QWidget *findByText(QWidget *root, const QString &text, bool visibleOnly)
{
    const auto all = findAllByText<QWidget>(root, text, visibleOnly);
    return all.isEmpty() ? nullptr : all.first();
}

// Searches the descendants, not `root` itself. An empty fragment matches the first widget
// considered.
QWidget *findByTextContaining(QWidget *root, const QString &fragment, bool visibleOnly)
{
    if (!root) {
        return nullptr;
    }
    detail::settle();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to the window, so widgets also count while the window
        // itself is not shown.
        if (visibleOnly && !w->isVisibleTo(root->window())) {
            continue;
        }
        if (detail::textOf(w).contains(fragment)) {
            return w;
        }
    }
    return nullptr;
}

QAbstractButton *findButton(QWidget *root, const QString &text, bool visibleOnly)
{
    const auto all = findAllByText<QAbstractButton>(root, text, visibleOnly);
    return all.isEmpty() ? nullptr : all.first();
}

QStringList visibleTexts(QWidget *root)
{
    QStringList out;
    if (!root) {
        return out;
    }
    detail::settle();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root->window())) {
            continue;
        }
        const QString t = detail::textOf(w);
        if (!t.isEmpty()) {
            out << t;
        }
    }
    return out;
}

bool hasText(QWidget *root, const QString &text)
{
    return findByText(root, text) != nullptr;
}

bool hasTextContaining(QWidget *root, const QString &fragment)
{
    return findByTextContaining(root, fragment) != nullptr;
}

void click(QWidget *w)
{
    Q_ASSERT(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Does not clear the field: typing 5 after an existing 12 gives 125.
void typeText(QWidget *w, const QString &text)
{
    Q_ASSERT(w);
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w, text);
}

void pressKey(QWidget *w, Qt::Key key)
{
    QTest::keyClick(w, key);
}

// `cond` is run many times, so it should only look at state, not change it.
bool waitUntil(const std::function<bool()> &cond, int timeoutMs)
{
    return QTest::qWaitFor(cond, timeoutMs);
}

std::optional<Notice> currentNotice(QWidget *w)
{
    auto *host = NoticeHost::of(w);
    return host ? host->current() : std::nullopt;
}

// Searches the history, so a notice that has already faded is found, but so is one from an earlier
// step; clear the history first when that matters. Without a host it fails at once instead of
// waiting.
bool waitForNotice(QWidget *w, const QString &fragment, int timeoutMs)
{
    auto *host = NoticeHost::of(w);
    if (!host) {
        return false;
    }
    return QTest::qWaitFor(
        [&] {
            for (const auto &n : host->history()) {
                if (n.text.contains(fragment)) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool waitForRoute(Router &router, const QString &path, int timeoutMs)
{
    return QTest::qWaitFor([&] { return router.currentPath() == path; }, timeoutMs);
}

QSize windowSize()
{
    const QStringList size =
        qEnvironmentVariable("ORVANTO_WINDOW_SIZE", QStringLiteral("1440x900")).split('x');
    // Anything but two positive numbers falls back to the default: "1280x720" is used, while
    // "1280", "0x900" and an empty value are not.
    if (size.size() != 2 || size.at(0).toInt() <= 0 || size.at(1).toInt() <= 0) {
        return {1440, 900};
    }
    return {size.at(0).toInt(), size.at(1).toInt()};
}

void screenshot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("ORVANTO_SCREENSHOT_DIR");
    // Without a folder in the environment the call costs nothing, not even the wait.
    if (dir.isEmpty()) {
        return;
    }
    QTest::qWait(400); // let fades and spinners settle
    window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// --- LogCapture ----------------------------------------------------------------------------

namespace {
// Guards the lines and the count of captures, since messages can be logged from any thread.
QMutex g_logMutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
int g_active = 0;

// The lock covers only the append. The previous handler runs outside it, so messages still reach
// the test's output and slow output does not block readers of the list.
void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_lines << msg;
    }
    if (g_previous) {
        g_previous(type, ctx, msg);
    }
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_logMutex);
    // Only the outermost capture empties the list and installs the handler. A nested one raises
    // the count from 1 to 2 and also sees the lines gathered before it.
    if (g_active++ == 0) {
        g_lines.clear();
        g_previous = qInstallMessageHandler(captureHandler);
    }
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&g_logMutex);
    // The last capture to end puts the previous handler back.
    if (--g_active == 0) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    }
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_logMutex);
    return g_lines;
}

bool LogCapture::contains(const QString &fragment) const
{
    // Takes no lock here: count() does, and locking this mutex twice in one thread would deadlock.
    return count(fragment) > 0;
}

// Counts lines, not occurrences: a line with the fragment twice adds one.
int LogCapture::count(const QString &fragment) const
{
    QMutexLocker lock(&g_logMutex);
    int n = 0;
    for (const auto &l : g_lines) {
        if (l.contains(fragment)) {
            ++n;
        }
    }
    return n;
}

// Empties the shared list, so other active captures lose their lines too.
void LogCapture::clear()
{
    QMutexLocker lock(&g_logMutex);
    g_lines.clear();
}

} // namespace th
