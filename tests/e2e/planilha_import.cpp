/*
 * Drives a workbook from file to screen and back to file, once through the window and once through
 * the application's command line, with a live demo server answering the lookups. Each window test
 * builds its own application object and works on the spreadsheet dialog, its table model and the
 * print preview; the command-line test starts the binary as a separate process. Results are judged
 * on what was written: exported workbooks are read again from disk, and the printed PDF is
 * searched for text. Server faults are set just before the lookup they should affect, and the
 * server is reset before each test.
 */
#include "app/my_app.h"
#include "core/helper/translations.h"
#include "core/planilha/xlsx_reader.h"
#include "core/routes/router.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "features/dashboard/ops/excel_print.h"
#include "features/dashboard/ops/excel_print_preview.h"
#include "features/dashboard/ops/excel_table_dialog.h"
#include "features/dashboard/ops/excel_table_model.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "features/dashboard/ops/importar_excel.h"
#include "support/devserver.h"
#include "support/qt_dialogs.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The sample order workbook against the demo backend: imported from the home's button through
// the open dialog, looked up, edited in the last column, exported through the save dialog and
// read back, printed to a PDF file through the print dialog; a failed lookup; the print preview
// of a long sheet; and the headless mode on the same file.
//
// With ORVANTO_SCREENSHOT_DIR set, pictures of each step are saved.
namespace {

const QString kSample = QStringLiteral(ORVANTO_SOURCE_ASSETS_DIR "/planilhas/pedidos_exemplo.xlsx");
// Both faults target the batch lookup and carry a count of 1. The 800 ms delay holds the lookup
// open long enough to see the progress part way.
const QByteArray kSlowLookup = R"({"path":"/api/excel-op/buscar-lote","delayMs":800,"times":1})";
const QByteArray kFailingLookup = R"({"path":"/api/excel-op/buscar-lote","status":500,"times":1})";

// Collects the first cells of one row for a single comparison. Cells are addressed column first,
// then row, both from 0, so s.text(13, 4) elsewhere is column 13 of row 4.
QStringList rowTexts(const Sheet &s, int row, int count)
{
    QStringList out;
    for (int c = 0; c < count; ++c) {
        out << s.text(c, row);
    }
    return out;
}

} // namespace

class PlanilhaImportTest : public QObject {
    Q_OBJECT

