/*
 * Drives the technical inspection page through its real widgets while a scripted backend answers
 * its GraphQL and PDF requests. Each test builds its own Pagina, which registers default answers,
 * shows a window and leaves the opening of the page to the test, so answers can be replaced in
 * between. Loading the product brings up the form; the tests then type, click, and check either
 * the texts on screen or the requests the backend recorded. Since loading and sending are
 * asynchronous, outcomes are polled with waitUntil, while checks that nothing was sent use a short
 * fixed wait where there is no event to poll for.
 */
#include "core/providers/inspecao_providers.h"
#include "core/widgets/notices.h"
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "presentation/widgets/web_pdf_viewer.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

// The inspection page: what it sends for what was typed, its validation, the registration's
// outcome, the product states and the drawing column.
class InspecaoTecnicaTest : public QObject {
    Q_OBJECT

    static QJsonObject produto()
    {
        // Expected values come from these members: altura feeds measurement field 0, largura field
        // 1, and the null espessura leaves field 2 without one.
        return QJsonObject{{"codigo", 10011}, {"produto", "Bojo Bolha M Nude"}, {"prodImagem", "desenho_10011.pdf"},
                           {"altura", 10},    {"largura", 12.5},             {"espessura", QJsonValue()}};
    }
    static QJsonObject inspecaoGravada()
    {
        return QJsonObject{{"inspecao", QJsonObject{{"idApInsp", 91}, {"codOp", 26001}, {"codDepto", 30},
                                                    {"qtInspecionada", 5}, {"status", "A"}}},
                           {"cotas", QJsonArray{}}};
    }

    // Members are destroyed in reverse order: the window goes before the environment whose
    // container the page was given, and the server goes last. Keep server declared first, because
    // env is built from its address.
    struct Pagina {
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        // Turns null when the page is deleted, which is how the tests see that it has closed.
        QPointer<InspecaoTecnicaView> page;

        explicit Pagina(const QJsonValue &prod = produto())
        {
            // The answers are in place before abrir(), so the first product request already finds
            // one. A test overrides a default by registering the same operation again after
            // construction.
            server.graphqlData("buscarProdutoPorOP", prod);
            server.graphqlData("registrarInspecaoTecnica", inspecaoGravada());
            server.graphqlData("buscarInspecoesPorOP", QJsonArray{});
            env = std::make_unique<TestEnv>(server.baseUrl(), true);
            window.resize(1280, 900);
            // The window must really be on screen, since isVisible() on a child is false as long
            // as an ancestor is hidden.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Opens the page without waiting for the product; used directly by tests where the form is
        // not expected to appear. The order, department and operator given here come back in the
        // registration input that inputFromTheForm checks.
        void abrir()
        {
            page = InspecaoTecnicaView::open(&window, env->container(),
                                             {.codOp = 26001, .codDepto = 30, .nomeOperador = "Maria Aparecida Souza"});
        }
        void abrirComFormulario()
        {
            abrir();
            // The quantity field does not exist until the product has loaded, so touching the form
            // before this wait would dereference null.
            QVERIFY(th::waitUntil([&] { return page->quantidadeField() != nullptr; }));
        }
        QJsonObject enviado() const
        {
            // last() needs a non-empty list: wait until the registration has reached the server
            // before calling this.
            return server.graphqlRequests("registrarInspecaoTecnica").last().variables().value("input").toObject();
        }
    };

private Q_SLOTS:
    void inputFromTheForm_data()
    {
        QTest::addColumn<QString>("qt");
        QTest::addColumn<QStringList>("medidas");
        QTest::addColumn<QList<int>>("veredictos"); // combo index per measurement, -1 none
        QTest::addColumn<QString>("obs");
        // An empty erro means the form is valid and a request is expected; otherwise it is the
        // exact text under the quantity field, and nothing may be sent.
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QJsonObject>("esperado"); // the members besides the fixed ones

        QTest::newRow("empty quantity") << "" << QStringList{"", "", ""} << QList<int>{-1, -1, -1} << "" << "Campo obrigatório"
                                        << QJsonObject{};
        QTest::newRow("letters") << "abc" << QStringList{"", "", ""} << QList<int>{-1, -1, -1} << "" << "Valor inválido"
                                 << QJsonObject{};
        // Only the quantity is mandatory, and its sign is not checked: -3 is sent as typed, and
        // the blank measurements, verdicts and observations leave no members behind.
        QTest::newRow("negative quantity, nothing else")
            << "-3" << QStringList{"", "", ""} << QList<int>{-1, -1, -1} << "" << ""
            << QJsonObject{{"qtInspecionada", -3}};
        // A measurement that does not parse is dropped without an error: "12.5" is sent as 12.5,
        // while "12,5" and "abc" leave largura and espessura out of the input.
        QTest::newRow("point and comma")
            << "5" << QStringList{"12.5", "12,5", "abc"} << QList<int>{-1, -1, -1} << "" << ""
            << QJsonObject{{"qtInspecionada", 5}, {"comprimento", 12.5}};
        // Index 0 is sent as "C", index 1 as "N", and -1 leaves the verdict out. A verdict does
        // not need a measurement: largura is blank but larguraOperador is still sent. Spaces
        // around " 3.25 " are ignored, whereas observations made of spaces are sent untouched.
        QTest::newRow("verdicts and blank observations")
            << "0" << QStringList{"10", "", " 3.25 "} << QList<int>{0, 1, -1} << "   " << ""
            << QJsonObject{{"qtInspecionada", 0}, {"comprimento", 10}, {"espessura", 3.25},
                           {"comprimentoOperador", "C"}, {"larguraOperador", "N"}, {"obsInsp", "   "}};
    }

