/*
 * Tests the BOM line form on two levels. BomItemEditor, which holds the values, validates and
 * saves, is driven without widgets through Backend; the complete dialog is driven through Window,
 * which opens it over its own Backend and records its answer. Backend scripts an answer for each
 * request the form makes in ordinary use and fixes the clock, so request bodies can be compared
 * down to the timestamp. A test that needs a failure or a delay scripts the same path again before
 * the form asks for it.
 */
#include "presentation/widgets/dialogs/bom_item_crud_dialog.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/bom_item_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace produtomodelo;

// The BOM line form: its validation table, what a new and an edited line send, filling for an
// edit (also when the component cannot be read or the unit is not in the list), refused saves
// and the dialog's keyboard and busy behaviour.
class BomItemCrudDialogTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");

    static ProdProdutoBom linha(int i)
    {
        return ProdProdutoBom::fromJson(
            th::fixture("produto_modelo/bom_10010.json").toArray().at(i).toObject());
    }
    static Produto produto(int i)
    {
        return Produto::fromJson(
            th::fixture("produto_modelo/produtos.json").toArray().at(i).toObject());
    }

    // A server with the form's normal answers plus an environment on a fixed clock. The
    // environment is created last because it needs the server's address.
    struct Backend {
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        Backend()
        {
            server.on("GET", R + "/unidade-medida",
                      ScriptedResponse::json(th::fixture("produto_modelo/unidades.json")));
            server.on("GET", R + "/produto/search",
                      ScriptedResponse::json(th::fixture("produto_modelo/produtos.json")));
            server.on("GET", R + "/produto/20010",
                      ScriptedResponse::json(
                          th::fixture("produto_modelo/produtos.json").toArray().at(1)));
            server.on("POST", R + "/bom", ScriptedResponse::json(QJsonObject{}, 201));
            // A change is addressed by parent and component code, so each editable line needs its
            // own path.
            server.on("PUT", R + "/bom/10010/20010", ScriptedResponse::json(QJsonObject{}));
            server.on("PUT", R + "/bom/10010/30004", ScriptedResponse::json(QJsonObject{}));
            // The time is 10:00:05.042 on 2 March 2026. The tests expect exactly this value in
            // criadoEm and atualizadoEm.
            env = std::make_unique<TestEnv>(TestEnv::Options{
                server.baseUrl(), true, QDateTime(QDate(2026, 3, 2), QTime(10, 0, 5, 42))});
        }
        StateContainer &container() { return env->container(); }
        // An editor whose unit list has loaded.
        std::unique_ptr<BomItemEditor> editor(std::optional<ProdProdutoBom> item = std::nullopt)
        {
            auto e = std::make_unique<BomItemEditor>(container(), "10010", std::move(item));
            // QVERIFY leaves its function with a plain return, which would not compile in one that
            // returns a pointer. The lambda gives it a void function to leave; after a failure the
            // editor is still returned.
            [&] {
                QVERIFY(th::waitUntil(
                    [&] { return e->unidades().hasData() || e->unidades().hasError(); }));
            }();
            return e;
        }
        // The body of the first matching BOM request, or an empty object when there was none.
        QJsonObject sent(const QString &method) const
        {
            for (const auto &r : server.requests()) {
                if (r.method == method && r.path.startsWith(R + "/bom")) {
                    return r.json();
                }
            }
            return {};
        }
        // Anything but a GET counts as a write, so zero proves that nothing was changed on the
        // server.
        int writes() const
        {
            int n = 0;
            for (const auto &r : server.requests()) {
                n += (r.method != "GET") ? 1 : 0;
            }
            return n;
        }
    };

    // The complete dialog over a shown window. The backend is declared before the window, so it is
    // still there while the window and its dialog are destroyed.
    struct Window {
        // First, so that it outlives the window: a dialog closed with its window still answers.
        std::optional<std::optional<ProdProdutoBom>> result; // set once the dialog answered
        Backend backend;
        QWidget window;
        // A QPointer turns null when the dialog is deleted, so a test can ask whether it still
        // exists.
        QPointer<BomItemCrudDialog> dialog;

        explicit Window(std::optional<ProdProdutoBom> item = std::nullopt,
                        const std::function<void(FakeBackend &)> &setup = {})
        {
            // Runs before the dialog is opened, because opening it already starts requests such as
            // the one for the unit list.
            if (setup) {
                setup(backend.server);
            }
            window.resize(1000, 760);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            dialog =
                BomItemCrudDialog::open(&window, backend.container(), "10010", std::move(item));
            // Starts waiting for the answer without blocking: the coroutine returns here at its
            // co_await and stores the result later.
            wait(dialog);
            // The dialog settles: its first field takes the focus.
            QVERIFY(
                th::waitUntil([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }));
        }
        // The result's outer optional stays empty while the dialog is open; a cancel sets it to an
        // empty inner value.
        QCoro::Task<> wait(BomItemCrudDialog *d)
        {
            const auto r = co_await d->result();
            result = r;
        }
    };

