/*
 * Drives real Qt dialogs in a running event loop and checks what the application does with each
 * answer. A test clicks a button or starts a wait, finds the dialog through the th:: helpers,
 * answers or cancels it, and then waits for a sign such as a log line, a notice or a signal before
 * it checks the outcome. The import, export and print tests share the Window struct, which ties a
 * fake server, an environment and a parent widget together. initTestCase() has to succeed first,
 * because the button texts compared later come from the catalogue it installs.
 */
#include "core/helper/translations.h"
#include "core/planilha/xlsx_reader.h"
#include "core/widgets/dialog_result.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "features/dashboard/ops/excel_print.h"
#include "features/dashboard/ops/excel_print_preview.h"
#include "features/dashboard/ops/excel_table_dialog.h"
#include "features/dashboard/ops/excel_table_model.h"
#include "features/dashboard/ops/importar_excel.h"
#include "support/fake_backend.h"
#include "support/qt_dialogs.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Qt's own dialogs as the window uses them, nothing replaced: awaiting a dialog (answered,
// cancelled, or destroyed unanswered), the Portuguese catalogue, the file dialogs of the import
// and the export, and the print dialog printing to a PDF file page by page.
namespace {

// The macro must expand to a string literal, because the path is joined to it by literal
// concatenation.
const QString kSample = QStringLiteral(ORVANTO_SOURCE_ASSETS_DIR "/planilhas/pedidos_exemplo.xlsx");

QString withoutMnemonic(QString text)
{
    // Qt marks the shortcut letter of a button with '&', so "&Abrir" becomes "Abrir" whatever
    // letter the catalogue picked. The parameter is a copy because remove() changes the string in
    // place.
    return text.remove(u'&');
}

// A sheet of `rows` order lines, already looked up (export and print are offered at once).
std::shared_ptr<Workbook> linhas(int rows)
{
    auto wb = std::make_shared<Workbook>();
    Sheet &s = wb->addSheet(QStringLiteral("Planilha1"));
    const QStringList titles{"Pedido", "Linha", "Material", "Cliente"};
    for (int c = 0; c < titles.size(); ++c) {
        s.setCell(c, 0, Cell::text(titles.at(c)));
    }
    // Row 0 holds the titles, so data runs from 1 up to and including `rows`. Row r gets order
    // 50000 + r: linhas(20) ends with order 50020 and "CLIENTE 20", the two texts the print test
    // looks for in the PDF.
    for (int r = 1; r <= rows; ++r) {
        s.setCell(0, r, Cell::text(QString::number(50000 + r)));
        s.setCell(1, r, Cell::whole(1));
        s.setCell(2, r, Cell::text(QStringLiteral("M%1").arg(r)));
        s.setCell(3, r, Cell::text(QStringLiteral("CLIENTE %1").arg(r)));
    }
    return wb;
}

// Echoes every requested item unchanged, so the results match the request in count and order and
// carry nothing the request did not have. The export test sees such an answer as "Não encontrado"
// in the first data row.
ScriptedResponse nothingFound(const RecordedRequest &req)
{
    QJsonArray results;
    for (const QJsonValue &item : req.json().value("itens").toArray()) {
        QJsonObject r = item.toObject();
        results.append(r);
    }
    return ScriptedResponse::json(QJsonObject{{"resultados", results}});
}

} // namespace

class DialogosQtTest : public QObject {
    Q_OBJECT

