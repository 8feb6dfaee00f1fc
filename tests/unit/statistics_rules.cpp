/*
 * Checks the period, scale, section and colour rules by calling functions of stats and lookups of
 * ChartPalette with literal input and comparing with literal results. Small builders fill model
 * objects with just the fields a test supplies. QTest runs a slot once for each row of its _data
 * partner, which declares the columns; the slot fetches them by the same names and types. Nothing
 * is shared between slots, so they can run in any order or alone.
 */
#include "core/helper/statistics_rules.h"
#include "core/widgets/chart_palette.h"

#include <QTest>

namespace {
ProducaoDepartamentoModel dep(int code, const QString &name)
{
    ProducaoDepartamentoModel d;
    d.codigoDepartamento = code;
    d.nomeDepartamento = name;
    return d;
}
// The two counts are both int, so swapping them compiles unnoticed: produced comes first, and
// op(1, "P", 150, 100) means 150 made of 100 ordered.
OpEmAndamentoModel op(int code, const QString &status, int produced, int ordered)
{
    OpEmAndamentoModel o;
    o.codigoOp = code;
    o.status = status;
    o.quantidadeJaProduzida = produced;
    o.quantidadePedido = ordered;
    return o;
}
MonthlyProductionModel month(int quantity)
{
    MonthlyProductionModel m;
    m.quantity = quantity;
    return m;
}
} // namespace