    void inputFromTheForm()
    {
        QFETCH(QString, qt);
        QFETCH(QStringList, medidas);
        QFETCH(QList<int>, veredictos);
        QFETCH(QString, obs);
        QFETCH(QString, erro);
        QFETCH(QJsonObject, esperado);
        Pagina p;
        p.abrirComFormulario();
        p.page->quantidadeField()->setText(qt);
        // Fields and combos share one index: 0 is comprimento, 1 largura and 2 espessura in the
        // input sent.
        for (int i = 0; i < 3; ++i) {
            p.page->medidaField(i)->setText(medidas.at(i));
            p.page->statusCombo(i)->setCurrentIndex(veredictos.at(i));
        }
        p.page->observacoesField()->setText(obs);
        th::click(th::findButton(p.page, "Registrar Inspeção"));
        // Read straight after the click, so validation has to finish within the click itself. A
        // field without an error counts as the empty string, matching the valid rows.
        QCOMPARE(p.page->quantidadeField()->error().value_or(QString()), erro);
        if (!erro.isEmpty()) {
            // An absent request cannot be polled for; the pause gives one sent by mistake time to
            // arrive.
            QTest::qWait(50);
            QVERIFY(p.server.graphqlRequests("registrarInspecaoTecnica").isEmpty());
            return;
        }
        QVERIFY(th::waitUntil([&] { return !p.server.graphqlRequests("registrarInspecaoTecnica").isEmpty(); }));
        QJsonObject sent = p.enviado();
        QCOMPARE(sent.value("codOp").toInt(), 26001);
        QCOMPARE(sent.value("codDepto").toInt(), 30);
        QCOMPARE(sent.value("origem").toString(), QString("T"));
        QCOMPARE(sent.value("usrGravacao").toString(), QString("SISTEMA"));
        QCOMPARE(sent.value("usrNomeGravacao").toString(), QString("Maria Aparecida Souza"));
        QCOMPARE(sent.value("cotas").toArray(), QJsonArray{});
        // With the fixed members removed, the whole remainder is compared, so an extra member
        // fails the test too, for example a null sent for a blank measurement.
        for (const char *fixed : {"codOp", "codDepto", "origem", "usrGravacao", "usrNomeGravacao", "cotas"}) {
            sent.remove(QString::fromLatin1(fixed));
        }
        QCOMPARE(sent, esperado);
    }

    // A successful registration shows the green notice, closes the page and makes the order's
    // inspection list load again.
    void registeredClosesThePage()
    {
        Pagina p;
        p.abrirComFormulario();
        const qsizetype antes = p.server.graphqlRequests("buscarInspecoesPorOP").size();
        // Watching the list makes it load once, and the handle is held to the end of the test so
        // there is still a watcher when the registration invalidates it.
        auto watch = p.env->container().get<InspecaoProviders>().inspecoesPorOPProvider(26001).watch(&p.window, [] {});
        // This first load must be counted before registering; otherwise it could be mistaken for
        // the reload expected at antes + 2.
        QVERIFY(th::waitUntil([&] { return p.server.graphqlRequests("buscarInspecoesPorOP").size() == antes + 1; }));
        p.page->quantidadeField()->setText("4");
        th::click(th::findButton(p.page, "Registrar Inspeção"));
        QVERIFY(th::waitForNotice(&p.window, "Inspeção técnica registrada com sucesso!"));
        QCOMPARE(th::currentNotice(&p.window)->color.name(), QString("#4caf50"));
        // The null test comes first because the page may already be deleted by the time this is
        // polled.
        QVERIFY(th::waitUntil([&] { return p.page.isNull() || !p.page->isVisible(); }));
        QVERIFY(th::waitUntil([&] { return p.server.graphqlRequests("buscarInspecoesPorOP").size() == antes + 2; }));
    }

