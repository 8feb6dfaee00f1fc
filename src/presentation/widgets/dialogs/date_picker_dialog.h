#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <optional>

class OverlayDialog;
class CalendarMonthView;
class QWidget;

// A date picker in an in-window dialog: a month calendar (with a year list to jump far) limited
// to [first, last], opening on `initial`. A chosen day (click, or Enter on the focused day)
// answers it; "Cancelar", Esc or a click beside the dialog answer nothing.
namespace DatePickerDialog {

struct Handle {
    OverlayDialog *dialog = nullptr;
    CalendarMonthView *calendar = nullptr;
};

// Opens the dialog without waiting (tests reach the calendar); await the dialog's
// resultAs<QDate>().
Handle open(QWidget *anchor, QDate first, QDate last, QDate initial, QDate today);
QCoro::Task<std::optional<QDate>> ask(QWidget *anchor, QDate first, QDate last, QDate initial,
                                      QDate today);

} // namespace DatePickerDialog
