/*
 * Exercises the shared widgets directly, with no server or application state behind them. Most
 * tests create a plain top-level window, open a dialog, notice or floating panel inside it, send
 * mouse and key events, and check signals, focus or the awaited result. The router and the
 * switcher are shown as windows of their own, with their animation time set to 0 so that a change
 * can be checked right after the call.
 */
#include "core/routes/router.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/overlay_portal.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QCoro/QCoroTask>
#include <QVBoxLayout>

// The shared UI mechanisms: in-window dialogs, notices, the router's page stack, the keyed switcher.
class UiKitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window()
    {
        // The caller owns the window and can destroy it in the middle of a test, which the
        // orphaned dialog below relies on.
        auto w = std::make_unique<QWidget>();
        w->resize(1000, 700);
        w->show();
        w->activateWindow();
        // The outcome is deliberately ignored: a platform that does not activate the window should
        // not fail the test here.
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(w.get());
        return w;
    }

private Q_SLOTS:
    void dialogResultIsAwaited()
    {
        auto win = window();
        auto *d = OverlayDialog::open(win.get(), {.title = QStringLiteral("Selecione"), .dismissible = false});
        d->body()->addWidget(new QLabel(QStringLiteral("Conteúdo")));
        d->addAction(QStringLiteral("Cancelar"));
        // The second argument is the value the dialog answers with when this button is clicked; it
        // comes back as the QVariant below.
        d->addAction(QStringLiteral("Máquina 7"), 7);
        QVariant result;
        bool finished = false;
        // The captures live in the lambda object, not in the coroutine frame, so wait and the
        // variables it refers to must stay in scope until the coroutine has finished.
        auto wait = [&]() -> QCoro::Task<> {
            result = co_await d->result();
            finished = true;
        };
        // Runs up to the co_await and returns, hence finished is still false on the next line.
        wait();
        QVERIFY(!finished);
        th::click(th::findButton(win.get(), QStringLiteral("Máquina 7")));
        QVERIFY(th::waitUntil([&] { return finished; }));
        QCOMPARE(result.toInt(), 7);
        QVERIFY(OverlayDialog::openDialogs(win.get()).isEmpty());
    }

    void typedResultAndCancelledWhenTheWindowGoes()
    {
        // A plain local struct: done() receives it wrapped in a QVariant and resultAs<Pick>()
        // unwraps it.
        struct Pick {
            int codigo = 0;
            QString nome;
        };
        auto win = window();
        auto *d = OverlayDialog::open(win.get());
        d->addCustomAction(QStringLiteral("Ok"), [d] { d->done(QVariant::fromValue(Pick{7, QStringLiteral("Prensa")})); });
        std::optional<Pick> picked;
        bool finished = false;
        // The dialog is a parameter and not a capture, so the same coroutine can wait on the first
        // dialog and later on the orphan.
        auto wait = [&](OverlayDialog *dialog) -> QCoro::Task<> {
            picked = co_await dialog->resultAs<Pick>();
            finished = true;
        };
        wait(d);
        th::click(th::findButton(win.get(), QStringLiteral("Ok")));
        QVERIFY(th::waitUntil([&] { return finished; }));
        QVERIFY(picked);
        QCOMPARE(picked->nome, QStringLiteral("Prensa"));

        // A dialog that dies with its window resumes its waiter at once, without a result: the
        // waiting frame ends instead of being left behind.
        finished = false;
        auto *orphan = OverlayDialog::open(win.get());
        orphan->addAction(QStringLiteral("Cancelar"));
        wait(orphan);
        QVERIFY(!finished);
        win.reset();
        // Checked without running the event loop: the waiter must resume during the destruction
        // itself, not in a later event.
        QVERIFY(finished);
        // picked still held "Prensa" from the first dialog, so finding it empty proves that the
        // resumed coroutine assigned a missing result.
        QVERIFY(!picked);
    }

    void barrierAndEscapeCloseOnlyDismissibleDialogs()
    {
        auto win = window();
        auto *fixed = OverlayDialog::open(win.get(), {.title = QStringLiteral("Fixo"), .dismissible = false});
        QSignalSpy fixedDone(fixed, &OverlayDialog::finished);
        // A point near the corner falls on the barrier around the dialog's panel, not on the
        // panel.
        QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(fixed, Qt::Key_Escape);
        QCOMPARE(fixedDone.count(), 0);

        // A second, dismissible dialog stacks over the first.
        auto *top = OverlayDialog::open(win.get(), {.title = QStringLiteral("Topo"), .dismissible = true});
        // With two dialogs open, the one opened last is the top one; once it closes, fixed is on
        // top again.
        QCOMPARE(OverlayDialog::topDialog(win.get()), top);
        QSignalSpy topDone(top, &OverlayDialog::finished);
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(topDone.count(), 1);
        QVERIFY(!topDone.first().first().isValid()); // dismissed: no result
        QCOMPARE(OverlayDialog::topDialog(win.get()), fixed);
        // Neither the barrier nor Escape closes this one, so the test ends it from code.
        fixed->done();
    }

    void keyboardStaysInsideTheTopDialog()
    {
        auto win = window();
        auto *outside = new QLineEdit(win.get());
        outside->show();
        auto *d = OverlayDialog::open(win.get(), {.title = QStringLiteral("Digite")});
        auto *inside = new QLineEdit;
        d->body()->addWidget(inside);
        QTest::qWait(20);
        QVERIFY(th::waitUntil([&] { return inside->hasFocus(); }, 1000));
        // Focus is moved out on purpose; the open dialog must pull it back to its own field.
        outside->setFocus();
        QVERIFY(th::waitUntil([&] { return inside->hasFocus(); }, 1000));
        // keyClicks sends the keys straight to the outside field, whatever has the focus. The text
        // staying empty shows that the dialog also blocks the keys themselves.
        QTest::keyClicks(outside, QStringLiteral("x"));
        QVERIFY(outside->text().isEmpty());
        d->done();
    }

    void noticesShowReplaceExpireAndRunTheirAction()
    {
        auto win = window();
        // Lasts 150 ms; the wait below allows up to 2000 ms for it to disappear.
        Notices::success(win.get(), QStringLiteral("Operador identificado: Ana"), 150, QStringLiteral("check_circle"));
        auto n = th::currentNotice(win.get());
        QVERIFY(n.has_value());
        QCOMPARE(n->text, QStringLiteral("Operador identificado: Ana"));
        QCOMPARE(n->color, Colors::success);
        QVERIFY(th::waitUntil([&] { return !th::currentNotice(win.get()).has_value(); }, 2000));

        bool ran = false;
        Notices::show(win.get(), Notice{QStringLiteral("Erro"), Colors::danger, 5000, {}, QStringLiteral("OK"), [&] { ran = true; }});
        // Replaces the notice above well before its 5000 ms are over: notices do not queue.
        Notices::warning(win.get(), QStringLiteral("Nenhuma planilha encontrada no arquivo."));
        QCOMPARE(th::currentNotice(win.get())->text, QStringLiteral("Nenhuma planilha encontrada no arquivo."));
        // Shown again because the replacement removed the first one and its button. Clicking the
        // action runs the callback and also dismisses the notice.
        Notices::show(win.get(), Notice{QStringLiteral("Erro"), Colors::danger, 5000, {}, QStringLiteral("OK"), [&] { ran = true; }});
        th::click(th::findButton(win.get(), QStringLiteral("OK")));
        QVERIFY(ran);
        QVERIFY(!th::currentNotice(win.get()).has_value());
    }

    void routerStack()
    {
        Router router;
        router.setTransitionMs(0);
        router.addRoute(QStringLiteral("/a"), QStringLiteral("a"), [] { return new QLabel(QStringLiteral("A")); });
        router.addRoute(QStringLiteral("/b"), QStringLiteral("b"), [] { return new QLabel(QStringLiteral("B")); });
        router.setErrorPage([] { return new QLabel(QStringLiteral("erro")); });
        router.show();
        // go() starts a new stack with this page, while pushNamed() puts a page on top of it.
        router.go(QStringLiteral("/a"));
        router.pushNamed(QStringLiteral("b"));
        QCOMPARE(router.stackPaths(), (QStringList{"/a", "/b"}));
        // A QPointer becomes null when its widget is deleted, which lets the test see whether the
        // popped page was freed.
        QPointer<QWidget> b = router.currentPage();
        router.pop();
        QCOMPARE(router.currentPath(), QStringLiteral("/a"));
        QCOMPARE(qobject_cast<QLabel *>(router.currentPage())->text(), QStringLiteral("A"));
        // The popped page is released by a deferred delete. No event loop is running here to carry
        // it out, so the pending deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(b.isNull());
        router.go(QStringLiteral("/zzz"));
        QCOMPARE(qobject_cast<QLabel *>(router.currentPage())->text(), QStringLiteral("erro"));
        // An unknown path shows the error page but keeps its own path in the stack, and go() has
        // dropped the earlier "/a".
        QCOMPARE(router.stackPaths(), QStringList{"/zzz"});
    }

    void floatingPanelSitsByItsAnchorAndClosesOnOutsideClick()
    {
        auto win = window();
        auto *anchor = new QPushButton(QStringLiteral("Seções"), win.get());
        anchor->setGeometry(100, 100, 120, 40);
        anchor->show();
        auto *elsewhere = new QPushButton(QStringLiteral("Outro"), win.get());
        elsewhere->setGeometry(600, 500, 120, 40);
        elsewhere->show();
        auto *panel = new QLabel(QStringLiteral("Painel"));
        panel->setFixedSize(200, 150);
        auto *portal = OverlayPortal::show(anchor, panel);
        QSignalSpy closed(portal, &OverlayPortal::closed);
        QVERIFY(panel->isVisible());
        // The left edges line up at x = 100; y is the anchor's top 100 plus its height 40 plus a
        // gap of 4, which gives 144.
        QCOMPARE(panel->geometry().topLeft(), QPoint(100, 144)); // just below the anchor
        QTest::mouseClick(panel, Qt::LeftButton);                 // inside: stays
        QCOMPARE(closed.count(), 0);
        // A click on another widget of the same window counts as outside and closes the panel
        // once.
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
    }

    void switcherKeepsTheChildForTheSameKey()
    {
        AnimatedSwitcher sw(0);
        sw.show();
        int builds = 0;
        // Counts the calls, to tell a reused child from a rebuilt one.
        auto build = [&] { ++builds; return new QLineEdit; };
        auto *first = qobject_cast<QLineEdit *>(sw.display(QStringLiteral("op"), build));
        first->setText(QStringLiteral("12"));
        // The same key returns the existing widget without calling build, so what was typed in it
        // survives. A different key builds a new one.
        QCOMPARE(sw.display(QStringLiteral("op"), build), first);
        QCOMPARE(builds, 1);
        QVERIFY(sw.display(QStringLiteral("operador"), build) != first);
        QCOMPARE(builds, 2);
    }
};

// QTEST_MAIN creates the application object that widgets need, then runs the private slots as
// tests.
QTEST_MAIN(UiKitTest)
#include "ui_kit.moc"
