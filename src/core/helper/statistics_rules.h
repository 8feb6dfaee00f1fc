#pragma once

#include "domain/models/statistics_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The rules of the production statistics as plain functions: date parameters and the emission
// period, the chart scale, the section sums and the grouping of departments into sections.
namespace stats {

// A local date-time as sent in "startDate" / "endDate": ISO 8601 without a zone, with
// milliseconds ("2025-03-01T00:00:00.000").
[[nodiscard]] QString dateParam(const QDateTime &t);

// The period of the calendar month of `now`: 00:00:00.000 of its first day to 23:59:59.000 of
// its last.
[[nodiscard]] DateRange currentMonth(const QDateTime &now);
// A period picked as two days: from the start of the first to 23:59:59.000 of the last, so the
// last day's production counts (and a one-day pick is that whole day).
[[nodiscard]] DateRange pickedPeriod(QDate first, QDate last);
// The dates the period picker offers: from 1 January 2020 to the later of 1 January 2030 and
// 31 December of the year after `today` (the current month must stay selectable).
[[nodiscard]] QDate pickerFirstDate();
[[nodiscard]] QDate pickerLastDate(QDate today);

// "DD/MM/YY".
[[nodiscard]] QString shortDate(const QDateTime &t);
// start + " a " + end, each "DD/MM/YY"; empty without a period.
[[nodiscard]] QString periodText(const std::optional<DateRange> &period);

// The two slices of the OP status chart: open ("Abertas", orange) and produced ("Produzidas",
// green) OPs.
[[nodiscard]] QList<StatusSlice> statusSlices(const ProducaoStatsModel &stats);

// Top of the monthly chart's scale: the largest quantity times 1.2, rounded up; 100 for no months
// or when every month reads 0 (or less).
[[nodiscard]] double maxY(const QList<MonthlyProductionModel> &months);
[[nodiscard]] qint64 totalQuantity(const QList<MonthlyProductionModel> &months);

// The OPs of a section kept by a status filter ("ALL" keeps every one, otherwise an exact match
// of "status"), and their sums.
struct SectionProgress {
    QList<OpEmAndamentoModel> ops;
    qint64 produced = 0; // sum of quantidadeJaProduzida
    qint64 ordered = 0;  // sum of quantidadePedido
    double progress = 0; // produced ÷ ordered, 0 when ordered < 1; may exceed 1
};
[[nodiscard]] SectionProgress sectionProgress(const QList<OpEmAndamentoModel> &ops,
                                              const QString &statusFilter);

// A section tile: the department code whose OPs it lists, and its name.
struct Section {
    int codigoDepartamento = 0;
    QString nomeDepartamento;
    friend bool operator==(const Section &, const Section &) = default;
};
// The card's sections: one per name in order of first appearance; a later entry with the same
// name gives its code to the earlier one's place.
[[nodiscard]] QList<Section> cardSections(const QList<ProducaoDepartamentoModel> &departments);
// The dialog's sections: grouped by name in order of first appearance, each with the first code
// of its group.
[[nodiscard]] QList<Section> dialogSections(const QList<ProducaoDepartamentoModel> &departments);

// The OP status filter values, in the order shown: label and value.
struct StatusFilter {
    QString label;
    QString value;
};
[[nodiscard]] const QList<StatusFilter> &statusFilters();

} // namespace stats