    struct App {
        TestEnv env{devserver::baseUrl()};
        MyApp app{env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")}};
        // Stays null if the dashboard isn't reached within 5 seconds or the page is of another
        // type. A constructor can't report a failed check to the test, so each test verifies this
        // pointer first.
        GerenciarOps *home = nullptr;
        App()
        {
            app.resize(th::windowSize());
            app.show();
            if (th::waitForRoute(app.router(), QStringLiteral("/dashboard"), 5000)) {
                home = qobject_cast<GerenciarOps *>(app.router().currentPage());
            }
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // Theme and translations are installed once for the whole run, since they belong to the
        // application object that all tests share.
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        translations::installQtTranslations(*QCoreApplication::instance()); // as the application
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
        QVERIFY2(QFile::exists(kSample), qPrintable(kSample));
    }
    void init() { QVERIFY(devserver::reset()); }

    // Through Qt's own dialogs, as a user: nothing replaced.
    void importLookUpEditExport()
    {
        App a;
        QVERIFY(a.home);
        // The directory and everything exported or printed into it are removed when the test
        // returns.
        QTemporaryDir dir;
        const QString target = dir.filePath("saida.xlsx");

        QAbstractButton *importar = th::findButton(a.home, QStringLiteral("Importar Excel"));
        QVERIFY(importar);
        th::click(importar);
        QFileDialog *open = th::waitForFileDialog();
        QVERIFY(open);
        open->resize(760, 480);
        th::screenshot(open, QStringLiteral("planilha-0-abrir"));
        QVERIFY(th::answerFileDialog(kSample));
        ExcelTableDialog *d = nullptr;
        // The dialog appears only after the chosen file has been handled, so it is polled for, and
        // the lambda keeps the pointer it finds.
        QVERIFY(th::waitUntil(
            [&] { return (d = a.app.findChild<ExcelTableDialog *>()) != nullptr; }, 10000));
        QVERIFY(th::hasText(d, QStringLiteral("pedidos_exemplo.xlsx")));
        QVERIFY(th::findButton(d, QStringLiteral("Planilha2")));
        QTest::qWait(200);
        th::screenshot(&a.app, QStringLiteral("planilha-1-antes"));

        QVERIFY(devserver::fault(kSlowLookup));
        th::click(th::findButton(d, QStringLiteral("Buscar OPs")));
        // Waits for at least 30% while the delayed lookup is still open, so the picture shows the
        // work in progress.
        QVERIFY(th::waitUntil([&] { return d->progress() >= 0.3; }));
        QTest::qWait(100);
        th::screenshot(&a.app, QStringLiteral("planilha-2-durante"));
        QVERIFY(th::waitForNotice(&a.app, QStringLiteral("Excel processado com sucesso!"), 10000));
        QTest::qWait(200);
        th::screenshot(&a.app, QStringLiteral("planilha-3-depois"));

        // Order line 50001/2 (OP 26010, sub-products expected but none yet): type an observation
        // into its last cell with the keyboard.
        ExcelTableModel *m = d->model();
        // Finds the row by the OP in column 0 instead of a fixed position. If nothing matches, row
        // stays -1 and the check after the loop stops the test.
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 0).data().toString() == QStringLiteral("26010")) {
                row = r;
            }
        }
        QVERIFY(row >= 0);
        const QModelIndex obs = m->index(row, m->columnCount() - 1);
        // The cell is scrolled into view and made current before editing starts, since the last
        // column may lie outside the visible part of the table.
        d->table()->scrollTo(obs);
        d->table()->setCurrentIndex(obs);
        d->table()->edit(obs);
        // The inline editor is taken from the keyboard focus, so this also checks that the user
        // could type right away.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("urgente"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(th::waitUntil([&] {
            return obs.data().toString() == QStringLiteral("urgente");
        })); // committed from the event loop
        th::screenshot(&a.app, QStringLiteral("planilha-4-editado"));

        th::click(th::findButton(d, QStringLiteral("Exportar Excel")));
        QFileDialog *save = th::waitForFileDialog();
        QVERIFY(save);
        QCOMPARE(save->windowTitle(), QStringLiteral("Salvar Excel processado"));
        save->resize(760, 480);
        th::screenshot(save, QStringLiteral("planilha-5-salvar"));
        QVERIFY(th::answerFileDialog(target));
        QVERIFY(th::waitForNotice(&a.app, QStringLiteral("Excel exportado com sucesso!"), 10000));
        // Reads the exported file from disk, so the checks cover what was saved and not what the
        // table shows.
        const Workbook back = xlsx::readFile(target);
        QCOMPARE(back.sheetNames(), (QStringList{"Planilha1", "Planilha2"}));
        // Refers into the workbook above, which has to stay alive while this sheet is used.
        const Sheet &s = *back.sheet("Planilha1");
        QCOMPARE(rowTexts(s, 0, 6),
                 (QStringList{"OP", "Status", "Sub OP", "Status", "Pedido", "Material"}));
        // OP 26001 has three sub-products and so takes three rows. Its number and status stand
        // only in the first, while the order and material are repeated: 26001 with 26002, then
        // blank with 26003, then blank with 26004.
        QCOMPARE(rowTexts(s, 1, 6), (QStringList{"26001", "P", "26002", "F", "50001", "10011"}));
        QCOMPARE(rowTexts(s, 2, 6), (QStringList{"", "", "26003", "F", "50001", "10011"}));
        QCOMPARE(rowTexts(s, 3, 6), (QStringList{"", "", "26004", "P", "50001", "10011"}));
        // An OP without its expected sub-products keeps one row, with "Não encontrado" and "N/A"
        // in the sub-product columns.
        QCOMPARE(rowTexts(s, 4, 5), (QStringList{"26010", "A", "Não encontrado", "N/A", "50001"}));
        QCOMPARE(s.text(13, 4), QStringLiteral("urgente"));
        QCOMPARE(s.cell(12, 1).kind(), CellKind::Date); // "Data Entrega" stays a date
        QCOMPARE(s.columnWidths().at(7), 35.0);
        // Counts the order lines for which no OP was found. Only column 0 is examined, so the same
        // text in the sub-product column of row 4 doesn't count, and the loop starts at 1 to skip
        // the header.
        int notFound = 0;
        for (int r = 1; r < s.rowCount(); ++r) {
            notFound += s.text(0, r) == QStringLiteral("Não encontrado") ? 1 : 0;
        }
        QCOMPARE(notFound, 2);
        // The lookup ran on the first sheet alone, so the second keeps its original header.
        QCOMPARE(back.sheet("Planilha2")->text(0, 0),
                 QStringLiteral("Pedido/Linha")); // not processed

        // The print preview of the processed sheet.
        th::click(th::findButton(d, QStringLiteral("Imprimir")));
        ExcelPrintPreview *preview = nullptr;
        QVERIFY(th::waitUntil(
            [&] { return (preview = a.app.findChild<ExcelPrintPreview *>()) != nullptr; }, 10000));
        QVERIFY(th::hasTextContaining(preview, QStringLiteral("Página 1 de ")));
        th::screenshot(&a.app, QStringLiteral("planilha-6-impressao"));

        // Printed to a PDF file through the print dialog.
        const QString pdf = dir.filePath("tabela.pdf");
        // The spy is connected before the click so that no change is missed. The second change is
        // taken as the end of printing, and only then is the file opened.
        QSignalSpy printing(preview, &ExcelPrintPreview::printingChanged);
        th::click(th::findButton(preview, QStringLiteral("Imprimir")));
        QPrintDialog *print = th::waitForPrintDialog();
        QVERIFY(print);
        th::screenshot(print, QStringLiteral("planilha-6b-dialogo-impressao"));
        QVERIFY(th::answerPrintDialogToPdf(pdf));
        QVERIFY(th::waitUntil([&] { return printing.size() == 2; }, 30000));
        QPdfDocument doc;
        QCOMPARE(doc.load(pdf), QPdfDocument::Error::None);
        QVERIFY(doc.pageCount() >= 1);
        // Text extracted from a PDF can have spaces or line breaks inside a number. Removing all
        // whitespace lets "26001" match even if it was read as "260 01".
        QVERIFY(doc.getAllText(0).text().remove(QRegularExpression("\\s")).contains("26001"));
    }

    // The combined layout in delivery-date mode, with a lookup that fails first.
    void failedLookupThenDeliveryDates()
    {
        App a;
        QVERIFY(a.home);
        auto excel = std::make_shared<Workbook>(xlsx::readFile(kSample));
        // Opens the dialog directly on a workbook read by the test, which skips the home button
        // and the file dialog.
        ExcelTableDialog *d =
            ExcelTableDialog::open(&a.app, a.env.container(), excel, "pedidos_exemplo.xlsx");
        // The sheet is chosen before the lookup, because the lookup works on the selected sheet.
        d->selecionarPlanilha(QStringLiteral("Planilha2"));
        QVERIFY(devserver::fault(kFailingLookup));
        th::click(th::findButton(d, QStringLiteral("Buscar OPs")));
        QVERIFY(th::waitForNotice(
            &a.app,
            QStringLiteral(
                "Excel processado com avisos: Exception: Erro ao buscar OPs em lote: 500"),
            10000));
        QTest::qWait(200);
        th::screenshot(&a.app, QStringLiteral("planilha-7-falha"));
        // A failed lookup ends in a warning and not in a dead end: the result can still be
        // exported, and column 4 has its delivery-date heading.
        QVERIFY(th::findButton(d, QStringLiteral("Exportar Excel")));
        QCOMPARE(d->model()->headerData(4, Qt::Horizontal).toString(),
                 QStringLiteral("Data Entrega"));
    }

    // A long sheet prints page by page; the preview shows the second page on request.
    void printPreviewOfALongSheet()
    {
        App a;
        QVERIFY(a.home);
        Workbook wb = xlsx::readFile(kSample);
        Sheet &s = *wb.sheet("Planilha1");
        // Copies the data rows without the header. The copy is needed because inserting into the
        // sheet can move its rows in memory, which would invalidate iterators into them.
        const std::vector<Row> lines(s.rows().begin() + 1, s.rows().end());
        // Fifteen copies are added to the original, so n data rows become 16n under one header,
        // enough to fill more than one page.
        for (int copy = 0; copy < 15; ++copy) {
            s.mutableRows().insert(s.mutableRows().end(), lines.begin(), lines.end());
        }
        s.invalidateWidth();
        // The workbook is moved into shared ownership, so the sheet reference above must not be
        // used from here on.
        auto excel = std::make_shared<Workbook>(std::move(wb));
        ExcelTableDialog *d =
            ExcelTableDialog::open(&a.app, a.env.container(), excel, "pedidos_longos.xlsx");
        th::click(th::findButton(d, QStringLiteral("Buscar OPs")));
        QVERIFY(th::waitForNotice(&a.app, QStringLiteral("Excel processado com sucesso!"), 10000));
        th::click(th::findButton(d, QStringLiteral("Imprimir")));
        ExcelPrintPreview *preview = nullptr;
        QVERIFY(th::waitUntil(
            [&] { return (preview = a.app.findChild<ExcelPrintPreview *>()) != nullptr; }, 10000));
        QTest::qWait(200);
        th::screenshot(&a.app, QStringLiteral("planilha-8-impressao-p1"));
        // Pages are numbered from 0 here but from 1 on screen: setPage(1) shows "Página 2 de ".
        preview->setPage(1);
        QVERIFY(th::hasTextContaining(preview, QStringLiteral("Página 2 de ")));
        QTest::qWait(100);
        th::screenshot(&a.app, QStringLiteral("planilha-9-impressao-p2"));
    }

    void headlessMode()
    {
        QTemporaryDir dir;
        // Runs the application with the "planilha" argument, which selects the headless mode, and
        // returns its exit code, or -1 if it hasn't finished within 60 seconds. Error output is
        // stored only when the caller passes a string, and is left untouched on a timeout.
        auto run = [&](const QStringList &args, QString *err = nullptr) {
            QProcess p;
            // Starts from the full system environment and removes only the display settings, so
            // paths and other variables still reach the process.
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.remove(QStringLiteral("DISPLAY"));
            e.remove(QStringLiteral("QT_QPA_PLATFORM")); // no display and no platform plugin needed
            p.setProcessEnvironment(e);
            p.start(QStringLiteral(ORVANTO_APP_BINARY), QStringList{"planilha"} + args);
            if (!p.waitForFinished(60000)) {
                return -1;
            }
            if (err) {
                *err = QString::fromUtf8(p.readAllStandardError());
            }
            return p.exitCode();
        };
        const QString out1 = dir.filePath("p1.xlsx");
        QString err;
        QCOMPARE(run({kSample, "-o", out1, "--base-url", devserver::baseUrl()}, &err), 0);
        // Progress and outcome both go to the error stream, so that is where they are checked.
        QVERIFY2(err.contains("Excel processado com sucesso!") && err.contains("Processando: 100%"),
                 qPrintable(err));
        QCOMPARE(xlsx::readFile(out1).sheet("Planilha1")->text(0, 1), QStringLiteral("26001"));

        const QString out2 = dir.filePath("p2.xlsx");
        QCOMPARE(run({kSample, "-o", out2, "--planilha", "Planilha2", "--base-url",
                      devserver::baseUrl()}),
                 0);
        // With a named sheet the output is in delivery-date form: column 4 gets the heading and
        // row 1 a text of two digits, two digits and four digits separated by slashes. Only the
        // shape is checked, so the test doesn't depend on a particular day.
        const Workbook p2 = xlsx::readFile(out2);
        QCOMPARE(p2.sheet("Planilha2")->text(4, 0), QStringLiteral("Data Entrega"));
        QVERIFY(QRegularExpression("^\\d{2}/\\d{2}/\\d{4}$")
                    .match(p2.sheet("Planilha2")->text(4, 1))
                    .hasMatch());
        // A processed first sheet would start with "OP", as in the export test. "Pedido" shows
        // that it was left as it was.
        QCOMPARE(p2.sheet("Planilha1")->text(0, 0),
                 QStringLiteral("Pedido")); // only the named sheet

        // Set right before the run, so that the new process is the one that meets it.
        QVERIFY(devserver::fault(kFailingLookup));
        QCOMPARE(
            run({kSample, "-o", dir.filePath("p3.xlsx"), "--base-url", devserver::baseUrl()}, &err),
            1);
        QVERIFY2(
            err.contains("Excel processado com avisos: Exception: Erro ao buscar OPs em lote: 500"),
            qPrintable(err));
        // Exit code 1 means finished with warnings: the output file is written all the same.
        QVERIFY(QFile::exists(dir.filePath("p3.xlsx")));

        // This file was never created in the fresh directory, so reading fails and the exit code
        // is 2, distinct from the 1 of a failed lookup.
        QCOMPARE(run({dir.filePath("nada.xlsx"), "--base-url", devserver::baseUrl()}, &err), 2);
        QVERIFY2(err.contains("Erro ao ler arquivo: "), qPrintable(err));
        QCOMPARE(run({"--help"}), 0);
    }
};

QTEST_MAIN(PlanilhaImportTest)
#include "planilha_import.moc"
