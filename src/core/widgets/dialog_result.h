#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>
#include <type_traits>

// Awaiting Qt's own dialogs (file, print, message box), which are separate windows.
//
// A plain signal awaiter on `finished` is not enough: it resumes through a queued call on the
// dialog, and a dialog with Qt::WA_DeleteOnClose (or one whose window goes away) is deleted
// before that call runs, so the coroutine would wait for ever. These helpers read the answer
// inside `finished`, while the dialog is still alive, resume from the event loop afterwards, and
// end as cancelled when the dialog is destroyed without answering.
namespace ui {

// Shows `dialog` (open(): modal to its window, the event loop keeps running) and waits until it
// answers. Answers true when it was accepted; `onAccepted` then runs inside `finished`, while the
// dialog can still be read. False when it was rejected or destroyed first. The dialog is deleted
// (deleteLater) once it has answered; the caller must not keep it.
QCoro::Task<bool> dialogAccepted(QDialog *dialog, std::function<void()> onAccepted = {});

// The same, answering what `read` takes from the accepted dialog (for example its chosen file);
// std::nullopt when the dialog was rejected or destroyed.
//
//     auto *d = new QFileDialog(window);
//     std::optional<QStringList> files =
//         co_await ui::dialogResult(d, [](QFileDialog &f) { return f.selectedFiles(); });
template<typename D, typename Read>
QCoro::Task<std::optional<std::invoke_result_t<Read, D &>>> dialogResult(D *dialog, Read read)
{
    std::optional<std::invoke_result_t<Read, D &>> value;
    // A named task rather than a temporary inside the co_await expression (GCC 12 may destroy
    // such temporaries twice).
    QCoro::Task<bool> answer =
        dialogAccepted(dialog, [&value, &read, dialog] { value = read(*dialog); });
    const bool accepted = co_await answer;
    if (!accepted) {
        value.reset();
    }
    co_return value;
}

} // namespace ui
