#include "core/widgets/accessible_scroll_area.h"
#include "core/widgets/overlay_dialog.h"
#include "features/dashboard/apontamentos/tap_frame.h"
#include "support/widget_helpers.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// What a screen reader gets from the client's own widgets: scroll areas that answer a stale child
// index with nothing, tappable frames that are named push buttons, in-window dialogs that are
// named modal dialogs.
class AcessibilidadeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { accessible_scroll_area::install(); }

    void scrollAreaAnswersAStaleIndexWithNothing_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("QScrollArea") << false;
        QTest::newRow("QAbstractScrollArea") << true;
    }

    void scrollAreaAnswersAStaleIndexWithNothing()
    {
        QFETCH(bool, plain);
        QWidget page;
        page.resize(300, 200);
        auto *layout = new QVBoxLayout(&page);
        QAbstractScrollArea *area = nullptr;
        if (plain) {
            area = new QAbstractScrollArea(&page);
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        } else {
            auto *scroll = new QScrollArea(&page);
            auto *content = new QWidget;
            content->setMinimumHeight(2000);
            scroll->setWidget(content);
            scroll->setWidgetResizable(true);
            area = scroll;
        }
        layout->addWidget(area);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(area);
        QVERIFY(iface);
        QTRY_COMPARE(iface->childCount(), 2); // the viewport and the vertical scroll bar
        QCOMPARE(iface->child(1)->object(), area->verticalScrollBar()->parentWidget());
        QCOMPARE(iface->indexOfChild(iface->child(1)), 1);

        // The page goes (another page is pushed over it): its scroll bar is no longer shown,
        // while a reader that counted two children asks for the second one.
        page.hide();
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(1), nullptr);
        QCOMPARE(iface->child(7), nullptr);
        QCOMPARE(iface->child(-1), nullptr);
        QCOMPARE(iface->child(0)->object(), area->viewport());
    }

    void tapFrameIsANamedPushButton()
    {
        QWidget window;
        auto *frame = new TapFrame(&window);
        frame->setAccessibleName(QStringLiteral("OP 26001 – Bojo Bolha Tam. M Nude"));
        new QLabel(QStringLiteral("Bojo Bolha Tam. M Nude"), frame);
        auto *unnamed = new TapFrame(&window);
        auto *texts = new QVBoxLayout(unnamed);
        texts->addWidget(new QLabel(QStringLiteral("Tingir"), unnamed));
        texts->addWidget(new QLabel(QStringLiteral("0/300"), unnamed));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(frame);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("OP 26001 – Bojo Bolha Tam. M Nude"));
        QVERIFY(iface->state().focusable);
        // Without a name of its own it is named by the texts it shows.
        QCOMPARE(QAccessible::queryAccessibleInterface(unnamed)->text(QAccessible::Name),
                 QStringLiteral("Tingir, 0/300"));

        QSignalSpy clicked(frame, &TapFrame::clicked);
        QAccessibleActionInterface *action = iface->actionInterface();
        QVERIFY(action);
        QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(clicked.size(), 1);

        // A chip that cannot be chosen is a disabled button that cannot be pressed.
        frame->setTapEnabled(false);
        QVERIFY(iface->state().disabled);
        QVERIFY(!action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        QCOMPARE(clicked.size(), 1);
    }

    void overlayDialogIsANamedModalDialog_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("name");
        QTest::newRow("title") << "Selecione a Máquina" << "" << "Selecione a Máquina";
        QTest::newRow("own header") << "" << "Motivo da Parada" << "Motivo da Parada";
    }

    void overlayDialogIsANamedModalDialog()
    {
        QFETCH(QString, title);
        QFETCH(QString, header);
        QFETCH(QString, name);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *d = OverlayDialog::open(&window, {.title = title});
        if (!header.isEmpty()) {
            d->body()->addWidget(new QLabel(header));
        }
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(d);
        QCOMPARE(iface->role(), QAccessible::Dialog);
        QVERIFY(iface->state().modal);
        QTRY_COMPARE(iface->text(QAccessible::Name), name);
        d->done();
    }
};

QTEST_MAIN(AcessibilidadeTest)
#include "acessibilidade.moc"
