/*
 * Checks static display functions of five dashboard components without creating a widget. Most
 * checks are a pair of slots: the `_data` slot fills a table of inputs and expected results, and
 * Qt Test runs the slot of the same name once per row. The rows sit on both sides of each
 * threshold, so moving a limit or changing a rounding rule breaks a named row. The date rows also
 * depend on the process time zone, which is set while statics are initialised, before main runs.
 */
#include "features/dashboard/apontamentos/widgets/cronometro_widget.h"
#include "features/dashboard/apontamentos/widgets/inspecoes_tecnicas_list_widget.h"
#include "features/dashboard/apontamentos/widgets/inspection_alert_banner.h"
#include "features/dashboard/apontamentos/widgets/produto_info_completo_card.h"
#include "features/dashboard/apontamentos/widgets/progresso_op_widget.h"

#include <QTest>
#include <cstdlib>
#include <ctime>

// Dates below are checked in a fixed zone (UTC-3 all year) so that "converted to local time"
// means something; set before anything reads the zone.
static const bool kZone = [] {
    // The variable alone may not reach a C library that has already read the zone; tzset makes it
    // read TZ again.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    return true;
}();

using Nivel = InspectionAlertBanner::Nivel;
// QTest::addColumn and QFETCH carry values through QMetaType, so types that Qt does not register
// itself need these declarations.
Q_DECLARE_METATYPE(Nivel)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)

