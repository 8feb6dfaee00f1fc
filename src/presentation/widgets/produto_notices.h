#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// How the product-registration page tells the user something (a brief notice) and asks before
// something that cannot be undone (a confirmation).
namespace pform {

enum class NoticeKind { Default, Success, Warning, Failure };
// A brief notice (4 s) in the window of `from`.
void notice(QWidget *from, const QString &text, NoticeKind kind = NoticeKind::Default);

// Asks in a modal dialog; answers true only when `confirmText` is pressed (Esc, a click beside
// the dialog and "Cancelar" answer false).
QCoro::Task<bool> confirm(QWidget *anchor, QString title, QString text, QString confirmText,
                          bool filledDanger);

} // namespace pform