    void failureKeepsThePageAndTheEntries()
    {
        Pagina p;
        // Replaces the success answer set by the constructor with a GraphQL error, so the request
        // completes but the registration fails.
        p.server.onGraphQL("registrarInspecaoTecnica",
                           ScriptedResponse::graphqlErrors({QJsonObject{{"message", "OP finalizada"}}}));
        p.abrirComFormulario();
        p.page->quantidadeField()->setText("4");
        p.page->medidaField(0)->setText("9.9");
        th::click(th::findButton(p.page, "Registrar Inspeção"));
        QVERIFY(th::waitForNotice(&p.window, "Erro ao registrar inspeção: "));
        const Notice n = *th::currentNotice(&p.window);
        QVERIFY(n.text.contains("OP finalizada"));
        QCOMPARE(n.color.name(), QString("#f44336"));
        // The pointer is tested before use; a page that closed on failure would then fail the
        // check instead of crashing the test.
        QVERIFY(p.page && p.page->isVisible());
        QCOMPARE(p.page->medidaField(0)->text(), QString("9.9"));
    }

    void expectedValues()
    {
        Pagina p;
        p.abrirComFormulario();
        // A whole number keeps one decimal, so 10 reads "10.0"; 12.5 stays as it is, and the null
        // thickness hides its label.
        QCOMPARE(p.page->medidaField(0)->suffixLabel()->text(), QString("Esperado: 10.0"));
        QCOMPARE(p.page->medidaField(1)->suffixLabel()->text(), QString("Esperado: 12.5"));
        QVERIFY(!p.page->medidaField(2)->suffixLabel()->isVisible());
        QVERIFY(th::hasText(&p.window, "OP 26001 - Bojo Bolha M Nude"));
        QCOMPARE(InspecaoTecnicaView::formatarEsperado(0.1), QString("0.1"));
        // Seven digits go beyond the six significant ones that QString::number gives a double by
        // default, which would yield 1.23457e+06.
        QCOMPARE(InspecaoTecnicaView::formatarEsperado(1234567), QString("1234567.0"));
    }

    // Large and small expected values read as plain decimals, never with an exponent.
    void expectedValuesInFixedPoint()
    {
        QJsonObject prod = produto();
        prod.insert("altura", 100000);
        // The result needs seven decimals, so a fixed small precision would show it as zero.
        prod.insert("largura", 1e-7);
        Pagina p(prod);
        p.abrirComFormulario();
        QCOMPARE(p.page->medidaField(0)->suffixLabel()->text(), QString("Esperado: 100000.0"));
        QCOMPARE(p.page->medidaField(1)->suffixLabel()->text(), QString("Esperado: 0.0000001"));
    }

    // A refresh of the product keeps what was typed, shows the current expected values, and
    // downloads the drawing again only when its file is another one.
    void productRefreshKeepsTheFormCurrent()
    {
        Pagina p;
        p.server.on("GET", "/api/pdfs/desenho_10011.pdf",
                    ScriptedResponse::text("%PDF-1.4 x", 200, "application/pdf"));
        p.server.on("GET", "/api/pdfs/desenho_10011_rev2.pdf",
                    ScriptedResponse::text("%PDF-1.4 y", 200, "application/pdf"));
        p.abrirComFormulario();
        th::click(th::findButton(p.page, "Ver Desenho Técnico"));
        // Counts the requests for one drawing, so a repeated download of the old file can be told
        // from the first one of the new file.
        const auto downloads = [&p](const QString &nome) {
            return p.server.requests("/api/pdfs/" + nome).size();
        };
        QVERIFY(th::waitUntil([&] { return downloads("desenho_10011.pdf") == 1; }));
        p.page->quantidadeField()->setText("4");
        auto &fonte = p.env->container().get<InspecaoProviders>().produtoPorOPProvider(26001);

        QJsonObject outro = produto();
        outro.insert("altura", 11);
        p.server.graphqlData("buscarProdutoPorOP", outro);
        const qsizetype antes = p.server.graphqlRequests("buscarProdutoPorOP").size();
        fonte.invalidate();
        // Both conditions are needed: the request count shows that the refresh has started, and
        // isRefreshing() that its answer has been taken in. Either one alone could hold while the
        // old values are still displayed.
        QVERIFY(th::waitUntil([&] {
            return p.server.graphqlRequests("buscarProdutoPorOP").size() > antes &&
                   !fonte.peek().isRefreshing();
        }));
        QCOMPARE(p.page->medidaField(0)->suffixLabel()->text(), QString("Esperado: 11.0"));
        QCOMPARE(p.page->quantidadeField()->text(), QString("4"));
        // Leaves time for an unwanted second download to show up before the count is checked.
        QTest::qWait(100);
        QCOMPARE(downloads("desenho_10011.pdf"), 1);

        // Now only the file name differs from the previous answer, so the new download can be put
        // down to that change.
        outro.insert("prodImagem", "desenho_10011_rev2.pdf");
        p.server.graphqlData("buscarProdutoPorOP", outro);
        fonte.invalidate();
        QVERIFY(th::waitUntil([&] { return downloads("desenho_10011_rev2.pdf") == 1; }));
        QVERIFY(th::hasText(p.page, "Desenho Técnico: desenho_10011_rev2.pdf"));
        QCOMPARE(p.page->quantidadeField()->text(), QString("4"));
    }