// The statistics rules: periods and their texts, the chart scale, section sums and grouping,
// and the colour rules.
class StatisticsRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periods()
    {
        // A picked range ends at 23:59:59.000 of its last day, like the initial month.
        const DateRange picked = stats::pickedPeriod(QDate(2025, 3, 1), QDate(2025, 3, 15));
        QCOMPARE(stats::dateParam(picked.start), QStringLiteral("2025-03-01T00:00:00.000"));
        QCOMPARE(stats::dateParam(picked.end), QStringLiteral("2025-03-15T23:59:59.000"));
        QCOMPARE(stats::periodText(picked), QStringLiteral("01/03/25 a 15/03/25"));
        const DateRange oneDay = stats::pickedPeriod(QDate(2025, 3, 19), QDate(2025, 3, 19));
        QCOMPARE(oneDay.start.date(), oneDay.end.date());
        QVERIFY(oneDay.start < oneDay.end); // the whole day, not an empty instant
        // The moment is passed in, so the result does not hang on the clock; the last minute of 31
        // March still belongs to March.
        QCOMPARE(
            stats::periodText(stats::currentMonth(QDateTime(QDate(2025, 3, 31), QTime(23, 59)))),
            QStringLiteral("01/03/25 a 31/03/25"));
        QCOMPARE(stats::periodText(std::nullopt), QString());
        // December is the month whose successor lies in another year: the end must stay in 2025.
        QCOMPARE(stats::currentMonth(QDateTime(QDate(2025, 12, 5), QTime(8, 0))).end,
                 QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    }

    void pickerLastDateKeepsTheCurrentMonthSelectable_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("last");
        // The expected bound is the later of 1 January 2030 and 31 December of next year. For 2028
        // the latter is 31/12/2029, so the fixed date holds; for 2029 it is 31/12/2030 and takes
        // over.
        QTest::newRow("2025") << QDate(2025, 6, 1) << QDate(2030, 1, 1);
        QTest::newRow("2028: next year's end is before 2030")
            << QDate(2028, 12, 31) << QDate(2030, 1, 1);
        QTest::newRow("2029") << QDate(2029, 3, 1) << QDate(2030, 12, 31);
        QTest::newRow("2031") << QDate(2031, 7, 9) << QDate(2032, 12, 31);
    }
    void pickerLastDateKeepsTheCurrentMonthSelectable()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, last);
        QCOMPARE(stats::pickerLastDate(today), last);
        QVERIFY(stats::pickerLastDate(today) >= today);
        QCOMPARE(stats::pickerFirstDate(), QDate(2020, 1, 1));
    }

    void maxY_data()
    {
        QTest::addColumn<QList<int>>("quantities");
        QTest::addColumn<double>("top");
        // The tops fit the largest quantity times 1.2, rounded up: 250 gives 300, 5 gives 6, and 1
        // gives 1.2 and so 2. A largest value of 0 would leave the chart no height, so those rows
        // expect 100.
        QTest::newRow("empty") << QList<int>{} << 100.0;
        QTest::newRow("100, 250, 180") << QList<int>{100, 250, 180} << 300.0;
        QTest::newRow("single 1") << QList<int>{1} << 2.0;
        QTest::newRow("all zero: the empty chart's scale") << QList<int>{0, 0} << 100.0;
        QTest::newRow("negative counts as 0") << QList<int>{-5} << 100.0;
        QTest::newRow("zero beside a count") << QList<int>{0, 5} << 6.0;
    }
    void maxY()
    {
        QFETCH(QList<int>, quantities);
        QFETCH(double, top);
        QList<MonthlyProductionModel> months;
        for (int q : quantities) {
            months << month(q);
        }
        QCOMPARE(stats::maxY(months), top);
    }

    void sectionSumsFollowTheFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<qint64>("produced");
        QTest::addColumn<qint64>("ordered");
        QTest::addColumn<double>("progress");
        // Progress is produced over ordered and is not capped: 150 / 100 = 1.5.
        QTest::newRow("P: 150 of 100, above 1")
            << "P" << QList<int>{1} << qint64(150) << qint64(100) << 1.5;
        // 150 + 40 + 60 + 5 = 255 over 100 + 40 + 60 + 0 = 200 gives 1.275; op 4 counts although
        // it has nothing ordered.
        QTest::newRow("ALL") << "ALL" << QList<int>{1, 2, 3, 4} << qint64(255) << qint64(200)
                             << 1.275;
        // The status is matched whole: F must not pull in op 3, whose FAT begins with the same
        // letter.
        QTest::newRow("F") << "F" << QList<int>{2} << qint64(40) << qint64(40) << 1.0;
        QTest::newRow("FAT") << "FAT" << QList<int>{3} << qint64(60) << qint64(60) << 1.0;
        // Lower case p matches no op, so the comparison minds case, and 0 / 0 has to come out as
        // 0.0 instead of NaN.
        QTest::newRow("none in status: 0 / 0")
            << "p" << QList<int>{} << qint64(0) << qint64(0) << 0.0;
    }
    void sectionSumsFollowTheFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, kept);
        QFETCH(qint64, produced);
        QFETCH(qint64, ordered);
        QFETCH(double, progress);
        const QList<OpEmAndamentoModel> ops{op(1, "P", 150, 100), op(2, "F", 40, 40),
                                            op(3, "FAT", 60, 60), op(4, "X", 5, 0)};
        const stats::SectionProgress p = stats::sectionProgress(ops, filter);
        QList<int> codes;
        for (const auto &o : p.ops) {
            codes << o.codigoOp;
        }
        QCOMPARE(codes, kept);
        QCOMPARE(p.produced, produced);
        QCOMPARE(p.ordered, ordered);
        QCOMPARE(p.progress, progress);
        // Nothing ordered: no progress, whatever was produced.
        QCOMPARE(stats::sectionProgress({op(9, "P", 5, 0)}, "P").progress, 0.0);
    }

    void sectionsOfTheCardAndOfTheDialog()
    {
        const QList<ProducaoDepartamentoModel> deps{dep(4, "Corte"), dep(40, "Tingir"),
                                                    dep(9, "Corte")};
        // The card: one per name in first place, the last code; the dialog: the first code.
        QCOMPARE(stats::cardSections(deps), (QList<stats::Section>{{9, "Corte"}, {40, "Tingir"}}));
        // The parentheses around the list keep its commas from being read as separators between
        // macro arguments.
        QCOMPARE(stats::dialogSections(deps),
                 (QList<stats::Section>{{4, "Corte"}, {40, "Tingir"}}));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("cor");
        QTest::addColumn<QString>("argb");
        // Six digits get the alpha ff; eight digits carry their own alpha in the first pair, so
        // #80FFA500 stays half transparent. Text that is not hexadecimal gives the fallback
        // #2c3e50.
        QTest::newRow("orange") << "#FFA500"
                                << "#ffffa500";
        QTest::newRow("without #") << "008000"
                                   << "#ff008000";
        QTest::newRow("not hexadecimal") << "laranja"
                                         << "#ff2c3e50";
        QTest::newRow("empty") << ""
                               << "#ff2c3e50";
        QTest::newRow("with alpha") << "#80FFA500"
                                    << "#80ffa500";
    }
    void colours()
    {
        QFETCH(QString, cor);
        QFETCH(QString, argb);
        QCOMPARE(ChartPalette::sliceColor(cor).name(QColor::HexArgb), argb);
    }

    void coloursByPositionNameAndStatus()
    {
        QCOMPARE(ChartPalette::sliceColor(std::nullopt), QColor(0x2C, 0x3E, 0x50));
        // Bars cycle cyan, pink, lime; the legend cycles cyan, pink, orange.
        QCOMPARE(ChartPalette::barColor(2), QColor(0xEE, 0xFF, 0x41));
        QCOMPARE(ChartPalette::legendColor(2), QColor(0xFF, 0xAB, 0x40));
        // The cycle has three colours, so index 3 wraps to 3 % 3 = 0, the cyan.
        QCOMPARE(ChartPalette::barColor(3), QColor(0x18, 0xFF, 0xFF));
        QCOMPARE(ChartPalette::sectionColor("Tingir"), QColor(0xF4, 0x43, 0x36));
        QCOMPARE(ChartPalette::sectionColor("Enfestar"), QColor(0x4C, 0xAF, 0x50));
        // The lookup by name minds case: tingir misses the entry for Tingir and gets a different
        // colour.
        QCOMPARE(ChartPalette::sectionColor("tingir"), QColor(0x21, 0x96, 0xF3));
        QCOMPARE(ChartPalette::statusInfo("FAT").descricao, QStringLiteral("Faturado"));
        QCOMPARE(ChartPalette::statusInfo("A").descricao, QStringLiteral("N/A"));
        QCOMPARE(ChartPalette::statusInfo("A").cor, QColor(0x61, 0x61, 0x61));
    }
};

// Makes a main without an application object, so these tests must not need an event loop.
QTEST_APPLESS_MAIN(StatisticsRulesTest)
#include "statistics_rules.moc"
