/*
 * Feeds tables of inputs to plain functions and compares the exact texts they return. Dates and
 * times come in as separate optional UTC texts and leave as one local text, with "-" when either
 * part is absent or unreadable. The start-up rule takes a snapshot of the logging and timer state
 * and returns two log lines and a start flag, so the screen's choice can be checked without a
 * screen or a running timer. The time zone is fixed once before the first test, because the
 * expected local times depend on it.
 */
#include "core/helper/date_time_text.h"
#include "core/helper/timer_startup.h"

#include <QTest>
#include <ctime>

// The logging screen's pure rules: the date and time texts of its history and start-up log, and
// the one decision it takes on the timer when it opens.
class LoggingScreenRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A zone without daylight saving, three hours behind UTC: local times are checkable.
        qputenv("TZ", "America/Sao_Paulo");
        // Makes the C library read TZ again; a change to the variable alone may go unnoticed once
        // the zone has been loaded.
        tzset();
    }

    void utcAsLocal_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("padrao");
        QTest::addColumn<QString>("texto");
        // 13:07:45.123456 UTC less three hours is 10:07:45; the pattern shows no seconds, and the
        // six-digit fraction must not make the time unreadable.
        QTest::newRow("fraction cut, local time") << "2025-03-05"
                                                  << "13:07:45.123456"
                                                  << "dd/MM/yyyy HH:mm"
                                                  << "05/03/2025 10:07";
        // 01:30 UTC less three hours falls at 22:30 on the day before, so date and time have to be
        // converted together.
        QTest::newRow("crosses midnight") << "2025-03-05"
                                          << "01:30:00"
                                          << "dd/MM/yyyy HH:mm"
                                          << "04/03/2025 22:30";
        // The date is still needed for the conversion although the pattern leaves it out. 18:59:59
        // gives 15:59: the seconds are cut, not rounded up to 16:00.
        QTest::newRow("time only") << "2025-03-05"
                                   << "18:59:59"
                                   << "HH:mm"
                                   << "15:59";
        QTest::newRow("no date") << ""
                                 << "10:00:00"
                                 << "HH:mm"
                                 << "-";
        QTest::newRow("no time") << "2025-03-05"
                                 << ""
                                 << "HH:mm"
                                 << "-";
        // Day-first text is what the function can produce, but as input it counts as unreadable;
        // the stored form is year-month-day.
        QTest::newRow("unreadable date") << "05/03/2025"
                                         << "10:00:00"
                                         << "HH:mm"
                                         << "-";
        QTest::newRow("unreadable time") << "2025-03-05"
                                         << "25:99"
                                         << "HH:mm"
                                         << "-";
    }

    void utcAsLocal()
    {
        QFETCH(QString, data);
        QFETCH(QString, hora);
        QFETCH(QString, padrao);
        QFETCH(QString, texto);
        // A table column holds a plain QString, so an empty cell stands for an absent value.
        const auto opt = [](const QString &s) {
            return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
        };
        QCOMPARE(datetext::utcAsLocal(opt(data), opt(hora), padrao), texto);
    }

    void hms_data()
    {
        QTest::addColumn<qint64>("segundos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        // 3725 = 1 × 3600 + 2 × 60 + 5.
        QTest::newRow("an hour, two minutes, five seconds") << qint64(3725) << "01:02:05";
        // Hours do not wrap at 24 or stop at two digits: 360059 seconds are 100 hours and 59
        // seconds.
        QTest::newRow("a day and more") << qint64(100 * 3600 + 59) << "100:00:59";
    }

    void hms()
    {
        QFETCH(qint64, segundos);
        QFETCH(QString, texto);
        QCOMPARE(datetext::hms(std::chrono::seconds(segundos)), texto);
    }

    // First matching row wins, for the case and for the decision alike.
    void startupDecision_data()
    {
        QTest::addColumn<bool>("apontamento"); // the flow holds logging 501
        QTest::addColumn<bool>("temId");
        QTest::addColumn<bool>("rodando");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<qint64>("segundos");
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("decisao");
        QTest::addColumn<bool>("inicia");

        // The two case lines that recur are kept here; the row for a known logging spells its line
        // out because it contains the time.
        const QString novo = "🔍 [TELA_APONTAMENTO] Novo apontamento - timer começa do zero";
        const QString aguardando =
            "🔍 [TELA_APONTAMENTO] Timer provider não conhece este apontamento ainda - "
            "aguardando sincronização com servidor";
        // Of these rows, this is the one that starts the timer: no logging, no pause reason, not
        // running, and zero seconds.
        QTest::newRow("new logging at zero: started")
            << false << false << false << "" << qint64(0) << novo
            << "🔍 [TELA_APONTAMENTO] Novo apontamento - iniciando timer com 0s" << true;
        // The timer has an id, yet the case line is still the one for a new logging, because the
        // absence of a logging is matched first. The 12 seconds then keep it from being started.
        QTest::newRow("new logging, timer with time: kept as it is")
            << false << true << false << "" << qint64(12) << novo
            << "🔍 [TELA_APONTAMENTO] Timer tem tempo acumulado (12s) mas não está rodando - mantém "
               "parado (hot reload detectado)"
            << false;
        // Zero seconds would otherwise lead to a start, so this row shows that a pause reason is
        // looked at before the time.
        QTest::newRow("new logging, paused timer: stays paused")
            << false << false << false << "Pausa manual" << qint64(0) << novo
            << "🔍 [TELA_APONTAMENTO] Timer está pausado (Pausa manual) - mantém pausado" << false;
        // A running timer is left alone even though its id is missing and the case line speaks of
        // waiting for the server.
        QTest::newRow("running, unknown to the server")
            << true << false << true << "" << qint64(100) << aguardando
            << "🔍 [TELA_APONTAMENTO] Timer já está rodando - não faz nada" << false;
        QTest::newRow("known and paused")
            << true << true << false << "Pausa manual" << qint64(3725)
            << "🔍 [TELA_APONTAMENTO] Timer provider já conhece este apontamento - usando tempo: "
               "3725s (01:02:05)"
            << "🔍 [TELA_APONTAMENTO] Timer está pausado (Pausa manual) - mantém pausado" << false;
        // Differs from the first row in having a logging: a start from zero could overwrite time
        // that the server already holds.
        QTest::newRow("existing logging at zero: never started")
            << true << true << false << "" << qint64(0)
            << "🔍 [TELA_APONTAMENTO] Timer provider já conhece este apontamento - usando tempo: 0s "
               "(00:00:00)"
            << "⚠️ [TELA_APONTAMENTO] Apontamento ativo existe (501) mas timer local está "
               "zerado. Evitando "
               "auto-start para prevenir reset."
            << false;
    }

    void startupDecision()
    {
        QFETCH(bool, apontamento);
        QFETCH(bool, temId);
        QFETCH(bool, rodando);
        QFETCH(QString, motivo);
        QFETCH(qint64, segundos);
        QFETCH(QString, caso);
        QFETCH(QString, decisao);
        QFETCH(bool, inicia);
        // Builds the snapshot from the row. The logging number exists only together with a
        // logging, and an empty reason becomes "no reason", which is different from a reason with
        // empty text.
        const auto d = timerstartup::decide(
            {.hasLogging = apontamento,
             .idApProd = apontamento ? std::optional<int>(501) : std::nullopt,
             .timerHasId = temId,
             .running = rodando,
             .motivoPausa = motivo.isEmpty() ? std::nullopt : std::optional<QString>(motivo),
             .seconds = segundos});
        QCOMPARE(d.caseLine, caso);
        QCOMPARE(d.decisionLine, decisao);
        QCOMPARE(d.start, inicia);
    }
};

QTEST_APPLESS_MAIN(LoggingScreenRulesTest)
#include "logging_screen_rules.moc"
