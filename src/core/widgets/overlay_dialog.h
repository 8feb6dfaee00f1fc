#pragma once

#include <QFrame>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QPushButton;
class QScrollArea;

// A modal dialog drawn inside the main window over a dimming barrier. Dialogs stack (the newest
// on top), size themselves to their content within the window, and are awaited:
//
//     auto *d = OverlayDialog::open(this, {.title = "Selecione", .dismissible = false});
//     d->body()->addWidget(...);
//     d->addAction("Cancelar");                 // closes with an empty result
//     QVariant r = co_await d->result();         // empty when dismissed
//
// A click on the barrier or Escape closes a dismissible dialog with an empty result and does
// nothing to a non-dismissible one. Keyboard focus stays inside the top dialog.
//
// Dialogs of the screens answer with a typed result: a function that opens the dialog, fills
// it and returns `co_await d->resultAs<T>()` as a QCoro::Task<std::optional<T>> (std::nullopt
// when cancelled). A dialog destroyed without a result (its window went away) resumes whoever
// waits for it with the empty result, so no waiting coroutine is left behind.
class OverlayDialog : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        bool dismissible = true;
        int maxWidth = 560;       // content width limit; 0 = only the window limits it
        int minWidth = 280;
        double widthFraction = 0; // when > 0: this fraction of the window width (within the limits)
        double heightFraction = 0; // when > 0: this fraction of the window height
        bool scrollBody = true;   // put the body in a scroll area when taller than the window
        int fadeMs = 150;
        int padding = 24;         // inner margin of the card, left, right and top
        int bottomPadding = 16;
        // A form: open with the cursor in its first field (an enabled text field or dropdown)
        // rather than on its first control (often the close icon of its header).
        bool focusFirstField = false;
        // A choice (the flow's department and machine chips): open with the keyboard on the
        // dialog itself, so that an Enter (a badge reader's, typing into whatever has the focus)
        // chooses nothing; Tab reaches the choices.
        bool focusDialog = false;
    };

    // Creates and shows a dialog over the window of `anchor`.
    static OverlayDialog *open(QWidget *anchor, Options options);
    static OverlayDialog *open(QWidget *anchor) { return open(anchor, Options{}); }
    ~OverlayDialog() override;

    [[nodiscard]] QVBoxLayout *body() const { return _body; }
    [[nodiscard]] QWidget *card() const { return _card; }
    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    void setTitle(const QString &title);
    // Adds a text button to the action row; it closes the dialog with `result` (empty: cancel).
    QPushButton *addAction(const QString &text, const QVariant &result = {}, bool primary = false);
    // Adds a text button that runs `fn` and leaves the dialog open.
    QPushButton *addCustomAction(const QString &text, std::function<void()> fn, bool primary = false);

    // Closes the dialog with a result (empty: no choice). Only the first call counts.
    void done(const QVariant &result = {});
    [[nodiscard]] bool isFinished() const { return _finished; }
    [[nodiscard]] const QVariant &finalResult() const { return _result; }
    [[nodiscard]] bool isDismissible() const { return _options.dismissible; }

    // Waits until the dialog closes and answers its result (resumed from the event loop after
    // done(), or at once when the dialog is destroyed without one).
    QCoro::Task<QVariant> result();
    // The result as a T: std::nullopt when the dialog closed without one (or with another type).
    template<typename T>
    QCoro::Task<std::optional<T>> resultAs()
    {
        const QVariant v = co_await result();
        if (v.metaType() == QMetaType::fromType<T>()) {
            co_return v.value<T>();
        }
        co_return std::nullopt;
    }

    // The open dialogs of the window of `anchor`, bottom to top.
    static QList<OverlayDialog *> openDialogs(QWidget *anchor);
    static OverlayDialog *topDialog(QWidget *anchor);

    void relayout();

Q_SIGNALS:
    void finished(const QVariant &result);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OverlayDialog(QWidget *window, Options options);
    void focusFirst();
    // Focuses the first field of the form, if it has one yet.
    bool focusFormField();

    Options _options;
    QFrame *_card;
    QLabel *_title;
    QScrollArea *_scroll = nullptr;
    QWidget *_bodyHost;
    QVBoxLayout *_body;
    QWidget *_actionsRow;
    QHBoxLayout *_actions;
    // Shared with the posted resumption, which may run after the dialog is gone.
    struct Waiters {
        bool finished = false;
        QVariant result;
        std::vector<std::coroutine_handle<>> handles;
        void resumeAll();
    };
    // Trivially copyable on purpose: GCC 12 may copy an awaiter bitwise and destroy it twice,
    // which would release a shared pointer held here once too often.
    struct ResultAwaiter {
        Waiters *waiters;
        [[nodiscard]] bool await_ready() const noexcept { return waiters->finished; }
        void await_suspend(std::coroutine_handle<> h) { waiters->handles.push_back(h); }
        QVariant await_resume() const { return waiters->result; }
    };
    bool _finished = false;
    bool _fieldFocused = false; // a field has had the opening focus (focusFormField)
    QVariant _result;
    std::shared_ptr<Waiters> _waiters = std::make_shared<Waiters>();
    QPointer<QWidget> _previousFocus;
};
