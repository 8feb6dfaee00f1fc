/*
 * Drives real widgets with simulated typing and clicks and checks what they hand back. Panel tests
 * go through a fixture that appends each callback call to a list, so a test can tell a refused
 * action from a performed one. Dialog tests run against a fake backend whose replies must be in
 * place before a dialog opens, because the dialog loads its list from there. They then wait for a
 * known entry to appear, act on the dialog and, where an answer is expected, await it. Slots
 * ending in _data supply rows, and each row builds its own fixture, so no state passes between
 * cases.
 */
#include "core/providers/apontamento_providers.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/apontamentos/widgets/motivo_parada_dialog.h"
#include "features/dashboard/apontamentos/widgets/refugo_dialog.h"
#include "features/dashboard/apontamentos/widgets/selection_card.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// The control panel of the logging screen (quantity field, department limit, buttons) and the
// scrap and stop dialogs it leads to.
class ControlPanelTest : public QObject {
    Q_OBJECT

    // A window with a panel whose actions are recorded.
    struct Panel {
        QWidget window;
        // Not owned here: the layout makes the panel a child of window, which deletes it.
        CombinedControlWidget *panel;
        QList<int> registrados;
        QStringList chamadas;

        explicit Panel(CombinedControlWidget::Inputs inputs)
        {
            window.resize(1000, 800);
            auto *layout = new QVBoxLayout(&window);
            // The callbacks capture this and write to the lists above, so a Panel has to stay
            // where it was constructed.
            panel = new CombinedControlWidget({.registrar = [this](int q) { registrados << q; },
                                               .pausar = [this] { chamadas << "pausar"; },
                                               .continuar = [this] { chamadas << "continuar"; },
                                               .finalizar = [this] { chamadas << "finalizar"; },
                                               .refugo = [this] { chamadas << "refugo"; }});
            panel->setInputs(inputs);
            layout->addWidget(panel);
            layout->addStretch(1);
            // The window has to be really shown, since isVisible() is false for every child of a
            // hidden window and the button tests rely on it.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QLineEdit *edit() const { return panel->quantidadeField()->edit(); }
        // Replaces the field's content by key input, so the field's own filtering applies, then
        // presses the confirm button. An empty text leaves the field cleared, which is how the
        // "empty" case is produced.
        void confirmar(const QString &text)
        {
            edit()->clear();
            th::typeText(edit(), text);
            th::click(panel->confirmarButton());
        }
    };

    static QJsonObject defeito(int cod, const QString &desc)
    {
        return QJsonObject{{"codDefeito", cod}, {"descDefeito", desc}, {"ativo", "S"}};
    }
    static QJsonObject motivo(int cod, const QString &desc)
    {
        return QJsonObject{{"codMotivo", cod}, {"descMotivo", desc}, {"tipo", "P"}};
    }

    // A window on a container whose backend lists defect types and stop reasons.
    struct DialogHost {
        // Member order matters on destruction, which runs in reverse: the window and its dialogs
        // go first, then the environment with the container they use, and the server last.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;

        explicit DialogHost(QSize size = {1000, 800})
        {
            // The replies are registered before the container exists, so whatever it loads first
            // already finds them. Codes have gaps (3, 5, 7 here and 1, 2, 4 below), so a test that
            // got a list position instead of a code would fail.
            server.graphqlData("defeitos", QJsonArray{defeito(3, "Bolha"), defeito(5, "Rebarba"),
                                                      defeito(7, "Mancha")});
            server.graphqlData("motivosParada", QJsonArray{motivo(1, "Troca de molde"), motivo(2, "Falta de material"),
                                                           motivo(4, "Manutenção")});
            env = std::make_unique<TestEnv>(server.baseUrl(), true);
            window.resize(size);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        StateContainer &container() { return env->container(); }
    };

private Q_SLOTS:
    // --- the panel -------------------------------------------------------------------------

