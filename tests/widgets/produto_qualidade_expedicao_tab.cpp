/*
 * Tests the quality and shipping data of a product at two levels. The window tests open the tab
 * against a scripted backend, press its buttons and check tiles, notices and the exact bodies
 * posted. The data-driven tests skip the widgets and work on the editors directly, with rows
 * supplied by the function of the same name ending in _data. In the window tests, loading and
 * saving are asynchronous, so they wait for a state, a notice or a request count before going on.
 * A successful save is expected to post once and then read the record again.
 */
#include "presentation/screens/produto/tabs/produto_qualidade_expedicao_tab.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/expedicao_crud_dialog.h"
#include "presentation/widgets/dialogs/expedicao_editor.h"
#include "presentation/widgets/dialogs/molde_editor.h"
#include "presentation/widgets/dialogs/qualidade_crud_dialog.h"
#include "presentation/widgets/dialogs/qualidade_editor.h"
#include "presentation/widgets/dialogs/tempo_producao_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace produtomodelo;

// The quality and shipping tab: its cards and empty and error states, the quality body (no key,
// null when empty, one request for a double click), the shipping field rules, what an edit
// sends (the stored company kept, decimals as numbers, the net weight as text), and refusals.
class ProdutoQualidadeExpedicaoTabTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");
    // These paths are used for reading only; saves go to the paths behind posts(), so the two
    // counts do not mix.
    static inline const QString Qualidade = QStringLiteral("/api/produto-modelo/qualidade/10010");
    static inline const QString Expedicao = QStringLiteral("/api/produto-modelo/expedicao/10010");

    // record names a section of records.json and i a sample in it. An unknown name or an index out
    // of range gives an empty object, not an error.
    static QJsonObject sample(const char *record, int i)
    {
        return th::fixture("produto_modelo/records.json")
            .toObject()
            .value(record)
            .toObject()
            .value("samples")
            .toArray()
            .at(i)
            .toObject();
    }
    // Stored shipping data of 10010 with a whole height.
    static QJsonObject expedicaoGuardada()
    {
        QJsonObject e = sample("ProdExpedicao", 0);
        // A JSON integer on purpose of the display rule: 10 has to appear as "10.0" both on the
        // tile and in the form.
        e["altura"] = 10;
        // The net weight is text, so its decimal comma must come through the tile, the form and
        // the posted body unchanged.
        e["pesoLiquido"] = "4,8";
        // A stored null shows as "N/A" on the tile, as an empty field in the form, and goes back
        // as null.
        e["tamCx"] = QJsonValue::Null;
        return e;
    }

    // The order of the members is also the order of lifetimes: the server is created first and
    // destroyed last, and the window deletes the tab before the environment goes.
    struct Window {
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<ProdutoQualidadeExpedicaoTab> tab;

        explicit Window(const std::function<void(FakeBackend &)> &setup = {})
        {
            server.on("GET", Qualidade, ScriptedResponse::json(sample("ProdQualidade", 0)));
            server.on("GET", Expedicao, ScriptedResponse::json(expedicaoGuardada()));
            server.on("POST", R + "/qualidade",
                      ScriptedResponse::json(QJsonObject{{"codigo", "1"}}));
            server.on("POST", R + "/expedicao",
                      ScriptedResponse::json(QJsonObject{{"codigo", "1"}}));
            // Runs before the tab is created, so replaced replies already apply to its first load.
            // The defaults describe a product with both records stored and saves that succeed.
            if (setup) {
                setup(server);
            }
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(1000, 760);
            tab = new ProdutoQualidadeExpedicaoTab(env->container(), "10010", &window);
            tab->resize(window.size());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // True as soon as both halves have an outcome, including empty and error. They load
        // separately, so one state alone says nothing about the other.
        bool loaded() const
        {
            return tab->qualidadeState() != "loading" && tab->expedicaoState() != "loading";
        }
        // Waits for a dialog of type D anywhere below the window and returns the first match, or
        // null if none appears in time. Do not call it while an earlier dialog of the same type is
        // still a child of the window, as that one could be returned.
        template<typename D> D *dialog()
        {
            th::waitUntil([&] { return window.findChild<D *>() != nullptr; });
            return window.findChild<D *>();
        }
        // Takes the last part of a save path: "qualidade" selects what was sent to
        // /api/produto-modelo/qualidade.
        QList<RecordedRequest> posts(const QString &what) const
        {
            return server.requests(R + "/" + what);
        }
    };

private Q_SLOTS:
    void cards()
    {
        Window w;
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        QCOMPARE(w.tab->qualidadeState(), QString("card"));
        QCOMPARE(w.tab->expedicaoState(), QString("card"));
        for (const char *t :
             {"Controle de Qualidade", "Controle", "Dados de Expedição", "Embalagem e Dimensões"}) {
            QVERIFY2(th::hasText(w.tab, t), t);
        }
        // Looks a tile up by its accessible name, which holds title and value in one string.
        // isVisibleTo() leaves out labels that are hidden inside the window.
        const auto tile = [&](const QString &text) {
            for (QLabel *l : w.tab->findChildren<QLabel *>()) {
                if (l->accessibleName() == text && l->isVisibleTo(&w.window)) {
                    return true;
                }
            }
            return false;
        };
        QVERIFY(tile("Cota Controlada: Altura 118 ±2 mm"));
        QVERIFY(tile("Peças/Caixa: 200"));
        QVERIFY(tile("Tamanho Caixa: N/A"));
        QVERIFY(tile("Altura: 10.0"));
        QVERIFY(tile("Largura: 96.0"));
        // Decimals are kept as stored: 3.25 is not cut to one place, while the whole numbers above
        // gain ".0".
        QVERIFY(tile("Espessura: 3.25"));
        QVERIFY(tile("Peso Líquido: 4,8"));
    }

    void emptyAndErrorStates()
    {
        Window vazio([](FakeBackend &s) {
            s.on("GET", Qualidade, ScriptedResponse::text("{}", 404));
            // An empty object counts as "not configured", just like the 404 for quality.
            s.on("GET", Expedicao, ScriptedResponse::json(QJsonObject{}));
        });
        QVERIFY(th::waitUntil([&] { return vazio.loaded(); }));
        QVERIFY(th::hasText(vazio.tab, "Qualidade não configurada"));
        QCOMPARE(vazio.tab->qualidadeButton()->text(), QString("Configurar Qualidade"));
        QVERIFY(th::hasText(vazio.tab, "Expedição não configurada"));
        QCOMPARE(vazio.tab->expedicaoButton()->text(), QString("Configurar Expedição"));

        Window erro([](FakeBackend &s) {
            s.on("GET", Qualidade, ScriptedResponse::text("x", 500));
            s.on("GET", Expedicao, ScriptedResponse::text("x", 500));
        });
        QVERIFY(th::waitUntil([&] { return erro.loaded(); }));
        QCOMPARE(erro.tab->qualidadeState(), QString("error"));
        QVERIFY(th::hasTextContaining(erro.tab, "Erro: Exception: Falha ao carregar qualidade"));
        QVERIFY(th::hasTextContaining(erro.tab, "Erro: Exception: Falha ao carregar expedi"));
    }

    void qualityBody()
    {
        Window w([](FakeBackend &s) {
            ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"codigo", "1"}});
            // Keeps the first save running while the test tries to start a second and a third.
            slow.delayMs = 300;
            s.on("POST", R + "/qualidade", slow);
        });
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        const qsizetype leituras = w.server.requests(Qualidade).size();
        th::click(w.tab->qualidadeButton());
        auto *d = w.dialog<QualidadeCrudDialog>();
        // The title says "Editar" because the default reply holds a stored record; after a 404 the
        // same button opens "Cadastrar".
        QCOMPARE(d->host()->titleLabel()->text(), QString("Editar Qualidade"));
        QCOMPARE(d->cotaField()->text(), QString("Altura 118 ±2 mm"));
        d->cotaField()->edit()->clear();
        th::click(d->saveButton());
        // The save must be marked busy right after the click, before any reply has arrived.
        QVERIFY(d->saveButton()->isBusy());
        th::click(d->saveButton());
        // Goes around the button, so the handler itself must drop the call while a save is
        // running. Together with the click above, that makes three attempts and one request.
        d->_handleSave();
        QVERIFY(th::waitForNotice(&w.window, "Qualidade salva com sucesso!"));
        QCOMPARE(th::currentNotice(&w.window)->color, pform::kNoticeDefault);
        QCOMPARE(w.posts("qualidade").size(), 1);
        // Compared as raw text, which also fixes the order of the members. A comparison of
        // QJsonObject values would miss that, since they keep their keys sorted. The cleared field
        // goes out as null, not as an empty string.
        QCOMPARE(QString::fromUtf8(w.posts("qualidade").first().body),
                 QString(R"({"idProduto":"10010","idEmpresa":null,"cotaControlada":null})"));
        QVERIFY(th::waitUntil([&] { return w.server.requests(Qualidade).size() == leituras + 1; }));
    }

    void freeTextIsSentAsTyped_data()
    {
        // The free-text members of the product's records (mould temperatures, time, controlled
        // dimensions, net weight): absent when empty, otherwise as typed, blanks included.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        // Five fields with three inputs each give fifteen rows.
        for (const char *field :
             {"tempInferior", "tempSuperior", "tempo", "cotaControlada", "pesoLiquido"}) {
            QTest::addRow("%s vazio", field) << field << "";
            QTest::addRow("%s em branco", field) << field << "   ";
            QTest::addRow("%s com espaços", field) << field << " 4,8 ";
        }
    }
    // Sends each row through the editor that owns the field. For the mould and shipping fields the
    // built record is enough; time and quality are really saved, and the body is read back from
    // the server.
    void freeTextIsSentAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        FakeBackend server;
        server.on("POST", R + "/tempo-producao",
                  ScriptedResponse::json(QJsonObject{{"codigo", "9"}}, 201));
        server.on("POST", R + "/qualidade", ScriptedResponse::json(QJsonObject{{"codigo", "9"}}));
        server.on("GET", R + "/maquinas",
                  ScriptedResponse::json(th::fixture("produto_modelo/maquinas.json")));
        TestEnv env(server.baseUrl());
        QJsonObject sent;
        // "tempo" also begins with "temp", so it has to be excluded here, or its rows would land
        // in the mould editor.
        if (field.startsWith("temp") && field != "tempo") {
            MoldeEditor e(env.container(), "10010", std::nullopt);
            (field == "tempInferior" ? e.tempInferior : e.tempSuperior) = typed;
            sent = e.record().toJson().toQJson();
        } else if (field == "pesoLiquido") {
            ExpedicaoEditor e(env.container(), "10010", std::nullopt);
            e.pesoLiquido = typed;
            sent = e.record().toJson().toQJson();
        } else if (field == "tempo") {
            TempoProducaoEditor e(env.container(), "10010");
            QVERIFY(th::waitUntil([&] { return e.canSave(); })); // the machines are there
            e.maquina = 201;
            e.tempo = typed;
            (void)th::await(e.save());
            // The result of the save is ignored, so this count is what proves that a request went
            // out. It also guards last(), which must not be called on an empty list.
            QCOMPARE(server.requests(R + "/tempo-producao").size(), 1);
            sent = server.requests(R + "/tempo-producao").last().json();
        } else {
            QualidadeEditor e(env.container(), "10010", std::nullopt);
            e.cotaControlada = typed;
            (void)th::await(e.save());
            QCOMPARE(server.requests(R + "/qualidade").size(), 1);
            sent = server.requests(R + "/qualidade").last().json();
        }
        // The key has to be present even for empty input: "" goes out as an explicit null, while "
        // " goes out as three blanks and " 4,8 " keeps its outer spaces.
        QVERIFY(sent.contains(field));
        if (typed.isEmpty()) {
            QVERIFY(sent.value(field).isNull());
        } else {
            QCOMPARE(sent.value(field).toString(), typed);
        }
    }

    void refusedSavesKeepTheDialog()
    {
        Window w([](FakeBackend &s) {
            // Without a stored record the quality dialog opens for a new one. Shipping keeps its
            // default reply and is edited.
            s.on("GET", Qualidade, ScriptedResponse::text("{}", 404));
            s.on("POST", R + "/qualidade", ScriptedResponse::text("x", 500));
            s.on("POST", R + "/expedicao", ScriptedResponse::text("x", 400));
        });
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        th::click(w.tab->qualidadeButton());
        auto *q = w.dialog<QualidadeCrudDialog>();
        QCOMPARE(q->host()->titleLabel()->text(), QString("Cadastrar Qualidade"));
        th::typeText(q->cotaField()->edit(), "Largura 40 ±1 mm");
        th::click(q->saveButton());
        QVERIFY(
            th::waitForNotice(&w.window, "Erro ao salvar: Exception: Falha ao salvar qualidade"));
        // Failed saves are shown in this red, while successful ones use kNoticeDefault.
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#f44336"));
        // After a refusal the dialog must stay open with the typed text and an enabled button, so
        // the user can try again without retyping.
        QVERIFY(q->isVisible());
        QCOMPARE(q->cotaField()->text(), QString("Largura 40 ±1 mm"));
        QVERIFY(q->saveButton()->isEnabled());
        // The failed save left the dialog open, so it is closed by hand, and the pause lets it go
        // before the next button is clicked.
        q->host()->done();
        QTest::qWait(300);

        th::click(w.tab->expedicaoButton());
        auto *e = w.dialog<ExpedicaoCrudDialog>();
        // The form is untouched and holds valid stored values, so validation lets it pass and it
        // is the server's 400 that refuses it.
        th::click(e->saveButton());
        QVERIFY(
            th::waitForNotice(&w.window, "Erro ao salvar: Exception: Falha ao salvar expedição"));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#f44336"));
        QVERIFY(e->isVisible());
    }

    // The numeric fields take a point but no comma. Exponents are refused too, although "1e2"
    // would be a number to many parsers. Pieces must be whole, blanks count as empty and empty is
    // allowed, and the net weight is not checked as a number.
    void shippingValidation_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("altura com vírgula") << "altura"
                                            << "10,5" << false;
        QTest::newRow("altura com ponto") << "altura"
                                          << "10.5" << true;
        QTest::newRow("largura com letras") << "largura"
                                            << "dez" << false;
        QTest::newRow("espessura com expoente") << "espessura"
                                                << "1e2" << false;
        QTest::newRow("peças com letras") << "qtdPcCx"
                                          << "duzentas" << false;
        QTest::newRow("peças decimal") << "qtdPcCx"
                                       << "2.5" << false;
        QTest::newRow("caixa com letras") << "tamCx"
                                          << "G" << false;
        QTest::newRow("caixa vazia") << "tamCx"
                                     << "  " << true;
        QTest::newRow("peso com vírgula é texto") << "pesoLiquido"
                                                  << "4,8" << true;
    }

    void shippingValidation()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        // No backend is started: validate() is called directly on the editor, and the address only
        // serves to build the environment.
        TestEnv env(QStringLiteral("http://127.0.0.1:9"));
        ExpedicaoEditor e(env.container(), "10010", std::nullopt);
        // Pointers to members let one test body fill whichever field the row names. A name missing
        // here would yield a null pointer to member, so a row for a new field needs an entry
        // first.
        const QHash<QString, QString ExpedicaoEditor::*> campos{
            {"qtdPcCx", &ExpedicaoEditor::qtdPcCx},
            {"tamCx", &ExpedicaoEditor::tamCx},
            {"altura", &ExpedicaoEditor::altura},
            {"largura", &ExpedicaoEditor::largura},
            {"espessura", &ExpedicaoEditor::espessura},
            {"pesoLiquido", &ExpedicaoEditor::pesoLiquido}};
        e.*campos.value(field) = typed;
        const auto errors = e.validate();
        // The other fields stay empty, and empty is valid, so the overall result depends on the
        // one field under test.
        QCOMPARE(errors.ok(), valid);
        if (!valid) {
            // Picks the error slot of the field under test, with tamCx as the last case.
            // pesoLiquido has no branch because its only row is valid; an invalid row for another
            // field needs one.
            const std::optional<QString> *erro = field == "altura"      ? &errors.altura
                                                 : field == "largura"   ? &errors.largura
                                                 : field == "espessura" ? &errors.espessura
                                                 : field == "qtdPcCx"   ? &errors.qtdPcCx
                                                                        : &errors.tamCx;
            // value_or() turns a missing error into an empty string, so the comparison fails with
            // a readable message.
            QCOMPARE(erro->value_or(QString()), QString("Digite um número válido"));
        }
    }

    // Follows one record all the way round: stored values into the form, a refused entry, a
    // corrected one, the posted body and the reload.
    void shippingEditSendsTheStoredRecordWithTheForm()
    {
        Window w;
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        const qsizetype leituras = w.server.requests(Expedicao).size();
        th::click(w.tab->expedicaoButton());
        auto *d = w.dialog<ExpedicaoCrudDialog>();
        QCOMPARE(d->host()->titleLabel()->text(), QString("Editar Expedição"));
        // The form follows the types: measurements show a decimal, the piece count shows none,
        // null becomes an empty field and the weight keeps its text.
        QCOMPARE(d->alturaField()->text(), QString("10.0"));
        QCOMPARE(d->larguraField()->text(), QString("96.0"));
        QCOMPARE(d->qtdPcCxField()->text(), QString("200"));
        QCOMPARE(d->tamCxField()->text(), QString());
        QCOMPARE(d->pesoLiquidoField()->text(), QString("4,8"));

        // "10,5" is refused, not sent as null.
        d->alturaField()->edit()->clear();
        th::typeText(d->alturaField()->edit(), "10,5");
        th::click(d->saveButton());
        QCOMPARE(d->alturaField()->error().value_or(QString()), QString("Digite um número válido"));
        // Leaves time for a request that should not have been sent; validation must stop the save
        // before the network.
        QTest::qWait(50);
        QVERIFY(w.posts("expedicao").isEmpty());

        d->alturaField()->edit()->clear();
        th::typeText(d->alturaField()->edit(), "10.5");
        // Correcting the text clears the error at once, without another press of save.
        QVERIFY(!d->alturaField()->error());
        // Removes a stored value: the thickness 3.25 has to go out as null, not survive from the
        // old record.
        d->espessuraField()->edit()->clear();
        th::click(d->saveButton());
        QVERIFY(th::waitForNotice(&w.window, "Expedição salva com sucesso!"));
        // codigo and idEmpresa come from the stored record, the rest reflects the form. "10.5"
        // becomes the number 10.5, the untouched "96.0" is written as 96, and both empty fields
        // become null.
        QCOMPARE(QString::fromUtf8(w.posts("expedicao").first().body),
                 QString(R"({"codigo":"1","idEmpresa":"01","qtdPcCx":200,"tamCx":null,)"
                         R"("altura":10.5,"largura":96,"espessura":null,"pesoLiquido":"4,8",)"
                         R"("idProduto":"10010"})"));
        QVERIFY(th::waitUntil([&] { return w.server.requests(Expedicao).size() == leituras + 1; }));
    }

    void newShippingStartsEmpty()
    {
        // The 404 means there is no stored record, so the form starts blank and there is nothing
        // to carry over into the body.
        Window w([](FakeBackend &s) { s.on("GET", Expedicao, ScriptedResponse::text("{}", 404)); });
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        th::click(w.tab->expedicaoButton());
        auto *d = w.dialog<ExpedicaoCrudDialog>();
        QCOMPARE(d->host()->titleLabel()->text(), QString("Cadastrar Expedição"));
        th::typeText(d->qtdPcCxField()->edit(), "300");
        th::typeText(d->pesoLiquidoField()->edit(), "4,8");
        th::click(d->saveButton());
        QVERIFY(th::waitForNotice(&w.window, "Expedição salva com sucesso!"));
        // With no stored record, codigo is an empty string and idEmpresa null; the quality body
        // leaves codigo out altogether. Measurements left blank are null, not 0.
        QCOMPARE(QString::fromUtf8(w.posts("expedicao").first().body),
                 QString(R"({"codigo":"","idEmpresa":null,"qtdPcCx":300,"tamCx":null,)"
                         R"("altura":null,"largura":null,"espessura":null,"pesoLiquido":"4,8",)"
                         R"("idProduto":"10010"})"));
    }
};

// This macro defines main(), so the test has to be built as a program of its own.
QTEST_MAIN(ProdutoQualidadeExpedicaoTabTest)
#include "produto_qualidade_expedicao_tab.moc"
