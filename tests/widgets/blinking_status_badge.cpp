/*
 * Builds the badge directly, without a window, and compares its text, colour and blinking for each
 * status and pause flag. The table covers a freshly built badge; the second test changes one badge
 * through setStatus and reads the dot's opacity to see whether the animation starts, carries on or
 * stops.
 */
#include "features/dashboard/apontamentos/widgets/blinking_status_badge.h"

#include <QTest>

// The OP status pill: texts, colours and when its dot blinks.
class BlinkingStatusBadgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("blinks");
        QTest::newRow("aberta") << "A" << false << "ABERTA" << "#2980b9" << false;
        QTest::newRow("produzindo") << "P" << false << "PRODUZINDO" << "#f39c12" << true;
        QTest::newRow("finalizada") << "F" << false << "FINALIZADA" << "#27ae60" << false;
        // An unknown code is no error: it is shown in capitals, in a colour of its own.
        QTest::newRow("other code upper-cased") << "x" << false << "X" << "#62757e" << false;
        // A pause overrides the status: text, colour and blinking are the same for "P" and "A".
        QTest::newRow("paused produzindo") << "P" << true << "PAUSADO" << "#f44336" << false;
        QTest::newRow("paused aberta") << "A" << true << "PAUSADO" << "#f44336" << false;
    }

    void looks()
    {
        QFETCH(QString, status);
        QFETCH(bool, paused);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(bool, blinks);
        BlinkingStatusBadge badge(status, paused);
        QCOMPARE(badge.text(), text);
        QCOMPARE(badge.color().name(), color);
        QCOMPARE(badge.isBlinking(), blinks);
        if (!blinks) {
            // A dot that does not blink must be fully opaque, not stuck at a faded value.
            QCOMPARE(badge.dotOpacity(), 1.0);
        }
    }

    void blinkFollowsArgumentChanges()
    {
        BlinkingStatusBadge badge(QStringLiteral("P"), true);
        QVERIFY(!badge.isBlinking());
        badge.setStatus(QStringLiteral("P"), false); // the timer started again
        QVERIFY(badge.isBlinking());
        QCOMPARE(badge.text(), QStringLiteral("PRODUZINDO"));
        // Real time passes so that the animation gets partway; the strict bounds below exclude
        // both of its ends.
        QTest::qWait(300);
        const double mid = badge.dotOpacity();
        QVERIFY(mid > 0.0 && mid < 1.0);
        badge.setStatus(QStringLiteral("P"), false); // same arguments: undisturbed
        QVERIFY(badge.isBlinking());
        // Leaves room for normal progress between the two readings: from 0.6 the dot may fall to
        // 0.3, but a jump to nearly transparent fails.
        QVERIFY(badge.dotOpacity() >= mid * 0.5);
        badge.setStatus(QStringLiteral("F"), false);
        QVERIFY(!badge.isBlinking());
        // Stopping in mid-blink must restore full opacity.
        QCOMPARE(badge.dotOpacity(), 1.0);
    }
};

QTEST_MAIN(BlinkingStatusBadgeTest)
#include "blinking_status_badge.moc"