    void limitAndValidation_data()
    {
        QTest::addColumn<int>("limite"); // -1: no limit
        QTest::addColumn<int>("jaApontado");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("registrado"); // -1: nothing registered
        QTest::addColumn<QString>("erro");
        QTest::addColumn<bool>("dialogo");
        // 60 already logged plus 40 is exactly 100, so the limit itself is still accepted. The
        // next row makes 101 and is refused by the dialog, with no error on the field.
        QTest::newRow("up to the limit") << 100 << 60 << "40" << 40 << "" << false;
        QTest::newRow("one above the limit") << 100 << 60 << "41" << -1 << "" << true;
        // Without a limit the amount already logged plays no part: 5000 logged and 999 more still
        // registers.
        QTest::newRow("no limit") << -1 << 5000 << "999" << 999 << "" << false;
        QTest::newRow("zero") << 100 << 0 << "0" << -1 << "Inválido" << false;
        QTest::newRow("leading zeros of zero") << -1 << 0 << "000" << -1 << "Inválido" << false;
        QTest::newRow("empty") << 100 << 0 << "" << -1 << "Digite a qtd" << false;
        // 99999999999 exceeds the int maximum of 2147483647. The row has no limit, so the refusal
        // can only come from the number itself, and it must show as an error instead of
        // registering a wrapped value.
        QTest::newRow("too large for a number") << -1 << 0 << "99999999999" << -1 << "Inválido" << false;
    }

    void limitAndValidation()
    {
        QFETCH(int, limite);
        QFETCH(int, jaApontado);
        QFETCH(QString, digitado);
        QFETCH(int, registrado);
        QFETCH(QString, erro);
        QFETCH(bool, dialogo);
        // The -1 of the table becomes an empty optional here, so the panel never sees it as a
        // limit.
        Panel p({.qtdeMaxima = limite < 0 ? std::nullopt : std::optional<int>(limite), .qtdeJaApontada = jaApontado});
        p.confirmar(digitado);
        QCOMPARE(p.registrados, registrado < 0 ? QList<int>{} : QList<int>{registrado});
        // No error and an empty error text compare alike, which lets the table use "" for "no
        // error".
        QCOMPARE(p.panel->quantidadeField()->error().value_or(QString()), erro);
        // A registered quantity clears the field; a refused one stays for correction.
        QCOMPARE(p.edit()->text(), registrado < 0 ? digitado : QString());
        QCOMPARE(OverlayDialog::topDialog(&p.window) != nullptr, dialogo);
    }