// The display rules of the logging screen's components: progress colours and percentages, the
// clock's time text, inspection results and dates, millimetre values and the inspection alert's
// thresholds and texts.
class ApontamentoDisplayRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The colour limits are 100, 75 and 50, each included in the band above it. Below 50 the
    // colour is blue again, the same as from 75 up to 100, so 49.9 and 75 share a colour while 50
    // does not.
    void progressColour_data()
    {
        QTest::addColumn<double>("percentual");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("100 green") << 100.0 << "#27ae60"
                                   << "100.0%";
        QTest::newRow("over 100 green") << 120.0 << "#27ae60"
                                        << "120.0%";
        QTest::newRow("99.9 blue") << 99.9 << "#2980b9"
                                   << "99.9%";
        QTest::newRow("75 blue") << 75.0 << "#2980b9"
                                 << "75.0%";
        QTest::newRow("74.9 orange") << 74.9 << "#f39c12"
                                     << "74.9%";
        QTest::newRow("50 orange") << 50.0 << "#f39c12"
                                   << "50.0%";
        QTest::newRow("49.9 blue") << 49.9 << "#2980b9"
                                   << "49.9%";
        QTest::newRow("0 blue") << 0.0 << "#2980b9"
                                << "0.0%";
        // The text is rounded to one decimal, but 99.9 and 74.9 above show that the colour follows
        // the number itself.
        QTest::newRow("one decimal") << 33.3333 << "#2980b9"
                                     << "33.3%";
        QTest::newRow("rounds up") << 66.66 << "#f39c12"
                                   << "66.7%";
    }
    void progressColour()
    {
        QFETCH(double, percentual);
        QFETCH(QString, color);
        QFETCH(QString, text);
        // QColor::name() gives lower-case #rrggbb, so the expected colours must be written that
        // way.
        QCOMPARE(ProgressoOPWidget::corProgresso(percentual).name(), color);
        QCOMPARE(ProgressoOPWidget::textoPercentual(percentual), text);
    }

    void formatarTempo_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        // 3725 = 1 x 3600 + 2 x 60 + 5, hence 01:02:05.
        QTest::newRow("3725 s") << qint64(3725) << "01:02:05";
        QTest::newRow("59:59") << qint64(3599) << "00:59:59";
        // Hours do not roll over into days: 360000 / 3600 = 100, and the field grows to three
        // digits.
        QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
        // The sign is put once in front of the whole text and the parts are taken from the
        // absolute value: 65 s is 1 min 5 s.
        QTest::newRow("negative") << qint64(-65) << "-00:01:05";
    }
    void formatarTempo()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(CronometroWidget::_formatarTempo(std::chrono::seconds(seconds)), text);
    }

    // The letters A, R and C are matched in either case and become full words, while a status that
    // is already a word keeps its own spelling and only gets the colour.
    void inspectionStatus_data()
    {
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        using S = std::optional<QString>;
        QTest::newRow("A") << S("A") << "Aprovado"
                           << "#27ae60";
        QTest::newRow("a lower") << S("a") << "Aprovado"
                                 << "#27ae60";
        QTest::newRow("aprovado keeps its text") << S("aprovado") << "aprovado"
                                                 << "#27ae60";
        QTest::newRow("APROVADO") << S("APROVADO") << "APROVADO"
                                  << "#27ae60";
        QTest::newRow("R") << S("R") << "Reprovado"
                           << "#c0392b";
        QTest::newRow("Reprovado") << S("Reprovado") << "Reprovado"
                                   << "#c0392b";
        QTest::newRow("c lower") << S("c") << "Condicional"
                                 << "#f39c12";
        QTest::newRow("CONDICIONAL") << S("CONDICIONAL") << "CONDICIONAL"
                                     << "#f39c12";
        QTest::newRow("absent") << S() << "Indefinido"
                                << "#62757e";
        // An unknown status is shown as it came, in the neutral colour. The empty string follows
        // the same rule and stays empty; only an absent status reads "Indefinido".
        QTest::newRow("other") << S("X") << "X"
                               << "#62757e";
        QTest::newRow("empty") << S("") << ""
                               << "#62757e";
    }
    void inspectionStatus()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QCOMPARE(InspecoesTecnicasListWidget::_getStatusTexto(status), text);
        QCOMPARE(InspecoesTecnicasListWidget::_getStatusColor(status).name(), color);
    }

    void formatarData_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QString>("text");
        using S = std::optional<QString>;
        QTest::newRow("absent") << S() << "-";
        QTest::newRow("empty") << S("") << "-";
        // 10:00 UTC less three hours is 07:00. In the next row 10:00 at +01:00 is 09:00 UTC, so
        // 06:00 local.
        QTest::newRow("UTC to local") << S("2025-03-05T10:00:00Z") << "05/03/2025 07:00";
        QTest::newRow("offset to local") << S("2025-03-05T10:00:00+01:00") << "05/03/2025 06:00";
        QTest::newRow("no zone is local") << S("2025-03-05T10:00:00") << "05/03/2025 10:00";
        // Seconds are cut off, not rounded: 10:00:59.123 still shows minute 00.
        QTest::newRow("fraction") << S("2025-03-05T10:00:59.123Z") << "05/03/2025 07:00";
        QTest::newRow("microseconds") << S("2025-03-05T23:30:00.123456Z") << "05/03/2025 20:30";
        QTest::newRow("blank separator") << S("2025-03-05 10:00:00") << "05/03/2025 10:00";
        // A date without a time counts as local midnight, so no shift moves it to the day before.
        QTest::newRow("date only") << S("2025-03-05") << "05/03/2025 00:00";
        // Text that cannot be read as a date is shown unchanged instead of the "-" used for absent
        // or empty input.
        QTest::newRow("not a date") << S("ontem") << "ontem";
    }
    void formatarData()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(QString, text);
        QCOMPARE(InspecoesTecnicasListWidget::_formatarData(input), text);
    }

    void milimetros()
    {
        QCOMPARE(ProdutoInfoCompletoCard::textoMilimetros(12.5), QStringLiteral("12.50 mm"));
        QCOMPARE(ProdutoInfoCompletoCard::textoMilimetros(3), QStringLiteral("3.00 mm"));
        // 0.125 is exact in binary, so this is a true tie and it must round up to 0.13, not to the
        // even 0.12.
        QCOMPARE(ProdutoInfoCompletoCard::textoMilimetros(0.125), QStringLiteral("0.13 mm"));
    }

    // The ratio of hours to interval decides the level: from 80 % it is near, from 100 % it is
    // due. 6.3 / 8 = 78.75 % gives nothing and 6.4 / 8 = 80 % gives the first warning.
    void alertThresholds_data()
    {
        QTest::addColumn<std::optional<double>>("intervalo");
        QTest::addColumn<double>("horas");
        QTest::addColumn<Nivel>("nivel");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<double>("barra");
        using I = std::optional<double>;
        QTest::newRow("78.75 % nothing") << I(8) << 6.3 << Nivel::Nenhum << "" << 0.0;
        QTest::newRow("80 % near")
            << I(8) << 6.4 << Nivel::Proximo << "Próximo do intervalo de inspeção (80%)" << 0.0;
        // 7.9 / 8 = 98.75 %, shown as 99 %; rounding affects the text and not the level.
        QTest::newRow("near rounds")
            << I(8) << 7.9 << Nivel::Proximo << "Próximo do intervalo de inspeção (99%)" << 0.0;
        QTest::newRow("exactly the interval")
            << I(8) << 8.0 << Nivel::Vencido
            << "Já passaram 8.0h desde a última inspeção. Limite: 8h" << 1.0;
        // 9.25 is exact in binary, and the tie rounds up to 9.3. The limit is printed without
        // decimals.
        QTest::newRow("past, one decimal")
            << I(8) << 9.25 << Nivel::Vencido
            << "Já passaram 9.3h desde a última inspeção. Limite: 8h" << 1.0;
        // An interval of 0 is a real limit that is due at once, even at 0 hours where the ratio
        // would be 0 / 0. An absent interval, in a later row, never gives an alert here, even at
        // 100 hours.
        QTest::newRow("interval 0 at 0 h")
            << I(0) << 0.0 << Nivel::Vencido
            << "Já passaram 0.0h desde a última inspeção. Limite: 0h" << 1.0;
        QTest::newRow("interval 0 later")
            << I(0) << 3.0 << Nivel::Vencido
            << "Já passaram 3.0h desde a última inspeção. Limite: 0h" << 1.0;
        QTest::newRow("no interval") << I() << 100.0 << Nivel::Nenhum << "" << 0.0;
        QTest::newRow("fresh inspection") << I(8) << 0.0 << Nivel::Nenhum << "" << 0.0;
    }
    void alertThresholds()
    {
        QFETCH(std::optional<double>, intervalo);
        QFETCH(double, horas);
        QFETCH(Nivel, nivel);
        QFETCH(QString, mensagem);
        QFETCH(double, barra);
        // The evaluation is made once and both the message and the bar fraction are derived from
        // it.
        const auto a = InspectionAlertBanner::avaliar(intervalo, horas);
        QCOMPARE(a.nivel, nivel);
        QCOMPARE(InspectionAlertBanner::mensagem(a), mensagem);
        // The fraction is compared for the due level only, so the 0.0 in the other rows is a
        // filler and not an expectation.
        if (nivel == Nivel::Vencido) {
            QCOMPARE(InspectionAlertBanner::fracao(a), barra);
        }
    }
};

// Runs the slots on a QCoreApplication, so no display is needed; this holds as long as the checks
// call static functions and create no widget.
QTEST_GUILESS_MAIN(ApontamentoDisplayRulesTest)
#include "apontamento_display_rules.moc"
