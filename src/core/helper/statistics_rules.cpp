/*
 * Pure calculations that turn statistics records and picked dates into the values charts, tiles
 * and request parameters need. Each function works from its arguments alone, and the one shared
 * object is the constant filter list. The "ALL" value in that list is the same text
 * sectionProgress tests for, so the two must change together.
 */
#include "core/helper/statistics_rules.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace stats {

QString dateParam(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

DateRange currentMonth(const QDateTime &now)
{
    const QDate today = now.date();
    const QDate first(today.year(), today.month(), 1);
    // daysInMonth handles month lengths and leap years: any moment in February 2024 ends the range
    // on 29/02/2024 at 23:59:59.
    const QDate last(today.year(), today.month(), today.daysInMonth());
    return DateRange{QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59, 0))};
}

DateRange pickedPeriod(QDate first, QDate last)
{
    // The days may arrive in either order: 10 March then 3 March becomes 3 March 00:00:00 to 10
    // March 23:59:59.
    if (last < first) {
        std::swap(first, last);
    }
    return DateRange{QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59, 0))};
}

QDate pickerFirstDate()
{
    return QDate(2020, 1, 1);
}

QDate pickerLastDate(QDate today)
{
    // In 2028 the second date is 31/12/2029, so 01/01/2030 still wins; from 2029 on the moving
    // date is the later one.
    return std::max(QDate(2030, 1, 1), QDate(today.year() + 1, 12, 31));
}

QString shortDate(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd/MM/yy"));
}

QString periodText(const std::optional<DateRange> &period)
{
    if (!period) {
        return {};
    }
    return shortDate(period->start) + QStringLiteral(" a ") + shortDate(period->end);
}

QList<StatusSlice> statusSlices(const ProducaoStatsModel &s)
{
    return {StatusSlice{QStringLiteral("Abertas"), s.opsAbertas, QStringLiteral("#FFA500")},
            StatusSlice{QStringLiteral("Produzidas"), s.opsProduzidas, QStringLiteral("#008000")}};
}

double maxY(const QList<MonthlyProductionModel> &months)
{
    if (months.isEmpty()) {
        return 100;
    }
    // Starting at 0 keeps negative quantities from setting the scale. A largest quantity of 42
    // gives 50.4, rounded up to 51.
    double top = 0;
    for (const auto &m : months) {
        top = std::max(top, static_cast<double>(m.quantity));
    }
    // Months that all read 0 keep the scale of an empty chart: a scale of 0 has no height.
    return top > 0 ? std::ceil(top * 1.2) : 100;
}

qint64 totalQuantity(const QList<MonthlyProductionModel> &months)
{
    qint64 total = 0;
    for (const auto &m : months) {
        total += m.quantity;
    }
    return total;
}

SectionProgress sectionProgress(const QList<OpEmAndamentoModel> &ops, const QString &statusFilter)
{
    SectionProgress out;
    const bool all = statusFilter == QLatin1String("ALL");
    for (const auto &op : ops) {
        if (!all && op.status != statusFilter) {
            continue;
        }
        out.ops.append(op);
        out.produced += op.quantidadeJaProduzida;
        out.ordered += op.quantidadePedido;
    }
    // The casts avoid integer division, which would cut 30 of 40 down to 0 instead of 0.75. The
    // test also prevents dividing by zero.
    out.progress = out.ordered < 1
                       ? 0.0
                       : static_cast<double>(out.produced) / static_cast<double>(out.ordered);
    return out;
}

QList<Section> cardSections(const QList<ProducaoDepartamentoModel> &departments)
{
    QList<Section> out;
    // Maps each name to its index in `out`, so a repeat is found without disturbing the order.
    QHash<QString, qsizetype> place;
    for (const auto &d : departments) {
        const auto it = place.constFind(d.nomeDepartamento);
        if (it != place.constEnd()) {
            // Codes 10 "Corte", 20 "Costura", 30 "Corte" give "Corte" with 30, then "Costura" with
            // 20; dialogSections keeps 10 for "Corte".
            out[*it].codigoDepartamento = d.codigoDepartamento;
        } else {
            place.insert(d.nomeDepartamento, out.size());
            out.append(Section{d.codigoDepartamento, d.nomeDepartamento});
        }
    }
    return out;
}

QList<Section> dialogSections(const QList<ProducaoDepartamentoModel> &departments)
{
    QList<Section> out;
    QHash<QString, qsizetype> place;
    for (const auto &d : departments) {
        if (!place.contains(d.nomeDepartamento)) {
            place.insert(d.nomeDepartamento, out.size());
            out.append(Section{d.codigoDepartamento, d.nomeDepartamento});
        }
    }
    return out;
}

const QList<StatusFilter> &statusFilters()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<StatusFilter> filters{{QStringLiteral("Todos"), QStringLiteral("ALL")},
                                             {QStringLiteral("Produzindo"), QStringLiteral("P")},
                                             {QStringLiteral("Finalizado"), QStringLiteral("F")},
                                             {QStringLiteral("Faturado"), QStringLiteral("FAT")}};
    return filters;
}

} // namespace stats