    struct Window {
        // Declared before env because env's initialiser asks it for its address. Destruction runs
        // backwards: the window and its dialogs go first, then the environment, and the server
        // last.
        FakeBackend server;
        TestEnv env{server.baseUrl()};
        QWidget window;
        Window()
        {
            window.resize(1200, 800);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        ExcelTableDialog *processed(std::shared_ptr<Workbook> wb)
        {
            // The route has to be registered before the lookup starts, or the request would meet a
            // server without an answer for it.
            server.on("POST", "/api/excel-op/buscar-lote", nothingFound);
            ExcelTableDialog *d =
                ExcelTableDialog::open(&window, env.container(), std::move(wb), "pedidos.xlsx");
            th::click(th::findButton(d, QStringLiteral("Buscar OPs")));
            // Both conditions matter: the caller needs a sheet that has been looked up and a
            // dialog that is no longer busy, since export and print are clicked straight away.
            th::waitUntil([&] { return d->isProcessed() && !d->isProcessing(); });
            return d;
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        // The result is the folder the catalogue came from, empty when there was none. A failure
        // here stops the whole run, so a missing catalogue shows up as itself and not as wrong
        // button texts in later tests.
        QVERIFY(!translations::installQtTranslations(*QCoreApplication::instance()).isEmpty());
    }

    // How a dialog answers, with and without deleting itself on close.
    void awaitingADialog_data()
    {
        QTest::addColumn<bool>("deleteOnClose");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        // Two kinds times three answers give six rows. Only "accept" expects a value; a rejected
        // dialog and one destroyed unanswered must look the same to the caller.
        for (bool deleteOnClose : {true, false}) {
            const char *kind = deleteOnClose ? "delete on close: " : "kept: ";
            QTest::addRow("%saccepted", kind) << deleteOnClose << "accept" << true;
            QTest::addRow("%srejected", kind) << deleteOnClose << "reject" << false;
            QTest::addRow("%sdestroyed unanswered", kind) << deleteOnClose << "destroy" << false;
        }
    }
    void awaitingADialog()
    {
        QFETCH(bool, deleteOnClose);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        auto parent = std::make_unique<QWidget>();
        parent->show();
        // The QPointer turns null when the dialog is destroyed, whoever deletes it, which lets the
        // last check see that it is gone.
        QPointer<QDialog> dialog = new QDialog(parent.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        dialog->setProperty("escolha", QStringLiteral("a.xlsx"));
        // Two layers: the outer optional is set once the wait has ended, the inner one holds a
        // value only if the dialog was accepted. A rejection therefore gives a set outer and an
        // empty inner optional.
        std::optional<std::optional<QString>> got;
        // Kept in a named variable because the coroutine reaches its captures through the lambda
        // object. A temporary lambda would be gone after the first suspension, while the coroutine
        // still has to write to `got`.
        auto waiting = [&]() -> QCoro::Task<> {
            got = co_await ui::dialogResult(
                dialog.data(), [](QDialog &d) { return d.property("escolha").toString(); });
        };
        // A QCoro task starts running when it is called and goes on after the returned object is
        // dropped, so control comes back here as soon as the dialog is being awaited.
        waiting();
        // Nothing in this test shows the dialog, so its becoming visible is the work of
        // dialogResult().
        QVERIFY(th::waitUntil([&] { return dialog && dialog->isVisible(); }));
        if (answer == QLatin1String("accept")) {
            dialog->accept();
        } else if (answer == QLatin1String("reject")) {
            dialog->reject();
        } else {
            // Destroying the parent deletes the child dialog without accept() or reject(). The
            // wait must still end, or the coroutine would hang for good.
            parent.reset(); // its window goes away
        }
        QVERIFY(th::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(got->has_value(), accepted);
        if (accepted) {
            QCOMPARE(got->value(), QStringLiteral("a.xlsx"));
        }
        // This holds for the "kept" rows too: closing does not delete a dialog without
        // WA_DeleteOnClose, so the awaiting side has to.
        QVERIFY(th::waitUntil([&] { return dialog.isNull(); })); // not left behind
    }

    // The catalogue is taken from the first folder that has it; without one, Qt's texts stay
    // in English and the log says why.
    void catalogueFolders()
    {
        const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        QTemporaryDir empty;
        QTemporaryDir beside; // as deployed on Windows: one merged catalogue
        // The copy gets another name on purpose: the folder then holds only "qt_pt_BR.qm", while
        // qtDir offers "qtbase_pt_BR.qm". Both names must be accepted.
        QVERIFY(QFile::copy(QDir(qtDir).filePath("qtbase_pt_BR.qm"),
                            QDir(beside.path()).filePath("qt_pt_BR.qm")));
        QCoreApplication &app = *QCoreApplication::instance();
        // Two of the three folders have a catalogue, so the result proves that the order of the
        // list decides and that an empty folder is passed over.
        QCOMPARE(translations::installQtTranslations(app, {empty.path(), beside.path(), qtDir}),
                 beside.path());
        QCOMPARE(translations::installQtTranslations(app, {empty.path(), qtDir}), qtDir);
        th::LogCapture log;
        QCOMPARE(translations::installQtTranslations(app, {empty.path()}), QString());
        QVERIFY(log.contains(QStringLiteral("qtbase_pt_BR.qm não encontrado")));
        QVERIFY(translations::qtTranslationDirs().contains(qtDir));
    }

    // "Importar Excel": the open dialog in Portuguese; cancelled, nothing happens; a chosen file
    // opens the table.
    void importThroughTheOpenDialog()
    {
        Window w;
        auto *button = new QPushButton(QStringLiteral("Importar Excel"), &w.window);
        button->show();
        ImportarExcel importer(w.env.container(), &w.window, button);

        th::LogCapture log;
        th::click(button);
        QFileDialog *open = th::waitForFileDialog();
        QVERIFY(open);
        QCOMPARE(withoutMnemonic(th::fileDialogAcceptButton(open)->text()), QStringLiteral("Abrir"));
        QVERIFY(th::cancelFileDialog());
        // The log line marks the end of the cancelled import. Without this wait the two checks
        // below could pass before the importer had reacted at all.
        QVERIFY(th::waitUntil([&] { return log.contains("Nenhum arquivo selecionado"); }));
        QVERIFY(!th::currentNotice(&w.window));
        QVERIFY(button->isEnabled());

        th::click(button);
        QVERIFY(th::answerFileDialog(kSample));
        ExcelTableDialog *table = nullptr;
        // The lambda assigns `table` on each poll, so the pointer is ready for the checks once the
        // wait succeeds. The longer limit leaves room for reading a real workbook.
        QVERIFY(th::waitUntil(
            [&] { return (table = w.window.findChild<ExcelTableDialog *>()) != nullptr; }, 10000));
        QVERIFY(th::hasText(table, QStringLiteral("pedidos_exemplo.xlsx")));
        QCOMPARE(table->selectedSheetName(), QStringLiteral("Planilha1"));
    }

    // "Exportar Excel": the save dialog offers the suggested name; cancelled, nothing is written;
    // a chosen path receives the workbook.
    void exportThroughTheSaveDialog()
    {
        Window w;
        ExcelTableDialog *d = w.processed(linhas(3));
        QVERIFY(d && d->isProcessed());
        // Removes whatever notice the lookup left, so that the check after cancelling sees only
        // what the export does.
        NoticeHost::of(&w.window)->dismiss();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("saida.xlsx"));

        th::click(th::findButton(d, QStringLiteral("Exportar Excel")));
        QFileDialog *save = th::waitForFileDialog();
        QVERIFY(save);
        QCOMPARE(save->windowTitle(), QStringLiteral("Salvar Excel processado"));
        QCOMPARE(withoutMnemonic(th::fileDialogAcceptButton(save)->text()), QStringLiteral("Salvar"));
        // Only the start is compared: "pedidos" is the base of the file name given in processed(),
        // and the rest of the suggestion is left open.
        QVERIFY(save->findChild<QLineEdit *>("fileNameEdit")
                    ->text()
                    .startsWith(QStringLiteral("pedidos_processado_")));
        QVERIFY(th::cancelFileDialog());
        // The button being enabled again is the sign that the cancelled export is over; only then
        // does the absence of a notice mean something.
        QVERIFY(th::waitUntil([&] { return th::findButton(d, "Exportar Excel")->isEnabled(); }));
        QVERIFY(!th::currentNotice(&w.window));

        th::click(th::findButton(d, QStringLiteral("Exportar Excel")));
        QVERIFY(th::answerFileDialog(target));
        QVERIFY(th::waitForNotice(&w.window, QStringLiteral("Excel exportado com sucesso!")));
        const Workbook back = xlsx::readFile(target);
        // Column 0 held "Pedido" in linhas(). Reading "OP" there shows that the exported sheet
        // begins with the lookup's own column.
        QCOMPARE(back.sheet(QStringLiteral("Planilha1"))->text(0, 0), QStringLiteral("OP"));
        QCOMPARE(back.sheet(QStringLiteral("Planilha1"))->text(0, 1),
                 QStringLiteral("Não encontrado"));
    }

    // "Imprimir" in the preview: the print dialog in Portuguese, a PDF file with every page; a
    // long job leaves the window running and can be cancelled, leaving no file behind.
    void printThroughThePrintDialog()
    {
        Window w;
        ExcelTableDialog *d = w.processed(linhas(20));
        th::click(th::findButton(d, QStringLiteral("Imprimir")));
        ExcelPrintPreview *preview = nullptr;
        QVERIFY(th::waitUntil(
            [&] { return (preview = w.window.findChild<ExcelPrintPreview *>()) != nullptr; }));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("tabela.pdf"));

        // The spy must exist before the click, as a job reports twice: once when printing starts
        // and once, with false, when it ends. A count of 2 therefore means one finished job.
        QSignalSpy printing(preview, &ExcelPrintPreview::printingChanged);
        th::click(th::findButton(preview, QStringLiteral("Imprimir")));
        QPrintDialog *print = th::waitForPrintDialog();
        QVERIFY(print);
        QVERIFY(th::findButton(print, QStringLiteral("&Imprimir")));
        QVERIFY(th::answerPrintDialogToPdf(pdf));
        QVERIFY(th::waitUntil([&] { return printing.size() == 2; }, 20000));
        QCOMPARE(printing.last().first().toBool(), false);
        QVERIFY(th::waitForNotice(&w.window, QStringLiteral("Impressão concluída: 1 página")));
        QPdfDocument doc;
        QCOMPARE(doc.load(pdf), QPdfDocument::Error::None);
        QCOMPARE(doc.pageCount(), 1);
        // Without the line breaks of the narrow columns; the customer column is capitalised.
        const QString text =
            doc.getAllText(0).text().remove(QRegularExpression(QStringLiteral("\\s")));
        // Order 50020 is the last of the 20 rows, so finding it shows that the table was not cut
        // short. "CLIENTE 20" is printed as "Cliente 20" and loses its space above, hence
        // "Cliente20".
        QVERIFY2(text.contains(QStringLiteral("50020")) && text.contains(QStringLiteral("Cliente20")),
                 qPrintable(text.left(300)));
    }

    void longPrintKeepsTheWindowLiveAndCancels()
    {
        Window w;
        const std::shared_ptr<Workbook> wb = linhas(6000);
        const auto layout = ExcelPrintLayout::build(*wb->sheet("Planilha1"), "Planilha1");
        // A precondition for the rest: the job must be long enough for the timer to tick and for
        // the cancel click to arrive before the last page.
        QVERIFY(layout->pageCount() > 50);
        ExcelPrintPreview *preview = ExcelPrintPreview::open(&w.window, layout, "longa.xlsx");
        QTemporaryDir dir;

        // The whole job, with a timer ticking meanwhile.
        const QString all = dir.filePath(QStringLiteral("todas.pdf"));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        QSignalSpy printing(preview, &ExcelPrintPreview::printingChanged);
        th::click(th::findButton(preview, QStringLiteral("Imprimir")));
        QVERIFY(th::answerPrintDialogToPdf(all));
        // Started only after the print dialog is answered, so that ticks from the time spent in
        // the dialog do not count as proof of a live window.
        ticker.start(5);
        QVERIFY(th::waitUntil([&] { return printing.size() == 2; }, 120000));
        ticker.stop();
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks))); // the event loop ran
        QPdfDocument doc;
        QCOMPARE(doc.load(all), QPdfDocument::Error::None);
        QCOMPARE(doc.pageCount(), layout->pageCount());
        doc.close();

        // Cancelled on the way.
        const QString part = dir.filePath(QStringLiteral("parte.pdf"));
        th::click(th::findButton(preview, QStringLiteral("Imprimir")));
        QVERIFY(th::answerPrintDialogToPdf(part));
        OverlayDialog *progress = nullptr;
        // Waiting for a page text, and not just for the box, makes sure the job is under way when
        // it is cancelled.
        QVERIFY(th::waitUntil([&] {
            progress = w.window.findChild<OverlayDialog *>(QStringLiteral("ProgressoImpressao"));
            return progress && th::hasTextContaining(progress, QStringLiteral("Página "));
        }));
        th::screenshot(&w.window, QStringLiteral("impressao-progresso"));
        th::click(th::findButton(progress, QStringLiteral("Cancelar")));
        // The same spy goes on counting: two signals from the full job and two from the cancelled
        // one make four.
        QVERIFY(th::waitUntil([&] { return printing.size() == 4; }));
        QVERIFY(th::waitForNotice(&w.window, QStringLiteral("Impressão cancelada")));
        QVERIFY(!QFile::exists(part));
    }
};

// Creates the QApplication that initTestCase() casts to. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(DialogosQtTest)
#include "dialogos_qt.moc"
