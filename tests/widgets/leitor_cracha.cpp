#include "core/widgets/leitor_cracha.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The badge reader heard by the application: bursts of keys at reader speed ending in Enter and
// of the badge's form are reads that reach no control; everything else reaches the control with
// the keyboard, unchanged and in order.
class LeitorCrachaTest : public QObject {
    Q_OBJECT

    struct Tela {
        QWidget janela;
        QLineEdit *campo = new QLineEdit(&janela);
        LeitorCracha leitor;
        QSignalSpy lidos{&leitor, &LeitorCracha::lido};
        QSignalSpy invalidos{&leitor, &LeitorCracha::leituraInvalida};
        QSignalSpy enters{campo, &QLineEdit::returnPressed};
        Tela()
        {
            auto *l = new QVBoxLayout(&janela);
            l->addWidget(campo);
            janela.show();
            QApplication::setActiveWindow(&janela);
            campo->setFocus();
            leitor.setIntervaloMaxMs(40);
            leitor.setAtivo(true);
        }
    };

    // Types `texto` into whatever has the keyboard, `pausaMs` between keys (0: a reader's burst);
    // '\n' is Enter.
    static void digitar(const QString &texto, int pausaMs)
    {
        for (QChar c : texto) {
            QWidget *foco = QApplication::focusWidget();
            QVERIFY(foco);
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(foco, Qt::Key_Return);
            } else if (c.unicode() > 127) {
                // A key of another layout: its text is all there is.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(foco, &press);
            } else {
                const bool maiuscula = c.isUpper() || QStringLiteral(")!@#$%^&*(").contains(c);
                QTest::keyClick(foco, c.toLatin1(), maiuscula ? Qt::ShiftModifier : Qt::NoModifier);
            }
            if (pausaMs > 0) {
                QTest::qWait(pausaMs);
            }
        }
    }

private Q_SLOTS:
    void keyTimingsAndTexts_data()
    {
        QTest::addColumn<QString>("antes");   // typed by hand first
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("pausaMs");
        QTest::addColumn<QString>("lido");    // the read, or empty
        QTest::addColumn<QString>("campo");   // what the field holds at the end
        QTest::addColumn<int>("enters");      // Enters the field got
        QTest::addColumn<int>("invalidas");
        QTest::newRow("a reader's burst") << "" << "CR10002\n" << 0 << "CR10002" << "" << 0 << 0;
        QTest::newRow("lower case, as a reader with Caps Lock")
            << "" << "cr10002\n" << 0 << "CR10002" << "" << 0 << 0;
        QTest::newRow("shifted digits, another layout") << "" << "CR!)))@\n" << 0 << "CR10002" << "" << 0 << 0;
        QTest::newRow("the same text at a person's speed")
            << "" << "CR10002\n" << 90 << "" << "CR10002" << 1 << 0;
        QTest::newRow("a burst that turns into no badge") << "" << "CR1X2345\n" << 0 << "" << "" << 0 << 1;
        QTest::newRow("AZERTY digits") << "" << "CR&àààé\n" << 0 << "CR10002" << "" << 0 << 0;
        QTest::newRow("a burst of another form reaches the field") << "" << "XYZ12345\n" << 0 << "" << "XYZ12345" << 1 << 0;
        QTest::newRow("a short burst is a person's") << "" << "12\n" << 0 << "" << "12" << 1 << 0;
        QTest::newRow("a burst without Enter reaches the field") << "" << "CR10002" << 0 << "" << "CR10002" << 0 << 0;
        QTest::newRow("a read while the field holds half-typed text")
            << "12" << "CR10001\n" << 0 << "CR10001" << "12" << 0 << 0;
    }
    void keyTimingsAndTexts()
    {
        QFETCH(QString, antes);
        QFETCH(QString, texto);
        QFETCH(int, pausaMs);
        QFETCH(QString, lido);
        QFETCH(QString, campo);
        QFETCH(int, enters);
        QFETCH(int, invalidas);
        Tela t;
        QVERIFY(QTest::qWaitForWindowActive(&t.janela));
        digitar(antes, 90);
        digitar(texto, pausaMs);
        QTest::qWait(120); // anything held is handed back by now
        QCOMPARE(t.lidos.size(), lido.isEmpty() ? 0 : 1);
        if (!lido.isEmpty()) {
            QCOMPARE(t.lidos.first().first().toString(), lido);
        }
        QCOMPARE(t.campo->text(), campo);
        QCOMPARE(t.enters.size(), enters);
        QCOMPARE(t.invalidos.size(), invalidas);
    }

    // A burst cut short (a pause longer than a reader's) is typed, both parts, in order; a key
    // with Ctrl goes through at once, after what was held; keys that cannot begin a badge (a
    // quantity) reach the field at once.
    void aCutBurstAndModifiers()
    {
        Tela t;
        QVERIFY(QTest::qWaitForWindowActive(&t.janela));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
        QCOMPARE(t.campo->text(), QStringLiteral("25"));
        t.campo->clear();
        digitar(QStringLiteral("CR10"), 0);
        QTest::qWait(100);
        digitar(QStringLiteral("002\n"), 0);
        QTest::qWait(100);
        QCOMPARE(t.lidos.size(), 0);
        QCOMPARE(t.campo->text(), QStringLiteral("CR10002"));
        QCOMPARE(t.enters.size(), 1);

        digitar(QStringLiteral("ab"), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier); // select all
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier); // cut
        QTest::qWait(100);
        QCOMPARE(t.campo->text(), QString());

        t.leitor.setAtivo(false);
        digitar(QStringLiteral("CR10002\n"), 0);
        QCOMPARE(t.campo->text(), QStringLiteral("CR10002")); // not listening: the field's
        QCOMPARE(t.lidos.size(), 0);
    }
};

QTEST_MAIN(LeitorCrachaTest)
#include "leitor_cracha.moc"
