/*
 * Drives the technical sheet tab and its dialog as a user would, against a scripted fake server,
 * and checks both what the widgets show and which requests the server recorded. Each slot builds
 * its own Window, which scripts the answers, creates the environment pointed at that server and,
 * unless told otherwise, puts the tab for product 10011 into a plain top-level widget. Answers
 * have to be scripted before the tab exists, so slots pass theirs to the Window constructor.
 * Loading, saving and closing finish on later turns of the event loop, so the slots wait for a
 * state, a notice or a recorded request before they go on.
 */
#include "presentation/screens/produto/tabs/produto_ficha_tecnica_tab.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/ficha_form_editor.h"
#include "presentation/widgets/dialogs/ficha_tecnica_crud_dialog.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/pdf_attachment_section.h"
#include "presentation/widgets/web_pdf_viewer.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace produtomodelo;

// The technical sheet tab: its cards ("N/A" for what is missing) and empty state, the sheet
// dialog (date picked and cancelled, a revision with letters refused, an edit keeping the
// linked drawing), refused updates and deletes, and the drawing's viewer and removal.
class ProdutoFichaTecnicaTabTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");
    // Built from R, so it must stay below it: statics of one class are initialized in the order
    // they are declared.
    static inline const QString Fichas = R + QStringLiteral("/ficha/10011");

    // Parses entry i of the fixture afresh on each call, so a caller may change its copy. Entry 0
    // is sheet 11, with a code and a drawing; entry 1 is sheet 12, which has no code. An index
    // past the end gives a sheet parsed from an empty object.
    static ProdFichaProduto ficha(int i)
    {
        return ProdFichaProduto::fromJson(
            th::fixture("produto_modelo/fichas_10011.json").toArray().at(i).toObject());
    }
    // The sheets as the server holds them, sheet 11 linking `imagem`.
    static QJsonArray fichasCom(const QString &imagem)
    {
        QJsonArray a = th::fixture("produto_modelo/fichas_10011.json").toArray();
        QJsonObject f = a.at(0).toObject();
        f.insert("imagem", imagem);
        // toObject() returned a copy, so the changed sheet has to be put back into the array.
        a.replace(0, f);
        return a;
    }

    // Member order matters, because destruction runs backwards: the window goes first and takes
    // its child tab with it, while the container in env and the server are still alive.
    struct Window {
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<ProdutoFichaTecnicaTab> tab;

        // setup runs after the default answers and before the tab is created. The slots rely on a
        // later on() for the same method and path taking the place of the default, as when the
        // list is scripted to answer 404. Pass withTab = false to test the sheet dialog by itself
        // on a bare window.
        explicit Window(const std::function<void(FakeBackend &)> &setup = {}, bool withTab = true)
        {
            server.on("GET", Fichas,
                      ScriptedResponse::json(th::fixture("produto_modelo/fichas_10011.json")));
            server.on("PUT", R + "/ficha/11", ScriptedResponse::json(QJsonObject{}));
            server.on("POST", R + "/ficha",
                      ScriptedResponse::json(QJsonObject{{"codigo", "13"}}, 201));
            // The default argument is an empty std::function, and calling that would throw.
            if (setup) {
                setup(server);
            }
            env = std::make_unique<TestEnv>(server.baseUrl(), true); // today: 2026-03-02
            window.resize(1100, 800);
            if (withTab) {
                tab = new ProdutoFichaTecnicaTab(env->container(), "10011", &window);
                // The window has no layout, so the tab gets its 1100 x 800 by hand.
                tab->resize(window.size());
            }
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Waits for a dialog to be there before returning it, since one may open a moment after
        // the click. It returns whichever dialog is on top, so let an earlier one close first if a
        // new one is meant. If the wait runs out, the result is null.
        OverlayDialog *top()
        {
            th::waitUntil([&] { return OverlayDialog::topDialog(&window) != nullptr; });
            return OverlayDialog::topDialog(&window);
        }
    };

private Q_SLOTS:
    void cardsAndEmptyState()
    {
        // Runs the three outcomes of loading in turn, each in its own window: a list, no sheets
        // and a failure.
        Window w;
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        QCOMPARE(w.tab->cards().size(), 2);
        QVERIFY(th::hasText(w.tab->cards().at(0), "Ficha: FT-10011"));
        QVERIFY(th::hasText(w.tab->cards().at(0), "Revisão: 2 - Data: 2024-09-03"));
        QVERIFY(th::hasText(w.tab->cards().at(0), "Raio do contorno revisado."));
        QVERIFY(th::hasText(w.tab->cards().at(1), "Ficha: N/A"));
        QVERIFY(th::hasText(w.tab->cards().at(1), "Revisão: 3 - Data: N/A"));
        // A missing code or date shows as "N/A", but a sheet without actions leaves out the whole
        // "Ações:" part.
        QVERIFY(!th::hasText(w.tab->cards().at(1), "Ações:"));
        // Sections are looked up by the sheet's key as text, not by the card's position: "12"
        // belongs to card 1.
        QVERIFY(th::hasText(w.tab->pdfSection("12"), "Nenhum arquivo carregado"));
        QVERIFY(th::hasText(w.tab->pdfSection("11"), "Desenho Técnico (PDF)"));

        // A 404 on the list means that the product has no sheets yet, so it leads to the empty
        // state and not to an error.
        Window vazio(
            [](FakeBackend &s) { s.on("GET", Fichas, ScriptedResponse::text("{}", 404)); });
        QVERIFY(th::waitUntil([&] { return vazio.tab->state() == "empty"; }));
        QVERIFY(th::hasText(vazio.tab, "Nenhuma ficha técnica"));
        QVERIFY(th::hasText(vazio.tab, "Clique em \"Adicionar\" para cadastrar a primeira ficha."));

        // The body is the same as for the 404 above; the status alone turns this into an error.
        Window erro([](FakeBackend &s) { s.on("GET", Fichas, ScriptedResponse::text("{}", 500)); });
        QVERIFY(th::waitUntil([&] { return erro.tab->state() == "error"; }));
        QVERIFY(th::hasText(
            erro.tab, "Erro ao carregar fichas: Exception: Falha ao carregar fichas técnicas"));
    }

    // The values carry tags so that a label reading them as rich text would be caught:
    // "<b>FT</b>-1" would then appear as "FT-1" and the comparison would fail.
    void storedTextsShowAsTyped()
    {
        // Texts typed by people (and file names) are shown as they are, markup included.
        QJsonArray a = th::fixture("produto_modelo/fichas_10011.json").toArray();
        QJsonObject f = a.at(0).toObject();
        f.insert("codigoFicha", "<b>FT</b>-1");
        f.insert("data", "<i>2024</i>");
        f.insert("acoes", "<h1>Revisar</h1> raio");
        f.insert("imagem", "<b>desenho</b>.pdf");
        a.replace(0, f);
        Window w([&](FakeBackend &s) { s.on("GET", Fichas, ScriptedResponse::json(a)); });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        QWidget *card = w.tab->cards().at(0);
        QCOMPARE(th::displayedText(card->findChild<QLabel *>("FichaTitulo")),
                 QString("Ficha: <b>FT</b>-1"));
        QCOMPARE(th::displayedText(card->findChild<QLabel *>("FichaRevisao")),
                 QString("Revisão: 2 - Data: <i>2024</i>"));
        QCOMPARE(th::displayedText(card->findChild<QLabel *>("FichaAcoes")),
                 QString("<h1>Revisar</h1> raio"));
        QLabel *arquivo = w.tab->pdfSection("11")->fileLabel();
        QCOMPARE(th::displayedText(arquivo), QString("<b>desenho</b>.pdf"));
        // Checked apart from the label, because Qt decides by itself whether a tool tip's text
        // looks like rich text. A plain format on the label does not carry over to its tool tip.
        QCOMPARE(th::displayedToolTip(arquivo->toolTip()), QString("<b>desenho</b>.pdf"));
    }

    // Opens the picker twice from the same dialog: the first round picks 5 March, the second is
    // cancelled and must leave that date in place.
    void datePickedOrCancelled()
    {
        Window w({}, false);
        // The empty last argument means that there is no sheet to edit, so the dialog opens in its
        // "Adicionar" form.
        auto *d = FichaTecnicaCrudDialog::open(&w.window, w.env->container(), "10011", {});
        QVERIFY(th::hasText(d, "Adicionar Ficha Técnica"));
        // The sheet dialog is itself an overlay, so top() would return it at once. This waits
        // until the topmost dialog contains a calendar, which tells the picker from the dialog
        // below it.
        const auto pick = [&] {
            th::click(d->dataField()->edit());
            OverlayDialog *top = nullptr;
            th::waitUntil([&] {
                top = OverlayDialog::topDialog(&w.window);
                return top && top->findChild<CalendarMonthView *>();
            });
            return top;
        };
        OverlayDialog *picker = pick();
        auto *calendar = picker->findChild<CalendarMonthView *>();
        QCOMPARE(calendar->shownMonth(), QDate(2026, 3, 1)); // opens on today
        // dayRect() gives the day's cell in the calendar's own coordinates, which is what
        // mouseClick() expects.
        QTest::mouseClick(calendar, Qt::LeftButton, {},
                          calendar->dayRect(QDate(2026, 3, 5)).center());
        QVERIFY(th::waitUntil([&] { return d->dataField()->text() == "2026-03-05"; }));

        picker = pick();
        th::click(th::findButton(picker, "Cancelar"));
        // The picker is gone once the sheet dialog's host is on top again; only then is the
        // field's text worth checking.
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&w.window) == d->host(); }));
        QCOMPARE(d->dataField()->text(), QString("2026-03-05"));
        // Month and day are padded to two digits, so 5 March gives "03-05" and not "3-5".
        QCOMPARE(FichaFormEditor::dateText(QDate(2024, 3, 5)), QString("2024-03-05"));
    }

    // The refusal happens in the dialog: "3a" sets the field's error and no request leaves. Typing
    // "4" clears the error, and the same dialog can then be saved.
    void revisionWithLettersIsRefused()
    {
        Window w({}, false);
        auto *d = FichaTecnicaCrudDialog::open(&w.window, w.env->container(), "10011", {});
        th::typeText(d->nrRevisaoField()->edit(), "3a");
        th::click(d->saveButton());
        // There is no event to wait for when nothing should happen, so this gives a wrongly sent
        // request 50 ms to reach the server.
        QTest::qWait(50);
        QCOMPARE(d->nrRevisaoField()->error(), std::optional<QString>("Digite um número válido"));
        QVERIFY(w.server.requests(R + "/ficha").isEmpty());
        d->nrRevisaoField()->edit()->clear();
        th::typeText(d->nrRevisaoField()->edit(), "4");
        QCOMPARE(d->nrRevisaoField()->error(), std::nullopt);
        // Fetched before the click, so that the await below covers the save which the click
        // starts. It is moved into await() and can't be used again after that.
        auto result = d->result();
        th::click(d->saveButton());
        QVERIFY(th::await(std::move(result)));
        const QJsonObject sent = w.server.requests(R + "/ficha").last().json();
        QCOMPARE(sent.value("nrRevisao").toInt(), 4);
        QCOMPARE(sent.value("codigo").toString(), QString());
        // isNull() is false for a key that is absent, so these two lines also prove that the empty
        // fields are sent, as explicit JSON nulls. The key "codigo" goes out as an empty string
        // instead.
        QVERIFY(sent.value("imagem").isNull());
        QVERIFY(sent.value("codigoFicha").isNull());
    }

    void editKeepsTheDrawing()
    {
        Window w({}, false);
        auto *d = FichaTecnicaCrudDialog::open(&w.window, w.env->container(), "10011", ficha(0));
        QVERIFY(th::hasText(d, "Editar Ficha Técnica"));
        QCOMPARE(d->nrRevisaoField()->text(), QString("2"));
        d->acoesField()->setText("Nova ação");
        auto result = d->result();
        th::click(d->saveButton());
        QVERIFY(th::await(std::move(result)));
        const RecordedRequest put = w.server.requests(R + "/ficha/11").last();
        QCOMPARE(put.method, QString("PUT"));
        // The expected body is the stored sheet with one field changed. Comparing whole objects
        // makes the test fail if the dialog drops or alters a field it doesn't show.
        QJsonObject expected = ficha(0).toJson().toQJson();
        expected.insert("acoes", "Nova ação");
        QCOMPARE(put.json(), expected); // imagem and idEmpresa as stored
    }

    void refusedWritesAreFailures()
    {
        // The list keeps its default answer, so the tab loads normally and just the two writes are
        // refused, with 500 for the update and 409 for the delete.
        Window w([](FakeBackend &s) {
            s.on("PUT", R + "/ficha/11", ScriptedResponse::text("x", 500));
            s.on("DELETE", R + "/ficha/12", ScriptedResponse::text("x", 409));
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        w.tab->_showFichaDialog(ficha(0));
        auto *d = w.top()->findChild<FichaTecnicaCrudDialog *>();
        QVERIFY(d);
        th::click(d->saveButton());
        QVERIFY(th::waitForNotice(&w.window,
                                  "Erro ao salvar: Exception: Falha ao atualizar ficha técnica"));
        // A failed save must leave the dialog open, so that what was typed is kept and can be
        // saved again.
        QVERIFY(!d->host()->isFinished());
        th::click(d->cancelButton());
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&w.window) == nullptr; }));
        // Closing by "Cancelar" must not be taken for a successful save. The wait is cut to 200 ms
        // because it runs to its end whenever the test passes.
        QVERIFY(!th::waitForNotice(&w.window, "Ficha técnica atualizada!", 200));

        // The confirmation names a sheet without code by its key.
        w.tab->_deleteFicha(ficha(1));
        OverlayDialog *c = w.top();
        QVERIFY(th::hasText(c, "Deseja realmente excluir a ficha técnica \"12\"?"));
        th::click(th::findButton(c, "Excluir"));
        QVERIFY(th::waitForNotice(&w.window,
                                  "Erro ao excluir: Exception: Falha ao excluir ficha técnica"));
        // The refused delete must not be followed by the notice of success.
        QVERIFY(!th::waitForNotice(&w.window, "Ficha técnica excluída!", 200));
    }

    // The order followed is: the upload travels for 300 ms, the link request stores the new name,
    // and the list reload takes another 150 ms. Sheet 11 stays locked through all three. The
    // second half does the same with a slow delete of sheet 12.
    void aSheetWithWorkRunningOffersNoEditNorDelete()
    {
        // The drawing of sheet 11 uploads slowly; the link makes the server hold the new name.
        QTemporaryDir dir;
        const QString path = dir.filePath("novo.pdf");
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 novo");
        pdf.close();
        // Holds the drawing's name as the server knows it: the link handler writes it and the list
        // handler reads it. Both capture it by reference, so it is declared before w and outlives
        // the server inside it.
        QString linked = "ficha_FT-10011_rev2.pdf";
        Window w([&](FakeBackend &s) {
            ScriptedResponse slow =
                ScriptedResponse::json(QJsonObject{{"success", true}, {"fileName", "novo_1.pdf"}});
            // The delay keeps the upload in flight long enough for the checks on the locked sheet
            // to run.
            slow.delayMs = 300;
            s.on("POST", "/api/pdfs/upload", slow);
            s.on("PUT", R + "/ficha/11/imagem", [&](const RecordedRequest &r) {
                linked = r.json().value("fileName").toString();
                return ScriptedResponse::json(QJsonObject{});
            });
            s.on("GET", Fichas, [&](const RecordedRequest &) {
                ScriptedResponse a = ScriptedResponse::json(fichasCom(linked));
                a.delayMs = 150; // the reload after the link takes a moment
                return a;
            });
            ScriptedResponse slowDelete = ScriptedResponse::json(QJsonObject{});
            slowDelete.delayMs = 300;
            s.on("DELETE", R + "/ficha/12", slowDelete);
        });
        // Stands in for the file chooser and returns the temporary file at once, so no chooser has
        // to be operated by the test.
        w.env->container().get<PdfFilePicker>().choose = [path](QWidget *) {
            return std::optional<QString>(path);
        };
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        QVERIFY(w.tab->menuButton("11")->isEnabled());
        // Taken after the first load, so that leituras + 1 below means exactly one reload.
        const qsizetype leituras = w.server.requests(Fichas).size();

        th::click(w.tab->pdfSection("11")->uploadButton());
        QVERIFY(th::waitUntil([&] { return !w.server.requests("/api/pdfs/upload").isEmpty(); }));
        // While the file travels, and until the list has reloaded after the link, the sheet
        // can be neither edited nor deleted; the other sheet can.
        QVERIFY(!w.tab->menuButton("11")->isEnabled());
        QVERIFY(w.tab->menuButton("12")->isEnabled());
        // A disabled button ignores clicks, so the tab's methods are called directly to prove that
        // they refuse a busy sheet by themselves.
        QVERIFY(!w.tab->_showMenu(ficha(0), QPoint(10, 10)));
        w.tab->_showFichaDialog(ficha(0));
        w.tab->_deleteFicha(ficha(0));
        QVERIFY(!OverlayDialog::topDialog(&w.window));
        QVERIFY(th::waitUntil([&] { return linked == "novo_1.pdf"; }));
        QVERIFY(th::waitUntil([&] { return w.server.requests(Fichas).size() == leituras + 1; }));
        // The server records the reload when it arrives but holds its answer for 150 ms. At this
        // point the link is done and the list is still old, so the sheet must still be locked.
        QVERIFY(!w.tab->menuButton("11")->isEnabled());
        QVERIFY(th::waitForNotice(&w.window, "PDF enviado e salvo com sucesso!"));
        QCOMPARE(w.tab->pdfSection("11")->config().fileName, std::optional<QString>("novo_1.pdf"));
        QVERIFY(w.tab->menuButton("11")->isEnabled());

        // An edit now keeps the new drawing.
        w.tab->_showFichaDialog(w.tab->fichas().at(0));
        auto *d = w.top()->findChild<FichaTecnicaCrudDialog *>();
        QVERIFY(d);
        th::click(d->saveButton());
        QVERIFY(th::waitForNotice(&w.window, "Ficha técnica atualizada!"));
        QCOMPARE(w.server.requests(R + "/ficha/11").last().json().value("imagem").toString(),
                 QString("novo_1.pdf"));

        // A sheet being deleted: the same, and it is deleted once.
        w.tab->_deleteFicha(ficha(1));
        th::click(th::findButton(w.top(), "Excluir"));
        // The delete has arrived and its answer is 300 ms away, which is the span in which the
        // next checks must run.
        QVERIFY(th::waitUntil([&] { return !w.server.requests(R + "/ficha/12").isEmpty(); }));
        QVERIFY(!w.tab->menuButton("12")->isEnabled());
        QVERIFY(!w.tab->pdfSection("12")->uploadButton()->isEnabled());
        // A second delete of the same sheet must not even ask for confirmation; the request count
        // at the end confirms that a single DELETE was sent.
        w.tab->_deleteFicha(ficha(1));
        QVERIFY(!OverlayDialog::topDialog(&w.window));
        QVERIFY(th::waitForNotice(&w.window, "Ficha técnica excluída!"));
        QCOMPARE(w.server.requests(R + "/ficha/12").size(), 1);
    }

    void anOpenEditSavesTheDrawingLinkedMeanwhile()
    {
        // The dialog opened on the sheet as it was; the drawing changed before the save.
        QString linked = "ficha_FT-10011_rev2.pdf";
        Window w([&](FakeBackend &s) {
            s.on("GET", Fichas, [&](const RecordedRequest &) {
                return ScriptedResponse::json(fichasCom(linked));
            });
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        // Opened directly with the fixture's sheet, so the dialog holds the old drawing name
        // whatever the tab loads later.
        auto *d = FichaTecnicaCrudDialog::open(&w.window, w.env->container(), "10011", ficha(0));
        linked = "outro_2.pdf";
        // Makes the tab read the list again. The handler looks at linked when it answers, so this
        // reload brings "outro_2.pdf".
        w.env->container().get<ProdutoModeloProviders>().invalidateFichas("10011");
        // The save must come after the new list is in, otherwise it could still go out with the
        // old name.
        QVERIFY(th::waitUntil(
            [&] { return w.tab->fichas().at(0).imagem == std::optional<QString>("outro_2.pdf"); }));
        auto result = d->result();
        th::click(d->saveButton());
        QVERIFY(th::await(std::move(result)));
        const QJsonObject sent = w.server.requests(R + "/ficha/11").last().json();
        // The two values come from different places: the drawing from the reloaded list, the
        // actions from the open dialog.
        QCOMPARE(sent.value("imagem").toString(), QString("outro_2.pdf"));
        QCOMPARE(sent.value("acoes").toString(), QString("Raio do contorno revisado."));
    }

    void aConfirmedRemovalSurvivesAReload()
    {
        // Sheet 12 changes on the server while the removal of 11's drawing is being confirmed:
        // the list reloads and every card (with the section that asked) is built again.
        QJsonArray lista = th::fixture("produto_modelo/fichas_10011.json").toArray();
        // The list handler captures lista by reference, so each read returns the array as it
        // stands then, including the change made below.
        Window w([&](FakeBackend &s) {
            s.on("GET", Fichas,
                 [&](const RecordedRequest &) { return ScriptedResponse::json(lista); });
            s.on("PUT", R + "/ficha/11/imagem", ScriptedResponse::json(QJsonObject{}));
            s.on("DELETE", "/api/pdfs/ficha_FT-10011_rev2.pdf",
                 ScriptedResponse::json(QJsonObject{{"success", true}}));
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        // A QPointer turns null when its widget is destroyed, which is how the test later knows
        // that the cards were rebuilt.
        QPointer<PdfAttachmentSection> asked = w.tab->pdfSection("11");
        th::click(asked->removeButton());
        OverlayDialog *c = w.top();
        QVERIFY(th::hasText(c, "Deseja realmente remover este arquivo?"));
        QJsonObject outra = lista.at(1).toObject();
        outra.insert("acoes", "Revisada por outra pessoa");
        lista.replace(1, outra);
        w.env->container().get<ProdutoModeloProviders>().invalidateFichas("10011");
        QVERIFY(th::waitUntil([&] { return asked.isNull(); }));
        // The section that opened this confirmation no longer exists. The click must still unlink
        // the drawing and delete the file, so the work can't depend on that widget being alive.
        th::click(th::findButton(c, "Remover"));
        QVERIFY(th::waitForNotice(&w.window, "PDF removido com sucesso!"));
        // One unlink and one file delete: the reload must neither lose the removal nor run it
        // twice.
        QCOMPARE(w.server.requests(R + "/ficha/11/imagem").size(), 1);
        QCOMPARE(w.server.requests("/api/pdfs/ficha_FT-10011_rev2.pdf").size(), 1);
    }

    void viewerAndRemoval()
    {
        Window w([](FakeBackend &s) {
            // This path gets two answers by method: the viewer's GET fails with 404, while the
            // later DELETE succeeds.
            s.on("GET", "/api/pdfs/ficha_FT-10011_rev2.pdf", ScriptedResponse::text("{}", 404));
            s.on("PUT", R + "/ficha/11/imagem", ScriptedResponse::json(QJsonObject{}));
            s.on("DELETE", "/api/pdfs/ficha_FT-10011_rev2.pdf",
                 ScriptedResponse::json(QJsonObject{{"success", true}}));
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        PdfAttachmentSection *pdf = w.tab->pdfSection("11");
        th::click(pdf->viewButton());
        OverlayDialog *viewer = w.top();
        auto *web = viewer->findChild<WebPdfViewer *>();
        QVERIFY(web);
        QCOMPARE(web->title(), QString("Desenho Técnico - FT-10011"));
        // A missing file is a failure shown by the viewer, not a document.
        QVERIFY(th::waitForNotice(&w.window, "Erro ao carregar PDF: "));
        QCOMPARE(web->viewer()->estado(), PdfViewerComponent::Estado::Erro);
        // The viewer has to be gone before the next step, or top() would return it in place of the
        // confirmation.
        viewer->done();
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&w.window) == nullptr; }));

        // Works on a copy of the section's settings, so clearing the code affects just the title
        // asked for here and not the section itself.
        pdfanexo::Config semCodigo = pdf->config();
        semCodigo.codigoFicha.reset();
        QCOMPARE(semCodigo.viewerTitle(), QString("Desenho Técnico - N/A"));

        // Cancelled: nothing is sent. Confirmed: unlinked, then deleted, and the list reloads.
        th::click(pdf->removeButton());
        OverlayDialog *c = w.top();
        QVERIFY(th::hasText(c, "Deseja realmente remover este arquivo?"));
        th::click(th::findButton(c, "Cancelar"));
        QTest::qWait(50);
        QVERIFY(w.server.requests(R + "/ficha/11/imagem").isEmpty());
        // Counted after the cancelled attempt, so the one extra read at the end belongs to the
        // confirmed removal.
        const qsizetype leituras = w.server.requests(Fichas).size();
        th::click(pdf->removeButton());
        th::click(th::findButton(w.top(), "Remover"));
        QVERIFY(th::waitForNotice(&w.window, "PDF removido com sucesso!"));
        QCOMPARE(w.server.requests(R + "/ficha/11/imagem").size(), 1);
        // The viewer's GET was recorded under the same path, so the method of the last request is
        // checked rather than the count.
        QCOMPARE(w.server.requests("/api/pdfs/ficha_FT-10011_rev2.pdf").last().method,
                 QString("DELETE"));
        QVERIFY(th::waitUntil([&] { return w.server.requests(Fichas).size() == leituras + 1; }));
    }
};

QTEST_MAIN(ProdutoFichaTecnicaTabTest)
#include "produto_ficha_tecnica_tab.moc"