    void productStates()
    {
        {
            // A null product is a valid answer meaning none was found, unlike the error below; in
            // this state the register button is not offered.
            Pagina p(QJsonValue::Null);
            p.abrir();
            QVERIFY(th::waitUntil([&] { return th::hasText(&p.window, "Produto não encontrado para esta OP"); }));
            QVERIFY(!th::hasText(&p.window, "Registrar Inspeção"));
        }
        {
            Pagina p;
            p.server.onGraphQL("buscarProdutoPorOP", ScriptedResponse::graphqlErrors({QJsonObject{{"message", "x"}}}));
            p.abrir();
            QVERIFY(th::waitUntil([&] { return th::hasTextContaining(&p.window, "Erro ao carregar produto: "); }));
        }
    }

    void drawingWithoutFile()
    {
        // The member is removed, not emptied: a missing name gives the message below, while an
        // empty string still creates a viewer, as drawingColumn shows.
        QJsonObject semDesenho = produto();
        semDesenho.remove("prodImagem");
        Pagina p(semDesenho);
        p.abrirComFormulario();
        // Created after the form has loaded and before the click, whose two log lines it has to
        // catch.
        th::LogCapture log;
        th::click(th::findButton(p.page, "Ver Desenho Técnico"));
        QVERIFY(th::hasText(&p.window, "Nenhum PDF disponível para este produto"));
        QVERIFY(log.contains("📱 [BOTÃO PDF] Toggle PDF: true"));
        QVERIFY(log.contains("⚠️ [INSPECAO_TECNICA] PDF solicitado mas prodImagem é null"));
        // The button is a toggle that keeps its label, so the same lookup finds it again and the
        // second click closes the column.
        th::click(th::findButton(p.page, "Ver Desenho Técnico"));
        QVERIFY(!th::hasText(&p.window, "Nenhum PDF disponível para este produto"));
    }

    void drawingColumn_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("fim");
        QTest::newRow("a file") << "desenho_10011.pdf" << "/api/pdfs/desenho_10011.pdf";
        QTest::newRow("an empty name: no address, nothing fetched") << ""
                                                                    << "";
    }

    void drawingColumn()
    {
        QFETCH(QString, nome);
        QFETCH(QString, fim);
        QJsonObject prod = produto();
        prod.insert("prodImagem", nome);
        Pagina p(prod);
        p.abrirComFormulario();
        // The viewer is created by the click, not hidden beforehand, and it must be there as soon
        // as the click returns.
        QVERIFY(!p.page->findChild<WebPdfViewer *>());
        th::click(th::findButton(p.page, "Ver Desenho Técnico"));
        auto *viewer = p.page->findChild<WebPdfViewer *>();
        QVERIFY(viewer);
        // Any address ends with an empty suffix, so endsWith would prove nothing here and the
        // empty case needs its own check. For a real file only the end is compared, because the
        // start depends on the fake server's address.
        if (fim.isEmpty()) {
            QVERIFY2(viewer->url().isEmpty(), qPrintable(viewer->url()));
        } else {
            QVERIFY2(viewer->url().endsWith(fim), qPrintable(viewer->url()));
        }
        QCOMPARE(viewer->title(), "Desenho Técnico: " + nome);
        QVERIFY(th::hasText(p.page, "Desenho Técnico: " + nome));
    }

    void backArrowDiscards()
    {
        Pagina p;
        p.abrirComFormulario();
        p.page->quantidadeField()->setText("4");
        th::click(th::findButton(p.page, "Voltar"));
        // Leaving deletes the page even though a quantity was typed, with no question to answer
        // first.
        QVERIFY(th::waitUntil([&] { return p.page.isNull(); }));
        QVERIFY(p.server.graphqlRequests("registrarInspecaoTecnica").isEmpty());
    }
};

// Supplies main(), so this file builds as a test program of its own; the moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(InspecaoTecnicaTest)
#include "inspecao_tecnica.moc"
