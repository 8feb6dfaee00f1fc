/*
 * Checks the general-data logic at two levels: the editor alone, with awaited load and save calls,
 * and the whole tab, driven by keys and clicks. Backend scripts the server and owns the container,
 * and Window puts a tab on top of it and records what the tab reports through its two callbacks.
 * Choosing a product starts a read of its complement, and a save builds on that record, so most
 * tests settle the choice first and then inspect the POST bodies. A code passed at construction
 * means editing an existing model, and no code means a new registration.
 */
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"
#include "core/widgets/notices.h"
#include "presentation/screens/produto/tabs/dados_gerais_editor.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dropdown_with_crud.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace produtomodelo;

// The general-data tab: its editor's load and save sequences (what reaches the server, what the
// user is told), the complement kept whole when only the type changes, and the widgets bound to
// it (search with its option list, product card, type dropdown, locked product, busy save).
class ProdutoDadosGeraisTabTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");

    // The information tiles shown ("Atual: 12.0"): label and value as one text.
    static bool hasTile(QWidget *root, const QString &text, bool prefix = false)
    {
        // Visibility is judged relative to root, so a label inside a hidden section does not count
        // even though it exists. The prefix form serves checks that a tile is absent whatever its
        // value.
        for (QLabel *l : root->findChildren<QLabel *>()) {
            if (l->isVisibleTo(root) &&
                (prefix ? l->accessibleName().startsWith(text) : l->accessibleName() == text)) {
                return true;
            }
        }
        return false;
    }

    // Entry 0 is product 10010, with stock 12.0 and a stored complement. Entry 1 is 20010,
    // inactive, without stock and without a complement. An index past the end gives an empty
    // object, not an error.
    static QJsonObject produto(int i)
    {
        return th::fixture("produto_modelo/produtos.json").toArray().at(i).toObject();
    }

    struct Backend {
        // Declared before the environment, which is built from its address and is destroyed first.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;

        Backend()
        {
            server.on("GET", R + "/produto/search",
                      ScriptedResponse::json(th::fixture("produto_modelo/produtos.json")));
            server.on("GET", R + "/produto/10010", ScriptedResponse::json(produto(0)));
            server.on(
                "GET", R + "/complementos/10010",
                ScriptedResponse::json(th::fixture("produto_modelo/complemento_com_pdf.json")));
            // A 404 means the product has no complement, which the editor treats as a known
            // result. A 500 for the same kind of request puts it in the Failed state instead.
            server.on("GET", R + "/complementos/20010", ScriptedResponse::text("{}", 404));
            server.on("POST", R + "/complementos",
                      ScriptedResponse::json(QJsonObject{{"codigo", "77"}}));
            server.on("GET", R + "/tipo-subproduto",
                      ScriptedResponse::json(th::fixture("produto_modelo/tipos_subproduto.json")));
            env = std::make_unique<TestEnv>(server.baseUrl());
        }
        StateContainer &container() { return env->container(); }
        // Returns the requests of one method on the complement path, in the order received. An
        // empty POST list is how the tests prove that nothing was written.
        QList<RecordedRequest> filter(const QString &method) const
        {
            QList<RecordedRequest> out;
            for (const auto &r : server.requests(R + "/complementos")) {
                if (r.method == method) {
                    out << r;
                }
            }
            return out;
        }
        // A product answered by the search, chosen in the editor; waits for its complement.
        static void choose(DadosGeraisEditor &e, int i)
        {
            e.choose(Produto::fromJson(produto(i)));
            // Waits for the read to end, not for it to succeed: both Known and Failed release it,
            // so tests of a failed read can use this helper too.
            QVERIFY(th::waitUntil([&] {
                return e.complementoState() != DadosGeraisEditor::ComplementoState::Loading;
            }));
        }
    };

    struct Window {
        // The backend comes first so that it outlives the window and the tab, which use its
        // container.
        Backend backend;
        QWidget window;
        QPointer<ProdutoDadosGeraisTab> tab;
        QString created;
        int cancelled = 0;

        explicit Window(std::optional<QString> codigo = std::nullopt,
                        const std::function<void(FakeBackend &)> &setup = {})
        {
            // Runs before the tab is created, because in edit mode the tab loads its product by
            // itself and must already find the test's answers.
            if (setup) {
                setup(backend.server);
            }
            window.resize(1100, 800);
            // Both callbacks capture this, so a Window must stay where it was constructed: a copy
            // or a move would leave them writing to the old object.
            tab = new ProdutoDadosGeraisTab(
                backend.container(), codigo, [this] { ++cancelled; },
                [this](const QString &c) { created = c; }, &window);
            tab->resize(window.size());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
    };

private Q_SLOTS:
    void firstSaveWithoutTypeSendsNothing()
    {
        Backend b;
        DadosGeraisEditor e(b.container(), std::nullopt);
        QCOMPARE(e.validate(), std::optional<QString>("Selecione um produto da lista."));
        // Saving without a product ends normally with an Invalid result that carries the same text
        // as validate(), so a caller can show it without checking first.
        const auto invalid = th::await(e.save());
        QCOMPARE(invalid.kind, DadosGeraisEditor::SaveResult::Kind::Invalid);
        QCOMPARE(invalid.message, QString("Selecione um produto da lista."));

        Backend::choose(e, 1); // a product without complement
        QCOMPARE(e.complementoState(), DadosGeraisEditor::ComplementoState::Known);
        QVERIFY(!e.storedComplemento());
        // With neither a stored complement nor a chosen type there is nothing to write. The save
        // still succeeds and hands back the product code, 20010, so that the registration can go
        // on.
        const auto r = th::await(e.save());
        QCOMPARE(r.kind, DadosGeraisEditor::SaveResult::Kind::Saved);
        QCOMPARE(r.message, QString("Produto vinculado! Avance para a próxima etapa."));
        QCOMPARE(r.record, std::optional<QString>("20010"));
        QVERIFY(b.filter("POST").isEmpty());
        // From now on the product is fixed.
        QVERIFY(!e.canChangeProduto());
        // Once the product is fixed, clear() has no effect, and the selection is still there
        // afterwards.
        e.clear();
        QVERIFY(e.selectedProduto());
    }

    void typeChangeKeepsTheStoredComplement()
    {
        Backend b;
        DadosGeraisEditor e(b.container(), std::nullopt);
        Backend::choose(e, 0);
        QCOMPARE(e.selectedTipoSubproduto(), std::optional<int>(1)); // the stored type shows
        // The stored type is 1, so this is a real change, and the one difference expected in the
        // body below.
        e.setSelectedTipoSubproduto(2);
        const auto r = th::await(e.save());
        QCOMPARE(r.kind, DadosGeraisEditor::SaveResult::Kind::Saved);
        QCOMPARE(b.filter("POST").size(), 1);
        // Compares the raw text, not parsed JSON, so the order of the keys and the form of the
        // numbers count as well. All other fields must come back as stored, since the POST carries
        // the whole record.
        QCOMPARE(
            QString::fromUtf8(b.filter("POST").first().body),
            QString(
                R"({"codigo":"1","idProduto":"10010","deposito":"ALM-01 Acabados","prodImagem":"produto_10010.pdf",)"
                R"("tipoMaterial":4,"idEmpresa":"01","idCiclo":1,"tipoSubproduto":2,"idCor":3})"));

        // A product without complement gets a new one with only the type.
        Backend b2;
        // Uses a backend of its own, so the POST of the first half is not counted and nothing read
        // there is reused.
        DadosGeraisEditor novo(b2.container(), std::nullopt);
        Backend::choose(novo, 1);
        novo.setSelectedTipoSubproduto(3);
        QCOMPARE(th::await(novo.save()).kind, DadosGeraisEditor::SaveResult::Kind::Saved);
        // The key is empty because no record exists yet, and fields without a value are sent as
        // null, not left out.
        QCOMPARE(
            QString::fromUtf8(b2.filter("POST").first().body),
            QString(
                R"({"codigo":"","idProduto":"20010","deposito":null,"prodImagem":null,"tipoMaterial":null,)"
                R"("idEmpresa":null,"idCiclo":null,"tipoSubproduto":3,"idCor":null})"));
    }

    void unknownComplementIsReadBeforeSaving()
    {
        Backend b;
        // The last argument limits this answer to one use. The first read fails, and the next one
        // falls through to the stored complement that Backend scripted before.
        b.server.on("GET", R + "/complementos/10010", ScriptedResponse::text("{}", 500), 1);
        DadosGeraisEditor e(b.container(), std::nullopt);
        Backend::choose(e, 0);
        QCOMPARE(e.complementoState(), DadosGeraisEditor::ComplementoState::Failed);
        e.setSelectedTipoSubproduto(2);
        // Because the record is still unknown, the save reads it again before writing. Posting
        // only the type would send null for the picture and the other stored fields.
        QCOMPARE(th::await(e.save()).kind, DadosGeraisEditor::SaveResult::Kind::Saved);
        const QJsonObject sent = b.filter("POST").first().json();
        QCOMPARE(sent.value("prodImagem").toString(),
                 QString("produto_10010.pdf")); // read again, kept
        QCOMPARE(sent.value("tipoSubproduto").toInt(), 2);

        // When it still cannot be read, nothing is written.
        Backend b2;
        // Without a use count the error is permanent, so the second read made during the save
        // fails as well.
        b2.server.on("GET", R + "/complementos/10010", ScriptedResponse::text("{}", 500));
        DadosGeraisEditor e2(b2.container(), std::nullopt);
        Backend::choose(e2, 0);
        e2.setSelectedTipoSubproduto(2);
        const auto r = th::await(e2.save());
        QCOMPARE(r.kind, DadosGeraisEditor::SaveResult::Kind::Failed);
        QCOMPARE(r.message, QString("Erro ao salvar: Exception: Falha ao carregar complemento"));
        QVERIFY(b2.filter("POST").isEmpty());
        QVERIFY(e2.canChangeProduto()); // still a new registration
    }

    void refusedSaveIsReported()
    {
        Backend b;
        b.server.on("POST", R + "/complementos", ScriptedResponse::text("{}", 400));
        DadosGeraisEditor e(b.container(), std::nullopt);
        Backend::choose(e, 0);
        // No type was set by hand here. The stored type 1 is already selected after the choice,
        // which is enough for the save to send a POST and meet the 400.
        const auto r = th::await(e.save());
        QCOMPARE(r.kind, DadosGeraisEditor::SaveResult::Kind::Failed);
        QCOMPARE(r.message, QString("Erro ao salvar: Exception: Falha ao salvar complemento"));
        // A failed save returns no product code and leaves the product changeable, so the user can
        // correct the choice or try again.
        QVERIFY(!r.record);
        QVERIFY(e.canChangeProduto());
    }

    void lateComplementOfAnEarlierChoiceIsDropped()
    {
        Backend b;
        ScriptedResponse slow =
            ScriptedResponse::json(th::fixture("produto_modelo/complemento_com_pdf.json"));
        slow.delayMs = 300;
        b.server.on("GET", R + "/complementos/10010", slow);
        DadosGeraisEditor e(b.container(), std::nullopt);
        // Calls the editor directly instead of the waiting helper, so that the slow read is still
        // running when the second product is chosen.
        e.choose(Produto::fromJson(produto(0)));
        Backend::choose(e, 1);
        // Waits longer than the 300 ms delay, so the first answer has had time to arrive. Checking
        // sooner would pass even if the late answer were applied.
        QTest::qWait(400);
        QCOMPARE(e.selectedProduto()->codigo, QString("20010"));
        QVERIFY(!e.storedComplemento());
        // The late record carries type 1. If it were accepted, that type would now be selected for
        // product 20010, which has no complement.
        QVERIFY(!e.selectedTipoSubproduto());
    }

    void loadSequence()
    {
        QJsonObject completo{
            {"produto", produto(0)},
            {"complementos", th::fixture("produto_modelo/complemento_com_pdf.json")}};
        QJsonObject outro = completo.value("complementos").toObject();
        // A type missing from the list must survive loading and saving unchanged, or an edit would
        // silently lose it.
        outro.insert("tipoSubproduto", 99); // not in the list
        completo.insert("complementos", outro);
        {
            Backend b;
            b.server.on("GET", R + "/produto-completo/10010", ScriptedResponse::json(completo));
            DadosGeraisEditor e(b.container(), QStringLiteral("10010"));
            // The code given at construction locks the product at once, before anything has been
            // loaded.
            QVERIFY(!e.canChangeProduto());
            // load() returns an error text, and an empty optional means that no error is reported
            // to the caller.
            QCOMPARE(th::await(e.load()), std::optional<QString>());
            QCOMPARE(e.selectedProduto()->descricao, QString("Bojo Bolha Tam. P Preto"));
            QCOMPARE(e.selectedTipoSubproduto(), std::optional<int>(99));
            const auto r = th::await(e.save());
            QCOMPARE(r.message, QString("Informações complementares salvas com sucesso!"));
            // Saving an existing model returns no code, unlike the first save of a new one,
            // because there is no next step to open.
            QVERIFY(!r.record);
            const QJsonObject sent = b.filter("POST").first().json();
            QCOMPARE(sent.value("tipoSubproduto").toInt(), 99); // stored value sent back unchanged
            QCOMPARE(sent.value("codigo").toString(), QString("1"));
        }
        {
            Backend b;
            b.server.on("GET", R + "/produto-completo/10010", ScriptedResponse::text("{}", 500));
            DadosGeraisEditor e(b.container(), QStringLiteral("10010"));
            QCOMPARE(th::await(e.load()),
                     std::optional<QString>("Erro ao carregar dados do produto: Exception: Falha "
                                            "ao carregar produto completo"));
            QVERIFY(!e.selectedProduto());
        }
        {
            Backend b;
            b.server.on("GET", R + "/produto-completo/10010", ScriptedResponse::json(completo));
            // Loading makes two reads, first the complete model and then the product itself. Here
            // the first succeeds and the second fails: load() returns no error, the product stays
            // unset and the reason goes to the log.
            b.server.on("GET", R + "/produto/10010", ScriptedResponse::text("{}", 500));
            DadosGeraisEditor e(b.container(), QStringLiteral("10010"));
            // Has to exist before load() runs, as it is there to collect the messages logged
            // meanwhile.
            th::LogCapture log;
            QCOMPARE(th::await(e.load()), std::optional<QString>());
            QVERIFY(!e.selectedProduto());
            QVERIFY(log.contains("Erro ao carregar produto: Exception: Falha ao carregar produto"));
        }
    }

    void searchOffersAndChooses()
    {
        Window w;
        ProdutoSearchField *field = w.tab->searchField();
        QVERIFY(!w.tab->detail()->isVisible());
        th::typeText(field->edit(), "b");
        // Gives a request time to show up, so that the empty list below means one letter is too
        // short to search.
        QTest::qWait(50);
        QVERIFY(w.backend.server.requests(R + "/produto/search").isEmpty());
        // This letter is added to the first, making "bo", the shortest text for which this test
        // expects a search.
        th::typeText(field->edit(), "o");
        QVERIFY(th::waitUntil([&] { return field->isPopupVisible(); }));
        const RecordedRequest req = w.backend.server.requests(R + "/produto/search").first();
        QCOMPARE(req.query.queryItemValue("q"), QString("bo"));
        QCOMPARE(req.query.queryItemValue("limit"), QString("20"));
        QListView *list = field->popupList();
        QCOMPARE(list->model()->rowCount(), 3);
        QVERIFY(list->height() <= 250);
        QCOMPARE(list->model()->index(0, 0).data().toString(),
                 QString("10010 - Bojo Bolha Tam. P Preto"));
        QCOMPARE(list->model()->index(0, 0).data(ProdutoSearchModel::SecondLineRole).toString(),
                 QString("Estoque: 12.0"));
        // The second product has no stock value, and that is shown as "N/A" and not as zero.
        QCOMPARE(list->model()->index(1, 0).data(ProdutoSearchModel::SecondLineRole).toString(),
                 QString("Estoque: N/A"));

        // Down, Down, Up, Enter: the second product.
        th::pressKey(field->edit(), Qt::Key_Down);
        th::pressKey(field->edit(), Qt::Key_Down);
        th::pressKey(field->edit(), Qt::Key_Up);
        th::pressKey(field->edit(), Qt::Key_Return);
        QCOMPARE(field->edit()->text(), QString("20010 - Laminado Espuma/Tule Tam. P"));
        QVERIFY(!field->isPopupVisible());
        QVERIFY(th::waitUntil([&] { return w.tab->detail()->isVisible(); }));
        QVERIFY(hasTile(w.tab, "Atual: N/A"));
        QVERIFY(hasTile(w.tab, "Situação: Inativo"));
        // Matched by prefix, so the tile must be missing altogether: an "N/A" value would count as
        // found. The unit of measure below is checked the same way.
        QVERIFY(!hasTile(w.tab, "Descrição NF", true));
        QVERIFY(hasTile(w.tab, "Unidade de Medida", true) == false);
        QVERIFY(field->clearAction()->isVisible());

        // Typing again keeps the choice; the clear button drops it.
        th::typeText(field->edit(), "x");
        // Editing the text does not undo a choice, so the text in the field and the selected
        // product can differ for a while.
        QVERIFY(w.tab->editor()->selectedProduto());
        field->clearAction()->trigger();
        QVERIFY(field->edit()->text().isEmpty());
        QVERIFY(!w.tab->detail()->isVisible());
        QVERIFY(!w.tab->editor()->selectedProduto());
    }

    void firstSaveFromTheTab()
    {
        Window w;
        ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"codigo", "1"}});
        slow.delayMs = 300;
        // Can be replaced after the tab exists, because the POST is not sent until the save. The
        // 300 ms delay keeps the save running while the buttons are checked.
        w.backend.server.on("POST", R + "/complementos", slow);
        w.tab->editor()->choose(Produto::fromJson(produto(0)));
        // Type 1 is the first entry of the list, so the stored type appears as index 0, and the
        // index must not be mistaken for the code. Entry 1 below is "2 - Alça".
        QVERIFY(th::waitUntil(
            [&] { return w.tab->tipoDropdown() && w.tab->tipoDropdown()->currentIndex() == 0; }));
        DropdownWithCrud *d = w.tab->tipoDropdown();
        QCOMPARE(d->addButton()->toolTip(), QString("Adicionar novo Tipo de Subproduto"));
        QCOMPARE(d->combo()->itemText(1), QString("2 - Alça"));
        QVERIFY(hasTile(w.tab, "Atual: 12.0"));
        QVERIFY(hasTile(w.tab, "Descrição NF: BOJO MOLDADO BOLHA P PRETO"));
        QCOMPARE(w.tab->saveButton()->text(), QString("Salvar e Avançar"));

        th::click(w.tab->saveButton());
        // Checked straight after the click: the button turns busy before the answer arrives, and
        // that is what makes the second press harmless.
        QVERIFY(w.tab->saveButton()->isBusy());
        QVERIFY(!w.tab->cancelButton()->isEnabled());
        th::click(w.tab->saveButton()); // a second press while saving sends nothing more
        QVERIFY(th::waitForNotice(&w.window, "Produto vinculado! Avance para a próxima etapa."));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#4caf50"));
        // The product code reaches the owner of the tab through the callback, which is what lets
        // the screen move on.
        QCOMPARE(w.created, QString("10010"));
        QCOMPARE(w.backend.filter("POST").size(), 1);
    }

    void editModeLocksTheProductAndShowsNoUnknownType()
    {
        QJsonObject complemento = th::fixture("produto_modelo/complemento_com_pdf.json").toObject();
        complemento.insert("tipoSubproduto", 99);
        Window w(QStringLiteral("10010"), [&](FakeBackend &server) {
            server.on("GET", R + "/produto-completo/10010",
                      ScriptedResponse::json(
                          QJsonObject{{"produto", produto(0)}, {"complementos", complemento}}));
        });
        ProdutoDadosGeraisTab *tab = w.tab;
        QVERIFY(th::waitUntil(
            [&] { return tab->tipoDropdown() != nullptr && tab->editor()->selectedProduto(); }));
        QVERIFY(!tab->searchField()->edit()->isEnabled());
        // In edit mode the search field stays empty as well as disabled, and the product is taken
        // from the editor instead.
        QVERIFY(tab->searchField()->edit()->text().isEmpty());
        QVERIFY(!tab->searchField()->clearAction()->isVisible());
        // The dropdown cannot show type 99, as it is not in the list, so nothing is selected. An
        // index of -1 therefore does not mean that the record has no type.
        QCOMPARE(tab->tipoDropdown()->currentIndex(), -1);
        QCOMPARE(tab->saveButton()->text(), QString("Salvar"));
        th::click(tab->cancelButton());
        QCOMPARE(w.cancelled, 1);
    }

    // Qt Test calls this function first and then runs the test once for each row. The column names
    // must match the QFETCH names below. The rows fail either the first or the second read, by
    // server error or by 404, and each case has its own message.
    void anUnreadableModelOffersItsCodeAndARetry_data()
    {
        QTest::addColumn<int>("completoStatus");
        QTest::addColumn<int>("produtoStatus");
        QTest::addColumn<QString>("erro");
        QTest::newRow("modelo com falha")
            << 500 << 200
            << "Erro ao carregar dados do produto: Exception: Falha ao carregar produto completo";
        QTest::newRow("modelo não encontrado")
            << 404 << 200 << "Erro ao carregar dados do produto: produto não encontrado";
        QTest::newRow("produto com falha")
            << 200 << 500 << "Erro ao carregar produto: Exception: Falha ao carregar produto";
        QTest::newRow("produto não encontrado")
            << 200 << 404 << "Erro ao carregar produto: produto não encontrado";
    }
    void anUnreadableModelOffersItsCodeAndARetry()
    {
        QFETCH(int, completoStatus);
        QFETCH(int, produtoStatus);
        QFETCH(QString, erro);
        const QJsonObject completo{{"produto", produto(0)}};
        Window w(QStringLiteral("10010"), [&](FakeBackend &server) {
            // Each failing answer is used once, so the retry meets something else. The product
            // route then falls back to Backend's default, while the complete model has no default
            // and is scripted again before the retry.
            server.on("GET", R + "/produto-completo/10010",
                      ScriptedResponse::text(QJsonDocument(completo).toJson(), completoStatus,
                                             "application/json"),
                      1);
            server.on("GET", R + "/produto/10010",
                      ScriptedResponse::text(QJsonDocument(produto(0)).toJson(), produtoStatus,
                                             "application/json"),
                      1);
        });
        ProdutoDadosGeraisTab *tab = w.tab;
        QVERIFY(th::waitUntil([&] { return tab->loadFailure()->isVisible(); }));
        // With no product loaded, the code given at construction is all that identifies the model,
        // so it is shown beside the error.
        QVERIFY(hasTile(tab->loadFailure(), "Código: 10010"));
        QVERIFY(th::hasText(tab->loadFailure(), erro));
        QVERIFY(!tab->detail()->isVisible());

        // The server answers again: "Tentar novamente" shows the product.
        w.backend.server.on("GET", R + "/produto-completo/10010", ScriptedResponse::json(completo));
        th::click(tab->retryButton());
        QVERIFY(th::waitUntil([&] { return tab->detail()->isVisible(); }));
        QVERIFY(!tab->loadFailure()->isVisible());
        QVERIFY(hasTile(tab, "Descrição: Bojo Bolha Tam. P Preto"));
        // After a failed load and a retry the tab is still in edit mode. "Salvar e Avançar" would
        // mean it had turned into a new registration.
        QCOMPARE(tab->saveButton()->text(), QString("Salvar"));
    }

    void aProxyPageIsShownAsText()
    {
        // A reverse proxy answers the type list with its error page: the tab shows the page's
        // text as it came, not as headings.
        const QByteArray page = "<html><body><h1>502 Bad Gateway</h1><hr>nginx</body></html>";
        Window w;
        // Set after the tab exists but before a product is chosen, so the test relies on the type
        // list not being read until then.
        w.backend.server.on("GET", R + "/tipo-subproduto",
                            ScriptedResponse::text(page, 502, "text/html"));
        w.tab->editor()->choose(Produto::fromJson(produto(1)));
        QLabel *erro = nullptr;
        QVERIFY(th::waitUntil([&] {
            erro = w.tab->findChild<QLabel *>(QStringLiteral("TiposErro"));
            return erro != nullptr;
        }));
        // The tags must appear literally in the displayed text. If the label treated the message
        // as rich text, they would be interpreted and vanish from it.
        QCOMPARE(th::displayedText(erro),
                 QString("Erro ao carregar: Exception: Falha ao carregar tipos de subproduto. "
                         "Status: 502, Body: ") +
                     QString::fromUtf8(page));
    }

    void typeListFailureStillSaves()
    {
        Window w;
        w.backend.server.on("GET", R + "/tipo-subproduto", ScriptedResponse::text("x", 500));
        w.tab->editor()->choose(Produto::fromJson(produto(1)));
        QVERIFY(th::waitUntil([&] {
            return th::hasTextContaining(
                w.tab,
                "Erro ao carregar: Exception: Falha ao carregar tipos de subproduto. Status: 500");
        }));
        // Without a list there is no dropdown at all, so code that uses tipoDropdown() has to
        // allow for null here as well as while loading.
        QVERIFY(!w.tab->tipoDropdown());
        th::click(w.tab->saveButton());
        // Part of the message is enough for this wait: the full notice goes on with "Avance para a
        // próxima etapa."
        QVERIFY(th::waitForNotice(&w.window, "Produto vinculado!"));
    }
};

// Supplies main() with the application object that widgets need before they can be created, then
// runs the private slots as tests.
QTEST_MAIN(ProdutoDadosGeraisTabTest)
#include "produto_dados_gerais_tab.moc"