    void exceededDialogExplainsTheNumbersAndKeepsTheEntry()
    {
        Panel p({.qtdeMaxima = 100, .qtdeJaApontada = 60});
        p.confirmar("41");
        OverlayDialog *d = OverlayDialog::topDialog(&p.window);
        QVERIFY(d);
        // With a limit of 100 and 60 logged, 100 - 60 = 40 are still available, and 60 + 41 = 101
        // is the total that would result. The loop passes the line to QVERIFY2 so that a failure
        // names the missing text.
        for (const char *line : {"Quantidade Excedida", "• Já apontado neste depto: 60 un.",
                                 "• Limite máximo deste depto: 100 un.", "• Ainda disponível: 40 un.",
                                 "• Você está tentando apontar: 41 un.", "• Total ficaria: 101 un. ❌",
                                 "Você pode apontar no máximo 40 unidades agora."}) {
            QVERIFY2(th::hasText(d, QString::fromUtf8(line)), line);
        }
        QVERIFY(th::hasTextContaining(d, "Este departamento pode processar no máximo"));
        QVERIFY(th::hasTextContaining(d, "100 unidades"));
        th::click(th::findButton(d, "Entendi"));
        // Closing is waited for instead of checked at once, because the dialog may need the event
        // loop to go away.
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&p.window) == nullptr; }));
        QCOMPARE(p.edit()->text(), QString("41"));
        QVERIFY(p.registrados.isEmpty());
    }

    // The badge reader types its code and Enter: scanned into the quantity field it must not
    // register the badge number as pieces. Only "Confirmar" registers.
    void enterInTheFieldRegistersNothing()
    {
        Panel p({});
        th::typeText(p.edit(), "CR10001");
        // Qt reports the main Enter key and the keypad one as different keys, so both are pressed.
        th::pressKey(p.edit(), Qt::Key_Return);
        th::pressKey(p.edit(), Qt::Key_Enter);
        QVERIFY(p.registrados.isEmpty());
        QCOMPARE(p.edit()->text(), QString("10001")); // left for the operator to see and clear
        // The same content registers through the button, which shows that Enter was ignored as a
        // trigger and not because the value was invalid.
        th::click(p.panel->confirmarButton());
        QCOMPARE(p.registrados, QList<int>{10001});
    }

    void quantityFieldKeepsOnlyDigits()
    {
        Panel p({});
        // Rejected characters are dropped one by one and the digits close up. A decimal entry is
        // therefore not rounded: "-12,5 x" below becomes 125, not 12.
        th::typeText(p.edit(), "1a2-3,4 .");
        QCOMPARE(p.edit()->text(), QString("1234"));
        p.edit()->clear();
        p.edit()->insert("-12,5 x"); // a paste goes through the same filter
        QCOMPARE(p.edit()->text(), QString("125"));
    }

    void buttonsFollowTheInputs_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("completo");
        QTest::newRow("stopped") << false << false << false;
        QTest::newRow("running") << true << false << false;
        QTest::newRow("loading") << true << true << false;
        QTest::newRow("department complete") << true << false << true;
        QTest::newRow("complete and stopped") << false << false << true;
    }

    void buttonsFollowTheInputs()
    {
        QFETCH(bool, running);
        QFETCH(bool, loading);
        QFETCH(bool, completo);
        // Completeness is an input of its own, passed beside the amounts. In the other rows 10 of
        // 100 are logged, leaving 90, so the 5 confirmed at the end is well within the limit.
        Panel p({.isRunning = running, .isLoading = loading, .qtdeMaxima = 100,
                 .qtdeJaApontada = completo ? 100 : 10, .departamentoCompleto = completo});
        QCOMPARE(p.panel->pausarButton()->isVisible(), running);
        QCOMPARE(p.panel->continuarButton()->isVisible(), !running);
        // Loading blocks only the confirm button, while a complete department blocks confirm,
        // pause and continue. Finish and scrap stay enabled in every row.
        QCOMPARE(p.panel->confirmarButton()->isEnabled(), !loading && !completo);
        QCOMPARE(p.panel->confirmarButton()->isLoading(), loading);
        QCOMPARE(p.panel->pausarButton()->isEnabled(), !completo);
        QCOMPARE(p.panel->continuarButton()->isEnabled(), !completo);
        QVERIFY(p.panel->finalizarButton()->isEnabled());
        QVERIFY(p.panel->refugoButton()->isEnabled());
        QCOMPARE(th::hasText(&p.window, "Departamento Completo!"), completo);

        th::click(p.panel->finalizarButton());
        th::click(p.panel->refugoButton());
        // Clicks whichever of the two buttons is visible. When the department is complete that
        // button is disabled, so the click must add nothing to the recorded calls.
        th::click(running ? p.panel->pausarButton() : p.panel->continuarButton());
        QStringList esperado{"finalizar", "refugo"};
        if (!completo) {
            esperado << (running ? "pausar" : "continuar");
        }
        QCOMPARE(p.chamadas, esperado);
        p.confirmar("5");
        QCOMPARE(p.registrados.size(), loading || completo ? 0 : 1);
    }

    void colours()
    {
        Panel p({});
        QCOMPARE(p.panel->confirmarButton()->color().name(), QString("#27ae60"));
        QCOMPARE(p.panel->pausarButton()->color().name(), QString("#ff9800"));
        QCOMPARE(p.panel->continuarButton()->color().name(), QString("#2c3e50"));
        QCOMPARE(p.panel->finalizarButton()->color().name(), QString("#f44336"));
    }

    // --- scrap dialog ----------------------------------------------------------------------

    void scrapDialogResult_data()
    {
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("comentario");
        // A null QVariant stands for "no comment", which keeps it distinct from a comment with
        // empty text.
        QTest::addColumn<QVariant>("esperado");
        // Surrounding spaces and the line break are trimmed, and a comment with nothing left after
        // that counts as absent, as the next row shows.
        QTest::newRow("with comment") << "3" << "  bolha na borda \n" << QVariant("bolha na borda");
        QTest::newRow("blank comment is absent") << "12" << "   \n  " << QVariant();
        QTest::newRow("no comment") << "1" << "" << QVariant();
    }

    void scrapDialogResult()
    {
        QFETCH(QString, quantidade);
        QFETCH(QString, comentario);
        QFETCH(QVariant, esperado);
        DialogHost h;
        // The test relies on the dialog being open as soon as this call returns. The returned
        // object is kept and awaited only after the dialog has been operated, as awaiting it here
        // would block before any click.
        auto resposta = RefugoDialog::pedir(&h.window, h.container());
        auto *d = h.window.findChild<RefugoDialog *>();
        // The defect list arrives from the backend later than the dialog, so the entries cannot be
        // clicked before one of them shows.
        QVERIFY(th::waitUntil([&] { return th::hasText(d, "Rebarba"); }));
        th::click(th::findByText(d, "Bolha"));
        th::click(th::findByText(d, "Rebarba")); // a second choice replaces the first
        QCOMPARE(d->selecionado()->codDefeito, 5);
        th::typeText(d->quantidadeField()->edit(), quantidade);
        d->comentarioField()->setText(comentario);
        // Fetched before the click, so the check afterwards does not have to go through the dialog
        // once it has closed.
        QPointer<OverlayDialog> host = d->host();
        th::click(th::findButton(d, "Confirmar Refugo"));
        QVERIFY(host->isFinished());
        const std::optional<RefugoRegistro> r = th::await(std::move(resposta));
        QVERIFY(r.has_value());
        QCOMPARE(r->codDefeito, 5);
        QCOMPARE(r->qtDefeito, quantidade.toInt());
        // Both sides state absence, so a comment that is present but empty fails in the rows that
        // expect none.
        QCOMPARE(!r->comentario.has_value(), esperado.isNull());
        if (!esperado.isNull()) {
            QCOMPARE(*r->comentario, esperado.toString());
        }
    }

    void scrapDialogValidation_data()
    {
        QTest::addColumn<bool>("comTipo");
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("nothing entered") << false << "" << "Digite a quantidade" << false;
        QTest::newRow("zero with a type") << true << "0" << "Quantidade inválida" << false;
        // Neither part is valid here, yet only the field error is expected: the quantity is
        // checked first and the notice about the type appears only once the quantity passes, as
        // with the 4 in the next row.
        QTest::newRow("zero without a type") << false << "0" << "Quantidade inválida" << false;
        QTest::newRow("no type") << false << "4" << "" << true;
    }

    void scrapDialogValidation()
    {
        QFETCH(bool, comTipo);
        QFETCH(QString, quantidade);
        QFETCH(QString, erro);
        QFETCH(bool, aviso);
        DialogHost h;
        RefugoDialog *d = RefugoDialog::open(&h.window, h.container());
        QVERIFY(th::waitUntil([&] { return th::hasText(d, "Mancha"); }));
        if (comTipo) {
            th::click(th::findByText(d, "Mancha"));
        }
        th::typeText(d->quantidadeField()->edit(), quantidade);
        th::click(th::findButton(d, "Confirmar Refugo"));
        // A refused confirmation leaves the dialog open, so the operator can correct the entry.
        QVERIFY(!d->host()->isFinished());
        QCOMPARE(d->quantidadeField()->error().value_or(QString()), erro);
        const auto notice = th::currentNotice(&h.window);
        QCOMPARE(notice.has_value(), aviso);
        if (aviso) {
            QCOMPARE(notice->text, QString("Selecione um tipo de defeito"));
            QCOMPARE(notice->color.name(), QString("#f44336"));
        }
    }

    void scrapDialogFieldsAndCancel()
    {
        DialogHost h;
        auto resposta = RefugoDialog::pedir(&h.window, h.container());
        auto *d = h.window.findChild<RefugoDialog *>();
        th::typeText(d->quantidadeField()->edit(), "x7y");
        QCOMPARE(d->quantidadeField()->text(), QString("7"));
        // The limit also holds for text set from code: 250 characters are cut to 200, and the
        // counter shows the shortened length.
        d->comentarioField()->setText(QString(250, QChar('a')));
        QCOMPARE(d->comentarioField()->text().size(), 200);
        QCOMPARE(d->comentarioField()->counter()->text(), QString("200/200"));
        QPointer<OverlayDialog> host = d->host();
        th::click(th::findButton(d, "Cancelar"));
        QVERIFY(host->isFinished());
        // Cancelling answers an empty optional, so the caller can tell it from a confirmed scrap
        // entry.
        QVERIFY(!th::await(std::move(resposta)).has_value());
    }

    void scrapDialogListStates()
    {
        DialogHost h;
        // Takes the place of the list registered by the host, and must do so before the dialog
        // opens and asks for it.
        h.server.onGraphQL("defeitos", ScriptedResponse::graphqlErrors({QJsonObject{{"message", "falhou"}}}));
        RefugoDialog *d = RefugoDialog::open(&h.window, h.container());
        QVERIFY(th::waitUntil([&] { return th::hasTextContaining(d, "Erro ao carregar defeitos: "); }));
        QPointer<OverlayDialog> host = d->host();
        th::click(th::findButton(d, "Fechar")); // still closable
        QVERIFY(host->isFinished());
    }

    // --- stop dialog -----------------------------------------------------------------------

    // Closed by its button the dialog answers "no reason"; a reason answers its code; gone with
    // its window it answers nothing at all (whoever waits must not take that for a close).
    void stopDialogCancelAndReason()
    {
        DialogHost h;
        // Searches under the topmost dialog instead of the whole window, because a dialog closed
        // earlier in this test might still be among the window's children.
        const auto aberto = [&h] {
            return OverlayDialog::topDialog(&h.window)->findChild<MotivoParadaDialog *>();
        };
        auto fechado = MotivoParadaDialog::pedir(&h.window, h.container());
        auto *d = aberto();
        // The host cannot be dismissed, so closing goes through the dialog's own button.
        QVERIFY(!d->host()->isDismissible());
        QVERIFY(th::waitUntil([&] { return th::hasText(d, "Manutenção"); }));
        QPointer<OverlayDialog> host = d->host();
        th::click(th::findButton(d, "Fechar"));
        QVERIFY(host->isFinished());
        const auto r1 = th::await(std::move(fechado));
        // Two levels of optional: the outer one says that the dialog answered, the inner one
        // whether a reason was chosen. Closing by the button fills the outer and leaves the inner
        // empty.
        QVERIFY(r1.has_value());
        QVERIFY(!r1->codMotivo.has_value());

        auto escolhido = MotivoParadaDialog::pedir(&h.window, h.container());
        auto *d2 = aberto();
        QPointer<OverlayDialog> host2 = d2->host();
        // One click on a reason finishes the dialog, with no separate confirmation. The list is
        // not waited for this time, so the test also relies on the entries loaded for the first
        // dialog being available at once from the same container.
        th::click(th::findByText(d2, "Manutenção"));
        QVERIFY(host2->isFinished());
        const auto r2 = th::await(std::move(escolhido));
        QVERIFY(r2.has_value());
        QCOMPARE(r2->codMotivo, std::optional<int>(4));

        auto semResposta = MotivoParadaDialog::pedir(&h.window, h.container());
        // Deleting the host ends the dialog without an answer, so here even the outer optional is
        // empty.
        delete aberto()->host(); // its window goes away
        QVERIFY(!th::await(std::move(semResposta)).has_value());
    }

    void stopDialogColumns_data()
    {
        QTest::addColumn<int>("largura");
        QTest::addColumn<int>("colunas");
        // 599 and 600 pin the exact switch from one column to two, and 1440 shows that a wide
        // window does not add a third.
        QTest::newRow("599") << 599 << 1;
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("1440") << 1440 << 2;
    }

    void stopDialogColumns()
    {
        QFETCH(int, largura);
        QFETCH(int, colunas);
        DialogHost h({largura, 800});
        auto *d = MotivoParadaDialog::open(&h.window, h.container());
        QVERIFY(th::waitUntil([&] { return th::hasText(d, "Manutenção"); }));
        QCOMPARE(d->colunas(), colunas);
        // The text found is a label inside a card, so its parent is the widget the columns
        // position. The cast gives null if that nesting changes, which the check below catches
        // before the cards are used.
        auto *a = qobject_cast<SelectionCard *>(th::findByText(d, "Troca de molde")->parentWidget());
        auto *b = qobject_cast<SelectionCard *>(th::findByText(d, "Falta de material")->parentWidget());
        QVERIFY(a && b);
        // Positions mean nothing until the layout has run: two cards not yet placed could share
        // the same y and look like one row.
        QVERIFY(th::waitUntil([&] { return a->width() > 0; }));
        // Two columns: the second reason sits beside the first; one column: below it.
        QCOMPARE(a->y() == b->y(), colunas == 2);
    }

    void stopDialogListError()
    {
        DialogHost h;
        // Set after the host has registered its normal list and before the dialog requests it, so
        // the dialog sees the error.
        h.server.onGraphQL("motivosParada", ScriptedResponse::graphqlErrors({QJsonObject{{"message", "x"}}}));
        auto resposta = MotivoParadaDialog::pedir(&h.window, h.container());
        auto *d = h.window.findChild<MotivoParadaDialog *>();
        QVERIFY(th::waitUntil([&] { return th::hasTextContaining(d, "Erro ao carregar motivos: "); }));
        th::click(th::findButton(d, "Fechar")); // still closable
        const auto r = th::await(std::move(resposta));
        // Closing after a failed load answers the same as an ordinary close: an answer is there,
        // but it holds no reason.
        QVERIFY(r.has_value() && !r->codMotivo.has_value());
    }
};

// Creates the application object that widgets need and runs the private slots as tests. The moc
// include below is required because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_MAIN(ControlPanelTest)
#include "control_panel.moc"
