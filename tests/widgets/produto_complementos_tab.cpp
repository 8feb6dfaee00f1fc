/*
 * Drives the complements tab and its create/edit dialog against a scripted HTTP server, then
 * checks the texts shown and the JSON bodies received. Each test builds a Window, which scripts
 * default answers, lets the test replace some of them, and only then creates the tab, so the first
 * reads already meet the final script. Dialog tests may skip the tab and open the dialog straight
 * from a stored record. Answers arrive asynchronously, so the tests wait for a state or a notice
 * and use delayed answers to hold an intermediate state long enough to check it.
 */
#include "presentation/screens/produto/tabs/produto_complementos_tab.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/complementos_crud_dialog.h"
#include "presentation/widgets/dialogs/complementos_form_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/pdf_attachment_section.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace produtomodelo;

// The complements tab: the card's lines looked up by code (description, "N/A", "ID: n",
// "Carregando...", "Erro"), the empty state, the picture's PDF section in both states, and the
// dialog: what a create and an edit send (the linked picture kept), a code the list lacks, and a
// refused save.
class ProdutoComplementosTabTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");
    // Built from R, so it has to stay below it: these static members are initialised in the order
    // in which they are defined.
    static inline const QString Comp = R + QStringLiteral("/complementos/10011");

    // Takes one named list out of the shared fixture. A name the fixture lacks gives an undefined
    // value, not an error, so a misspelt name shows up only later as a missing list.
    static QJsonValue lista(const char *name)
    {
        return th::fixture("produto_modelo/listas_complemento.json").toObject().value(name);
    }
    // Parses the same fixture that the default GET answers with, so a dialog opened directly
    // starts from the record the tab would have read.
    static ProdItemComplemento stored()
    {
        return ProdItemComplemento::fromJson(
            th::fixture("produto_modelo/complemento_10011.json").toObject());
    }

    struct Window {
        // Members are destroyed in reverse order: the window goes first and takes its child tab
        // along, then the environment, and the server last. The widgets therefore never outlive
        // the container they were given.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<ProdutoComplementosTab> tab;

        // The default answers come first, then setup, then the environment and the tab. With
        // withTab false no tab is created, and the requests seen come from what the test itself
        // opens.
        explicit Window(const std::function<void(FakeBackend &)> &setup = {}, bool withTab = true)
        {
            server.on("GET", Comp,
                      ScriptedResponse::json(th::fixture("produto_modelo/complemento_10011.json")));
            server.on("GET", R + "/tipo-material", ScriptedResponse::json(lista("tipoMaterial")));
            server.on("GET", R + "/ciclos", ScriptedResponse::json(lista("ciclos")));
            server.on("GET", R + "/tipo-subproduto",
                      ScriptedResponse::json(lista("tipoSubproduto")));
            server.on("GET", R + "/cores", ScriptedResponse::json(lista("cores")));
            server.on("POST", R + "/complementos",
                      ScriptedResponse::json(QJsonObject{{"codigo", "5"}}));
            // Runs after the defaults because a later script for the same method and path takes
            // precedence. That is how a test turns one list into an error and leaves the other
            // answers alone.
            if (setup) {
                setup(server);
            }
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(1000, 760);
            if (withTab) {
                tab = new ProdutoComplementosTab(env->container(), "10011", &window);
                tab->resize(window.size());
            }
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
    };

private Q_SLOTS:
    void cardLooksUpEachCode()
    {
        Window w([](FakeBackend &s) {
            ScriptedResponse slow = ScriptedResponse::json(lista("tipoMaterial"));
            slow.delayMs = 300;
            s.on("GET", R + "/tipo-material", slow);
            s.on("GET", R + "/cores", ScriptedResponse::text("x", 500));
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "card"; }));
        // Checked without waiting: the card appears as soon as the record is there, while the
        // material list is still held back by its 300 ms delay. A faster answer would leave no
        // time to see the placeholder.
        QCOMPARE(w.tab->lines().at(1), QString("Tipo Material: Carregando..."));
        QVERIFY(th::waitUntil([&] { return w.tab->lines().at(1) == "Tipo Material: Tule"; }));
        QVERIFY(th::waitUntil([&] { return w.tab->lines().at(4) == "Cor: Erro"; }));
        // Covers the outcomes side by side: a value the record lacks gives "N/A", a code found in
        // its list gives the description, code 7 missing from the cycles gives "ID: 7", and a
        // failed list gives "Erro".
        QCOMPARE(w.tab->lines(),
                 (QStringList{"Depósito: N/A", "Tipo Material: Tule", "Ciclo: ID: 7",
                              "Tipo Subproduto: N/A", "Cor: Erro"}));
        // No subproduct type: no request for that list.
        QVERIFY(w.server.requests(R + "/tipo-subproduto").isEmpty());

        // The picture is linked: its name, "Arquivo carregado", view and remove, "Substituir PDF".
        PdfAttachmentSection *pdf = w.tab->pdfSection();
        QVERIFY(pdf);
        QVERIFY(th::hasText(pdf, "Imagem do Produto (PDF)"));
        QCOMPARE(pdf->fileLabel()->toolTip(), QString("produto_10011.pdf"));
        QCOMPARE(pdf->fileLabel()->text(), QString("produto_10011.pdf")); // it fits
        QVERIFY(th::hasText(pdf, "Arquivo carregado"));
        QCOMPARE(pdf->uploadButton()->text(), QString("Substituir PDF"));
        QCOMPARE(pdf->viewButton()->toolTip(), QString("Visualizar PDF"));
        QCOMPARE(pdf->removeButton()->toolTip(), QString("Remover PDF"));
    }

    void emptyAndNoFileStates()
    {
        // An empty JSON object answered with success stands for a product without a complement,
        // which leads to the empty state and not to an error.
        Window vazio(
            [](FakeBackend &s) { s.on("GET", Comp, ScriptedResponse::json(QJsonObject{})); });
        QVERIFY(th::waitUntil([&] { return vazio.tab->state() == "empty"; }));
        QVERIFY(th::hasText(vazio.tab, "Nenhuma informação complementar cadastrada."));
        QVERIFY(th::findButton(vazio.tab, "Cadastrar Complementos"));

        // A name that is present but empty counts as no file.
        QJsonObject semPdf = th::fixture("produto_modelo/complemento_10011.json").toObject();
        semPdf.insert("prodImagem", "");
        Window w([&](FakeBackend &s) { s.on("GET", Comp, ScriptedResponse::json(semPdf)); });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "card"; }));
        QVERIFY(th::hasText(w.tab->pdfSection(), "Nenhum arquivo carregado"));
        QCOMPARE(w.tab->pdfSection()->uploadButton()->text(), QString("Upload PDF"));
        // Without a file the view button does not exist at all, so callers of viewButton() must be
        // ready for null.
        QVERIFY(!w.tab->pdfSection()->viewButton());
    }

    void editKeepsTheLinkedPictureAndUnknownCodes()
    {
        Window w({}, false);
        auto *d = ComplementosCrudDialog::open(&w.window, w.env->container(), "10011", stored());
        // dropdown(i) stays null until its list has been loaded, so the test waits before it reads
        // the combo boxes.
        QVERIFY(th::waitUntil([&] { return d->dropdown(2) && d->dropdown(3); }));
        QVERIFY(th::hasText(d, "Editar Complementos"));
        // The stored cycle 7 is not in the list: shown as such and kept.
        QCOMPARE(d->dropdown(2)->combo()->currentText(), QString("ID: 7"));
        QCOMPARE(d->dropdown(3)->combo()->currentText(), QString("Preto"));
        // The stored record has no subproduct type, and that shows as no selection, not as the
        // first entry.
        QCOMPARE(d->dropdown(0)->combo()->currentIndex(), -1);
        th::typeText(d->depositoField()->edit(), "ALM-03");
        d->dropdown(0)->combo()->setCurrentIndex(1);
        // QComboBox emits activated only when a user picks an entry. setCurrentIndex alone would
        // change the display without telling code that listens for a user's choice, so the signal
        // is sent by hand.
        Q_EMIT d->dropdown(0)->combo()->activated(1);
        // Fetched before the click, so that waiting for the outcome needs no access to the dialog
        // once the save has ended it.
        auto result = d->result();
        th::click(d->saveButton());
        const auto saved = th::await(std::move(result));
        QVERIFY(saved);
        const QJsonObject sent = w.server.requests(R + "/complementos").last().json();
        // An edit sends the stored key along, while a new record, checked further down, sends an
        // empty one.
        QCOMPARE(sent.value("codigo").toString(), QString("5"));
        QCOMPARE(sent.value("deposito").toString(), QString("ALM-03"));
        QCOMPARE(sent.value("tipoSubproduto").toInt(), 2);
        QCOMPARE(sent.value("idCiclo").toInt(), 7);
        QCOMPARE(sent.value("prodImagem").toString(), QString("produto_10011.pdf"));
        QCOMPARE(sent.value("idEmpresa").toString(), QString("01"));
        // The body holds the whole record, nine fields including those left untouched. A field
        // dropped here would no longer reach the server on an edit.
        QCOMPARE(sent.keys().size(), 9);

        // A new record: empty key, no picture, "Depósito" empty as null, blanks as typed.
        auto *novo = ComplementosCrudDialog::open(&w.window, w.env->container(), "10011", {});
        QVERIFY(th::hasText(novo, "Cadastrar Complementos"));
        // Unset fields must be present with an explicit null: a key that was left out would make
        // this comparison fail.
        QCOMPARE(novo->editor()->record().toJson().toQJson(),
                 (QJsonObject{{"codigo", ""},
                              {"idProduto", "10011"},
                              {"deposito", QJsonValue()},
                              {"prodImagem", QJsonValue()},
                              {"tipoMaterial", QJsonValue()},
                              {"idEmpresa", QJsonValue()},
                              {"idCiclo", QJsonValue()},
                              {"tipoSubproduto", QJsonValue()},
                              {"idCor", QJsonValue()}}));
        novo->editor()->deposito = "  ";
        QCOMPARE(novo->editor()->record().deposito, std::optional<QString>("  "));
    }

    void noEditWhileThePictureChanges()
    {
        // The picture uploads slowly; the link makes the server hold the new name.
        QTemporaryDir dir;
        const QString path = dir.filePath("foto.pdf");
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 foto");
        pdf.close();
        // The handlers below hold this variable by reference, so it is declared before the Window
        // and outlives the server that calls them.
        QString linked = "produto_10011.pdf";
        Window w([&](FakeBackend &s) {
            ScriptedResponse slow =
                ScriptedResponse::json(QJsonObject{{"success", true}, {"fileName", "foto_1.pdf"}});
            slow.delayMs = 300;
            s.on("POST", "/api/pdfs/upload", slow);
            s.on("PUT", Comp + "/imagem", [&](const RecordedRequest &r) {
                linked = r.json().value("fileName").toString();
                return ScriptedResponse::json(QJsonObject{});
            });
            // Answers with whatever name is linked at that moment, so a reload after the PUT
            // returns the new picture. The 150 ms delay keeps that reload pending long enough to
            // be checked.
            s.on("GET", Comp, [&](const RecordedRequest &) {
                QJsonObject c = th::fixture("produto_modelo/complemento_10011.json").toObject();
                c.insert("prodImagem", linked);
                ScriptedResponse a = ScriptedResponse::json(c);
                a.delayMs = 150;
                return a;
            });
        });
        // Replaces the file chooser with one that returns the prepared path at once. It must be in
        // place before the upload button is clicked, or the test would depend on a person picking
        // a file.
        w.env->container().get<PdfFilePicker>().choose = [path](QWidget *) {
            return std::optional<QString>(path);
        };
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "card"; }));
        QVERIFY(w.tab->editButton()->isEnabled());
        const qsizetype leituras = w.server.requests(Comp).size();
        th::click(w.tab->pdfSection()->uploadButton());
        // The upload has reached the server but its answer is still up to 300 ms away, so the
        // checks that follow see the tab in the middle of the upload.
        QVERIFY(th::waitUntil([&] { return !w.server.requests("/api/pdfs/upload").isEmpty(); }));
        QVERIFY(!w.tab->editButton()->isEnabled());
        QVERIFY(th::hasText(w.tab->pdfSection(), "Enviando PDF..."));
        // Calls the opening method directly, past the disabled button, to show that the method
        // itself refuses while the picture is changing.
        w.tab->_showComplementosDialog(stored());
        QVERIFY(!OverlayDialog::topDialog(&w.window));
        QVERIFY(th::waitUntil([&] { return linked == "foto_1.pdf"; }));
        // Linked; the record reloads (its answer takes a moment): still no edit.
        QVERIFY(th::waitUntil([&] { return w.server.requests(Comp).size() == leituras + 1; }));
        QVERIFY(!w.tab->editButton()->isEnabled());
        QVERIFY(th::waitForNotice(&w.window, "PDF enviado e salvo com sucesso!"));
        // Needs no wait of its own: by the time the success notice appears, the reload has
        // finished and editing is possible again.
        QVERIFY(w.tab->editButton()->isEnabled());
        QCOMPARE(w.tab->pdfSection()->config().fileName, std::optional<QString>("foto_1.pdf"));
    }

    void anOpenEditSavesThePictureLinkedMeanwhile()
    {
        QString linked = "produto_10011.pdf";
        Window w([&](FakeBackend &s) {
            s.on("GET", Comp, [&](const RecordedRequest &) {
                QJsonObject c = th::fixture("produto_modelo/complemento_10011.json").toObject();
                c.insert("prodImagem", linked);
                return ScriptedResponse::json(c);
            });
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "card"; }));
        // The dialog starts with the old name, produto_10011.pdf, from the fixture. The server
        // then changes to outra_2.pdf, and invalidating the provider makes the record be read
        // again while the dialog stays open.
        auto *d = ComplementosCrudDialog::open(&w.window, w.env->container(), "10011", stored());
        linked = "outra_2.pdf";
        w.env->container().get<ProdutoModeloProviders>().invalidateComplemento("10011");
        // Once the tab shows the new name, the shared record is known to be fresh. Saving earlier
        // could still send the old picture.
        QVERIFY(th::waitUntil([&] {
            return w.tab->pdfSection() &&
                   w.tab->pdfSection()->config().fileName == std::optional<QString>("outra_2.pdf");
        }));
        auto result = d->result();
        th::click(d->saveButton());
        QVERIFY(th::await(std::move(result)));
        const QJsonObject sent = w.server.requests(R + "/complementos").last().json();
        QCOMPARE(sent.value("prodImagem").toString(), QString("outra_2.pdf"));
        // The colour still comes from the edited record: the newer data supplies the picture name
        // without disturbing this field.
        QCOMPARE(sent.value("idCor").toInt(), 3);
    }

    void refusedSaveKeepsTheDialogOpen()
    {
        Window w(
            [](FakeBackend &s) {
                s.on("POST", R + "/complementos", ScriptedResponse::text("x", 500));
                s.on("GET", R + "/cores", ScriptedResponse::text("x", 500));
            },
            false);
        auto *d = ComplementosCrudDialog::open(&w.window, w.env->container(), "10011", stored());
        // One list failed: its place says so, the others still work.
        QVERIFY(th::waitUntil(
            [&] { return th::hasTextContaining(d, "Erro: Exception: Falha ao carregar cores"); }));
        QVERIFY(th::waitUntil([&] { return d->dropdown(1) != nullptr; }));
        // Saves although the colour list never loaded, which shows that a failed list does not
        // block the dialog.
        th::click(d->saveButton());
        QVERIFY(
            th::waitForNotice(&w.window, "Erro ao salvar: Exception: Falha ao salvar complemento"));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#f44336"));
        QVERIFY(!d->host()->isFinished());
        // Saving sent the colour it could not show, unchanged.
        QCOMPARE(w.server.requests(R + "/complementos").last().json().value("idCor").toInt(), 3);
    }

    void savingFromTheTabReloadsAndTells()
    {
        Window w;
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "card"; }));
        // Taken as a baseline, since the tab has already read the record to show the card.
        const qsizetype leituras = w.server.requests(Comp).size();
        th::click(w.tab->editButton());
        OverlayDialog *top = nullptr;
        QVERIFY(
            th::waitUntil([&] { return (top = OverlayDialog::topDialog(&w.window)) != nullptr; }));
        auto *d = top->findChild<ComplementosCrudDialog *>();
        QVERIFY(d);
        th::click(d->saveButton());
        QVERIFY(th::waitForNotice(&w.window, "Complementos salvos com sucesso!"));
        // The new read may reach the server after the notice, hence the wait. Exactly one more
        // request is expected.
        QVERIFY(th::waitUntil([&] { return w.server.requests(Comp).size() == leituras + 1; }));
    }
};

// The Q_OBJECT class is defined in this source file, so its generated moc file has to be included
// below the class. Without it the meta-object that lists the test slots would be missing.
QTEST_MAIN(ProdutoComplementosTabTest)
#include "produto_complementos_tab.moc"
