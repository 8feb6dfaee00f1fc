/*
 * Builds a dialog around a year list and a month calendar and turns one chosen day into its
 * result. The two widgets are kept in step both ways: picking a year moves the calendar, and a
 * month change in the calendar moves the list. The chosen day goes to the dialog's done(), which
 * is the value ask() waits for.
 */
#include "presentation/widgets/dialogs/date_picker_dialog.h"

#include "core/widgets/date_range_picker.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace DatePickerDialog {

Handle open(QWidget *anchor, QDate first, QDate last, QDate initial, QDate today)
{
    auto *d = OverlayDialog::open(
        anchor, {.title = QStringLiteral("Selecione a data"), .maxWidth = 360, .minWidth = 300});
    // An invalid `initial` falls back to `today`, and the result is pulled into the range: with
    // 2000-01-01 as `first`, a start in 1995 becomes 2000-01-01. std::clamp requires `first` not
    // to be after `last`.
    const QDate start = std::clamp(initial.isValid() ? initial : today, first, last);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *years = new QComboBox(content);
    years->setObjectName(QStringLiteral("DatePickerYear"));
    years->setAccessibleName(QStringLiteral("Ano"));
    // One entry per year in ascending order, so an entry's index is its year minus first.year():
    // with a range from 2000, 2024 sits at index 24. Both setCurrentIndex calls rely on this.
    for (int y = first.year(); y <= last.year(); ++y) {
        years->addItem(QString::number(y), y);
    }
    years->setCurrentIndex(start.year() - first.year());
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Ano"), content));
    row->addWidget(years);
    row->addStretch(1);
    col->addLayout(row);
    auto *calendar = new CalendarMonthView(first, last, today, content);
    calendar->setObjectName(QStringLiteral("DatePickerCalendar"));
    calendar->setMonth(start.year(), start.month());
    calendar->setSelection(start, start);
    calendar->setFocusedDay(start);
    col->addWidget(calendar, 0, Qt::AlignHCenter);
    d->body()->addWidget(content);
    d->addAction(QStringLiteral("Cancelar"));

    QPointer<OverlayDialog> host(d);
    QObject::connect(calendar, &CalendarMonthView::dayChosen, d, [host](QDate day) {
        if (host) {
            host->done(QVariant::fromValue(day));
        }
    });
    // `activated` fires for a user's choice, not for setCurrentIndex. The month is kept: from
    // March 2024, choosing 2010 shows March 2010.
    QObject::connect(years, &QComboBox::activated, calendar, [calendar, years](int) {
        calendar->setMonth(years->currentData().toInt(), calendar->shownMonth().month());
    });
    QObject::connect(calendar, &CalendarMonthView::monthChanged, years, [years, first](QDate m) {
        const QSignalBlocker block(years);
        years->setCurrentIndex(m.year() - first.year());
    });
    calendar->setFocus();
    return {d, calendar};
}

QCoro::Task<std::optional<QDate>> ask(QWidget *anchor, QDate first, QDate last, QDate initial,
                                      QDate today)
{
    OverlayDialog *d = open(anchor, first, last, initial, today).dialog;
    co_return co_await d->resultAs<QDate>();
}

} // namespace DatePickerDialog