private Q_SLOTS:
    // An empty expected text means that the field is accepted.
    void validation_data()
    {
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("perda");
        QTest::addColumn<QString>("erroQuantidade");
        QTest::addColumn<QString>("erroPerda");

        const QString obrigatoria = "Quantidade é obrigatória";
        const QString numero = "Digite um número válido";
        const QString percentual = "Digite um percentual entre 0 e 100";
        QTest::newRow("vazia") << ""
                               << "0.00" << obrigatoria << "";
        QTest::newRow("em branco") << "   "
                                   << "" << obrigatoria << "";
        // The decimal separator is a point; a comma is refused, not converted.
        QTest::newRow("vírgula") << "2,5"
                                 << "5.00" << numero << "";
        QTest::newRow("letras") << "dois"
                                << "5" << numero << "";
        // Exponents are refused although Qt's own number parsing would accept 1e3, so the form has
        // a stricter rule than a plain conversion.
        QTest::newRow("expoente") << "1e3"
                                  << "5" << numero << "";
        QTest::newRow("zero e negativa aceitas") << "-1"
                                                 << "0"
                                                 << ""
                                                 << "";
        // Blanks around a number are ignored, and 100 itself is still a valid percentage.
        QTest::newRow("com espaços") << " 2.5 "
                                     << " 100 "
                                     << ""
                                     << "";
        QTest::newRow("perda acima de 100") << "1"
                                            << "100.5"
                                            << "" << percentual;
        QTest::newRow("perda negativa") << "1"
                                        << "-1"
                                        << "" << percentual;
        QTest::newRow("perda com vírgula") << "1"
                                           << "5,0"
                                           << "" << percentual;
        // The loss is optional, unlike the quantity. newLineBody shows that an empty one is sent
        // as "0.00".
        QTest::newRow("perda em branco") << "1"
                                         << "   "
                                         << ""
                                         << "";
    }

    void validation()
    {
        QFETCH(QString, quantidade);
        QFETCH(QString, perda);
        QFETCH(QString, erroQuantidade);
        QFETCH(QString, erroPerda);
        Backend b;
        auto e = b.editor();
        // A valid component and unit are set first, so that any error comes from the two numbers.
        e->setSelectedProduto(produto(1));
        e->setSelectedUnidade(1);
        e->quantidade = quantidade;
        e->perda = perda;
        const auto errors = e->validate();
        QCOMPARE(errors.quantidade.value_or(QString()), erroQuantidade);
        QCOMPARE(errors.perda.value_or(QString()), erroPerda);
        QVERIFY(!errors.produto && !errors.unidade);
    }

    void newLineBody()
    {
        Backend b;
        auto e = b.editor();
        // Validating the untouched form reports both missing choices at once, not just the first.
        const auto missing = e->validate();
        QCOMPARE(missing.produto.value_or(QString()), QString("Selecione um produto da lista"));
        QCOMPARE(missing.unidade.value_or(QString()), QString("Selecione uma unidade"));
        e->setSelectedProduto(produto(1));
        e->setSelectedUnidade(5);
        // Three clean-ups are tested together: " 2.5 " becomes "2.5", an empty loss becomes "0.00"
        // and a note of blanks becomes null.
        e->quantidade = " 2.5 ";
        e->perda = "";
        e->observacao = "   ";
        // Runs the event loop until the save has finished, so the request can be read right after
        // it.
        const auto r = th::await(e->save());
        QCOMPARE(r.kind, BomItemEditor::SaveResult::Kind::Saved);
        const QByteArray body = b.server.requests(R + "/bom").first().body;
        // Compared as text, not as parsed JSON, so the order of the members counts too, as does
        // the quantity being a string while the unit is a number. For a new line both timestamps
        // are the fixed clock's time.
        QCOMPARE(
            QString::fromUtf8(body),
            QString(
                R"({"produtoPai":"10010","produtoComp":"20010","quantidade":"2.5","perdaPercentual":"0.00",)"
                R"("observacao":null,"criadoEm":"2026-03-02T10:00:05.042","atualizadoEm":"2026-03-02T10:00:05.042",)"
                R"("idUnidadeMed":5,"produtoCompDescricao":null,"unidadeMedidaSigla":null})"));
    }

    void editKeepsItsCreationAndComponent()
    {
        Backend b;
        // The component cannot be read: the line's own code and description stand in.
        b.server.on("GET", R + "/produto/20010", ScriptedResponse::text("{}", 500));
        auto e = b.editor(linha(0));
        th::LogCapture log;
        th::await(e->loadExistingData());
        // The failure is logged and the loading goes on: the fields checked next are filled all
        // the same.
        QVERIFY(log.contains("Erro ao carregar dados: Exception: Falha ao carregar produto"));
        QCOMPARE(e->quantidade, QString("2.000"));
        QCOMPARE(e->perda, QString("2.50"));
        QCOMPARE(e->observacao, QString("Um laminado por bojo"));
        QCOMPARE(e->selectedUnidade(), std::optional<int>(1));
        // The title is built as code, dash and description, here from the line because the product
        // request failed.
        QCOMPARE(ProdutoSearchModel::titulo(*e->selectedProduto()),
                 QString("20010 - Laminado Espuma/Tule Tam. P"));
        e->setSelectedProduto(produto(2)); // an edit never changes its component
        QCOMPARE(e->selectedProduto()->codigo, QString("20010"));
        // Quantity, note and unit are changed, the loss is not; below it must come back as the
        // stored "2.50".
        e->quantidade = "3";
        e->observacao = "";
        e->setSelectedUnidade(3);
        QCOMPARE(th::await(e->save()).kind, BomItemEditor::SaveResult::Kind::Saved);
        const QJsonObject sent = b.sent("PUT");
        QCOMPARE(sent.value("produtoComp").toString(), QString("20010"));
        QCOMPARE(sent.value("quantidade").toString(), QString("3"));
        QCOMPARE(sent.value("perdaPercentual").toString(), QString("2.50"));
        QVERIFY(sent.value("observacao").isNull());
        // The creation time is the stored one and the change time comes from the clock. Swapping
        // them would lose the line's history.
        QCOMPARE(sent.value("criadoEm").toString(), QString("2026-01-10T08:00:00.000"));
        QCOMPARE(sent.value("atualizadoEm").toString(), QString("2026-03-02T10:00:05.042"));
        QCOMPARE(sent.value("idUnidadeMed").toInt(), 3);
        // Both texts are sent as null even though the line had a description to show.
        QVERIFY(sent.value("produtoCompDescricao").isNull() &&
                sent.value("unidadeMedidaSigla").isNull());
    }

    void storedUnitMissingFromTheListIsNotReplaced()
    {
        Backend b;
        auto e = b.editor(linha(1)); // unit 99
        th::await(e->loadExistingData());
        // Unit 99 has no entry to select. The choice stays empty instead of falling to some other
        // unit, which a save would then store unnoticed.
        QVERIFY(!e->selectedUnidade());
        QCOMPARE(e->validate().unidade.value_or(QString()), QString("Selecione uma unidade"));
        // save() validates by itself and refuses, so a caller that skips validate() still sends
        // nothing.
        QCOMPARE(th::await(e->save()).kind, BomItemEditor::SaveResult::Kind::Invalid);
        QCOMPARE(b.writes(), 0);
    }

    void searchNeverOffersTheParent()
    {
        Backend b;
        QJsonArray answer = th::fixture("produto_modelo/produtos.json").toArray();
        // The backend returns the whole product list, so leaving out the parent, 10010, is up to
        // the form.
        b.server.on("GET", R + "/produto/search", ScriptedResponse::json(answer));
        auto e = b.editor();
        // The spy is connected before the text is set, so the signal cannot be missed.
        QSignalSpy spy(e->search(), &ProdutoSearchModel::optionsChanged);
        e->search()->setText("10");
        QVERIFY(spy.wait());
        QStringList codes;
        for (const Produto &p : e->search()->options()) {
            codes << p.codigo;
        }
        QCOMPARE(codes, QStringList({"20010", "30004"}));

        b.server.on("GET", R + "/produto/search", ScriptedResponse::text("x", 500));
        th::LogCapture log;
        e->search()->setText("100");
        // A failed search also announces a change, this time with no options, so the earlier two
        // do not linger under the new text.
        QVERIFY(spy.wait());
        QVERIFY(e->search()->options().isEmpty());
        QVERIFY(log.contains("Erro ao buscar produtos: Exception: Falha ao buscar produtos"));
    }

    void refusedSaveKeepsTheDialog()
    {
        Window w(std::nullopt, [](FakeBackend &s) {
            // The create request is refused with 409; everything else keeps its normal answer.
            s.on("POST", R + "/bom", ScriptedResponse::text("{}", 409));
        });
        QCOMPARE(w.dialog->titleLabel()->text(), QString("Adicionar Componente"));
        QCOMPARE(w.dialog->saveButton()->text(), QString("Adicionar"));
        // The label for the chosen component stays hidden until there is one.
        QVERIFY(!w.dialog->componenteLabel()->isVisible());
        th::typeText(w.dialog->produtoField()->edit(), "30");
        QVERIFY(th::waitUntil([&] { return w.dialog->produtoField()->isPopupVisible(); }));
        // The popup's height is capped at 200 pixels, however many products are found.
        QVERIFY(w.dialog->produtoField()->popupList()->height() <= 200);
        // Rows count from 0 and the parent is left out: with 20010 and 30004 offered, row 1 is
        // 30004.
        w.dialog->produtoField()->chooseRow(1);
        QCOMPARE(w.dialog->componenteLabel()->text(), QString("30004 - Malha Microfibra"));
        // The unit field does not exist until the unit list has loaded; before that its getter
        // returns null.
        QVERIFY(th::waitUntil([&] { return w.dialog->unidadeField() != nullptr; }));
        w.dialog->unidadeField()->combo()->setCurrentIndex(2);
        // Setting the index from code does not emit activated, which Qt reserves for a user's
        // choice, so the signal is sent by hand.
        Q_EMIT w.dialog->unidadeField()->combo()->activated(2);
        w.dialog->quantidadeField()->edit()->setText("0.3");
        w.dialog->observacaoField()->edit()->setPlainText("Cola");
        th::click(w.dialog->saveButton());
        QVERIFY(
            th::waitForNotice(&w.window, "Erro ao salvar: Exception: Falha ao salvar componente"));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#f44336"));
        // No answer yet: a refused save must leave the dialog waiting, with the typed values
        // intact for another try.
        QVERIFY(!w.result);
        QVERIFY(w.dialog && w.dialog->isVisible());
        QCOMPARE(w.dialog->quantidadeField()->text(), QString("0.3"));
        QCOMPARE(w.dialog->observacaoField()->text(), QString("Cola"));
        QVERIFY(w.dialog->saveButton()->isEnabled());
        // The request did carry the choice: entry 2 of the unit list has the id 5.
        QCOMPARE(w.backend.sent("POST").value("idUnidadeMed").toInt(), 5);
    }

    void savingAndClosing()
    {
        // One request for a double press; the dialog answers the line as sent.
        Window w(linha(0), [](FakeBackend &s) {
            ScriptedResponse slow = ScriptedResponse::json(QJsonObject{});
            // The 250 ms delay holds the first request open while the second press is made.
            slow.delayMs = 250;
            s.on("PUT", R + "/bom/10010/20010", slow);
        });
        QCOMPARE(w.dialog->titleLabel()->text(), QString("Editar Componente"));
        QCOMPARE(w.dialog->saveButton()->text(), QString("Atualizar"));
        // The component is part of the line's address on the server, so an edit shows it but does
        // not let it be searched again.
        QVERIFY(!w.dialog->produtoField()->edit()->isEnabled());
        QVERIFY(w.dialog->produtoField()->edit()->text().isEmpty());
        QCOMPARE(w.dialog->quantidadeField()->text(), QString("2.000"));
        // Two things must happen first: the unit list loads, which creates the field, and the
        // line's unit 1 is selected, which is entry 0.
        QVERIFY(th::waitUntil([&] {
            return w.dialog->unidadeField() &&
                   w.dialog->unidadeField()->combo()->currentIndex() == 0;
        }));
        QCOMPARE(w.dialog->unidadeField()->combo()->currentText(), QString("UN - Unidade"));
        th::click(w.dialog->saveButton());
        QVERIFY(w.dialog->saveButton()->isBusy());
        QVERIFY(!w.dialog->cancelButton()->isEnabled());
        // The button is busy, so this press must do nothing; the count of writes below confirms
        // it.
        th::click(w.dialog->saveButton());
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        QVERIFY(w.result->has_value());
        // The answer carries the original creation time, so the caller can show the line without
        // reading it again.
        QCOMPARE((*w.result)->criadoEm, QString("2026-01-10T08:00:00.000"));
        QCOMPARE(w.backend.writes(), 1);

        // Escape closes with nothing.
        Window esc;
        // The key is sent to a field inside the form and must still reach the dialog.
        QTest::keyClick(esc.dialog->quantidadeField()->edit(), Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return esc.result.has_value(); }));
        QVERIFY(!esc.result->has_value());

        // Without the unit list the form cannot be complete.
        Window semUnidades(std::nullopt, [](FakeBackend &s) {
            s.on("GET", R + "/unidade-medida", ScriptedResponse::text("x", 500));
        });
        // The failed list is reported inside the form, in the dialog's own text.
        QVERIFY(th::waitUntil([&] {
            return th::hasTextContaining(semUnidades.dialog,
                                         "Erro: Exception: Falha ao carregar unidades de medida");
        }));
        // Set on the editor directly, which skips the search. With a valid quantity as well, the
        // unit is all that is missing.
        semUnidades.dialog->editor()->setSelectedProduto(produto(2));
        semUnidades.dialog->quantidadeField()->edit()->setText("1");
        th::click(semUnidades.dialog->saveButton());
        QVERIFY(th::waitForNotice(&semUnidades.window, "Preencha todos os campos obrigatórios"));
        // Incomplete input gives an orange notice, #ff9800, while a failed save gives the red
        // #f44336.
        QCOMPARE(th::currentNotice(&semUnidades.window)->color.name(), QString("#ff9800"));
        // The form was stopped by its own validation, before any request.
        QCOMPARE(semUnidades.backend.writes(), 0);
    }
};

QTEST_MAIN(BomItemCrudDialogTest)
#include "bom_item_crud_dialog.moc"
