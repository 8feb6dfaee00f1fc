#include "core/widgets/dialog_result.h"

#include <QCoreApplication>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <utility>

namespace {

// Shared by the waiting coroutine and the dialog's connections, which may outlive either.
struct DialogWait {
    bool answered = false; // finished, or destroyed first
    bool accepted = false;
    std::coroutine_handle<> handle;

    void resume()
    {
        if (auto h = std::exchange(handle, {})) {
            h.resume();
        }
    }
};

// Trivially copyable on purpose (see OverlayDialog::ResultAwaiter).
struct DialogAwaiter {
    DialogWait *wait;
    [[nodiscard]] bool await_ready() const noexcept { return wait->answered; }
    void await_suspend(std::coroutine_handle<> h) noexcept { wait->handle = h; }
    [[nodiscard]] bool await_resume() const noexcept { return wait->accepted; }
};

} // namespace

namespace ui {

QCoro::Task<bool> dialogAccepted(QDialog *dialog, std::function<void()> onAccepted)
{
    if (!dialog) {
        co_return false;
    }
    const auto wait = std::make_shared<DialogWait>();
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [wait, dialog, read = std::move(onAccepted)](int result) {
            if (wait->answered) {
                return;
            }
            wait->answered = true;
            wait->accepted = result == QDialog::Accepted;
            if (wait->accepted && read) {
                read();
            }
            dialog->deleteLater();
            // The waiting code goes on from the event loop, outside the dialog's own handler.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [wait] { wait->resume(); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // Gone without an answer (its window closed): cancelled, at once, since no event loop may
    // run any more (the application is ending).
    QObject::connect(dialog, &QObject::destroyed, [wait] {
        if (!wait->answered) {
            wait->answered = true;
            wait->resume();
        }
    });
    dialog->open();
    DialogAwaiter awaiter{wait.get()};
    const bool accepted = co_await awaiter;
    co_return accepted;
}

} // namespace ui
