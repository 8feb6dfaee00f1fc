/*
 * Drives the spreadsheet dialog and the import button with real clicks, while a local fake server
 * gives scripted answers to the lookup. The dialog tests share a fixture whose workbook is also
 * the one the dialog works on, so a test can check an effect both through the table model and in
 * the sheet underneath. File choice and print preview are replaced by hooks, which keeps modal
 * windows out of the run. Results arrive through the event loop: a test clicks, waits for a state
 * or a notice, and only then compares. The cell delegate and the print layout are also tested
 * directly, without a dialog.
 */
#include "features/dashboard/ops/excel_table_dialog.h"
#include "core/planilha/xlsx_reader.h"
#include "core/planilha/xlsx_writer.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "features/dashboard/ops/excel_cell_delegate.h"
#include "features/dashboard/ops/excel_print.h"
#include "features/dashboard/ops/excel_table_model.h"
#include "features/dashboard/ops/importar_excel.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QHeaderView>
#include <QPdfDocument>
#include <QPrinter>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The spreadsheet dialog against a fake backend: processing and its states, the failure path,
// closing while the lookup waits, edits, export, printing; and the import from the home's button.
namespace {

// Row 0 holds the titles, so order r lies in sheet row r but in model row r - 1, and three orders
// give a sheet of four rows. The "Obs" column gets a title and no values, which leaves it free for
// the edit tests.
std::shared_ptr<Workbook> pedidos(int rows = 3)
{
    auto wb = std::make_shared<Workbook>();
    Sheet &s = wb->addSheet("Planilha1");
    const QStringList titles{"Pedido", "Linha", "Material", "Cliente", "Obs"};
    for (int c = 0; c < titles.size(); ++c) {
        s.setCell(c, 0, Cell::text(titles.at(c)));
    }
    for (int r = 1; r <= rows; ++r) {
        s.setCell(0, r, Cell::text(QString::number(50000 + r)));
        s.setCell(1, r, Cell::whole(1));
        s.setCell(2, r, Cell::text("M" + QString::number(r)));
        s.setCell(3, r, Cell::text("CLIENTE " + QString::number(r)));
    }
    wb->addSheet("Resumo").setCell(0, 0, Cell::text("Total"));
    return wb;
}

// One result per item: OP 1000 + row with two sub-OPs for the first item.
ScriptedResponse answerFor(const RecordedRequest &req)
{
    // Answers by position in the request: the first item gets OP 1000, the second 1001, whatever
    // its order number. The three identifying fields are echoed from the item.
    QJsonArray results;
    const QJsonArray itens = req.json().value("itens").toArray();
    for (int i = 0; i < itens.size(); ++i) {
        const QJsonObject item = itens.at(i).toObject();
        QJsonObject r{{"pedido", item.value("pedido")},
                      {"linha", item.value("linha")},
                      {"material", item.value("material")},
                      {"codOp", 1000 + i},
                      {"status", "A"}};
        // Two sub-OPs on one order force an extra table row, so three orders become four rows and
        // the later orders move down by one. The row numbers expected in the tests rest on this.
        if (i == 0) {
            r.insert("subOps", QJsonArray{QJsonObject{{"codOp", 2000}, {"status", "F"}},
                                          QJsonObject{{"codOp", 2001}, {"status", "P"}}});
        }
        results.append(r);
    }
    return ScriptedResponse::json(QJsonObject{{"resultados", results}});
}

// Member order matters. The environment needs the server's address, so the server comes first;
// destruction runs backwards, so the window goes before the environment and the server it depends
// on.
struct Fixture {
    FakeBackend server;
    std::unique_ptr<TestEnv> env;
    QWidget window;
    std::shared_ptr<Workbook> workbook = pedidos();
    QTemporaryDir dir;
    // The answer of the replaced file chooser: a path to save to, or nullopt for a cancelled
    // choice.
    std::optional<QString> saveTo;
    std::shared_ptr<const ExcelPrintLayout> printed;
    ExcelTableDialog *dialog = nullptr;

    Fixture()
    {
        env = std::make_unique<TestEnv>(server.baseUrl(), true);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The hooks capture the fixture by pointer, so it has to outlive the dialog. The chooser
    // coroutine has no co_await and therefore finishes within the call, using the value saveTo has
    // at that moment.
    ExcelTableDialog::Hooks hooks()
    {
        ExcelTableDialog::Hooks h;
        h.escolherDestino = [this](QWidget *,
                                   QString suggested) -> QCoro::Task<std::optional<QString>> {
            lastSuggested = suggested;
            co_return saveTo;
        };
        h.mostrarImpressao = [this](QWidget *, std::shared_ptr<const ExcelPrintLayout> layout,
                                    QString) { printed = layout; };
        return h;
    }
    ExcelTableDialog *open()
    {
        dialog =
            ExcelTableDialog::open(&window, env->container(), workbook, "pedidos.xlsx", hooks());
        return dialog;
    }
    // Gives null when the dialog offers no such button, which the tests use to check which actions
    // a state allows.
    QAbstractButton *button(const QString &text) const { return th::findButton(dialog, text); }
    QString lastSuggested;
};

} // namespace

// Qt Test runs the private slots one by one. Every slot builds its own server, windows and data as
// locals, so none depends on what another left behind.
class ExcelTableDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void processesTheShownSheet()
    {
        Fixture f;
        f.server.on("POST", "/api/excel-op/buscar-lote", answerFor);
        ExcelTableDialog *d = f.open();
        QVERIFY(d);
        QVERIFY(th::hasText(d, "Selecione a planilha:"));
        QVERIFY(th::hasText(d, "pedidos.xlsx"));
        QCOMPARE(d->selectedSheetName(), QStringLiteral("Planilha1"));
        QCOMPARE(d->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Pedido"));
        QCOMPARE(d->table()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(f.button("Buscar OPs") && !f.button("Exportar Excel"));

        th::click(f.button("Buscar OPs"));
        // Checked straight after the click, with no event loop in between: the busy state must be
        // set before the click handler returns, not when the answer comes.
        QVERIFY(d->isProcessing());
        QVERIFY(th::waitUntil([&] { return d->isProcessed() && !d->isProcessing(); }));
        QVERIFY(th::waitForNotice(&f.window, "Excel processado com sucesso!"));
        QCOMPARE(th::currentNotice(&f.window)->color, Colors::success);
        // The three order lines travel in a single batch request.
        QCOMPARE(f.server.requests("/api/excel-op/buscar-lote").size(), 1);
        ExcelTableModel *m = d->model();
        // The five columns of the sheet plus four put in front of them; "Pedido" moves from column
        // 0 to column 4.
        QCOMPARE(m->columnCount(), 9);
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Sub OP"));
        QCOMPARE(m->rowCount(), 4); // three lines and one extra sub-OP row
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("1000"));
        // The second sub-OP of the first order has a row of its own, so the second order, OP 1001,
        // is found in row 2 instead of row 1.
        QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("2001"));
        QCOMPARE(m->index(2, 0).data().toString(), QStringLiteral("1001"));
        // Section 7 is the sheet's "Cliente" column, moved right from 3 by the four new ones. The
        // expected width is 255 pixels.
        QCOMPARE(d->table()->horizontalHeader()->sectionSize(7),
                 35 * 7 + 10); // widths from the sheet
        QVERIFY(f.button("Exportar Excel") && f.button("Imprimir") && !f.button("Buscar OPs"));

        // Another sheet: an empty header reads "Coluna N".
        d->selecionarPlanilha("Resumo");
        QCOMPARE(d->model()->columnCount(), 1);
        // The workbook is changed behind the model's back, so the test switches away and back to
        // have "Resumo" selected anew. The empty title has index 1 and is counted from one, hence
        // "Coluna 2".
        f.workbook->sheet("Resumo")->setCell(1, 0, Cell());
        f.workbook->sheet("Resumo")->setCell(2, 0, Cell::text("x"));
        d->selecionarPlanilha("Planilha1");
        d->selecionarPlanilha("Resumo");
        QCOMPARE(d->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Coluna 2"));
    }

    void lookupFailureStillOffersExportAndPrint()
    {
        Fixture f;
        f.server.on("POST", "/api/excel-op/buscar-lote",
                    ScriptedResponse::json(QJsonObject{}, 500));
        ExcelTableDialog *d = f.open();
        th::click(f.button("Buscar OPs"));
        QVERIFY(th::waitForNotice(
            &f.window, "Excel processado com avisos: Exception: Erro ao buscar OPs em lote: 500"));
        QCOMPARE(th::currentNotice(&f.window)->color, Colors::warning);
        QCOMPARE(th::currentNotice(&f.window)->durationMs, 5000);
        // A failed lookup still ends in the processed state: the OP columns are there with empty
        // cells, and the table can be exported and printed.
        QVERIFY(d->isProcessed());
        QCOMPARE(d->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("OP"));
        QCOMPARE(d->model()->index(0, 0).data().toString(), QString());
        QVERIFY(f.button("Exportar Excel") && f.button("Imprimir"));
    }

    // Closing the dialog while the answer is awaited aborts the request: nothing is written,
    // nothing is shown.
    void closingWhileTheLookupWaits()
    {
        Fixture f;
        ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"resultados", QJsonArray{}}});
        slow.delayMs = 1500;
        f.server.on("POST", "/api/excel-op/buscar-lote", slow);
        ExcelTableDialog *d = f.open();
        // Becomes null when the dialog is destroyed; after that the raw pointer d must not be
        // used.
        QPointer<ExcelTableDialog> alive(d);
        th::click(f.button("Buscar OPs"));
        // The request has to reach the server before the dialog closes, otherwise the test would
        // not cover closing with an answer pending.
        QVERIFY(f.server.waitForRequests(1));
        th::click(th::findByText(d, "close") ? th::findByText(d, "close")
                                             : d->findChild<QPushButton *>("ExcelDialogClose"));
        QVERIFY(th::waitUntil([&] { return alive.isNull(); }));
        // Longer than the 1500 ms delay of the answer, so a reply that was still being handled
        // would have shown its effect before the checks below.
        QTest::qWait(1800);
        QVERIFY(!th::currentNotice(&f.window));
        const Sheet &s = *f.workbook->sheet("Planilha1");
        // The new titles are put into the sheet before the answer arrives, so "OP" is present. The
        // cell below it is empty and the sheet still has four rows, as no extra sub-OP row was
        // added.
        QCOMPARE(s.text(0, 0), QStringLiteral("OP"));
        QCOMPARE(s.text(0, 1), QString());
        QCOMPARE(s.rowCount(), 4);
    }

    // Edits go into the cell their row addresses at that moment, and not while a lookup runs.
    // The cells keep their laid-out texts by width: a column made narrower shows the text
    // elided, made wide again the whole text, and a line break never starts a second line.
    void cellTextsFollowTheColumnWidth()
    {
        const ExcelCellDelegate delegate;
        const QFont font = Theme::font(10);
        const QString cliente = QStringLiteral("CONFECÇÕES AURORA LTDA");
        // One pixel above the measured width, so the text counts as fitting; half of this width is
        // then sure to be too small.
        const int whole = QFontMetrics(font).horizontalAdvance(cliente) + 1;
        QCOMPARE(delegate.shownText(cliente, whole, font), cliente);
        const QString narrow = delegate.shownText(cliente, whole / 2, font);
        QVERIFY2(narrow.endsWith(QChar(0x2026)) && narrow.size() < cliente.size(),
                 qPrintable(narrow));
        QVERIFY(QFontMetrics(font).horizontalAdvance(narrow) <= whole / 2);
        // Repeats the first call on the same delegate after the narrow one, so an elided text kept
        // from the other width would be noticed.
        QCOMPARE(delegate.shownText(cliente, whole, font), cliente);
        // Each line break character turns into one space, so "\r\n" leaves two.
        QCOMPARE(delegate.shownText(QStringLiteral("a\nb\r\nc"), 400, font),
                 QStringLiteral("a b  c"));
    }

    void editsOfTheLastColumn()
    {
        Fixture f;
        ScriptedResponse slowAnswer;
        // The 300 ms delay keeps the lookup running while the edit below is tried and refused.
        f.server.on("POST", "/api/excel-op/buscar-lote", [](const RecordedRequest &r) {
            ScriptedResponse s = answerFor(r);
            s.delayMs = 300;
            return s;
        });
        ExcelTableDialog *d = f.open();
        ExcelTableModel *m = d->model();
        // Before processing, "Obs" at column 4 can be edited and its neighbour cannot. Processing
        // moves that column to 8, and the right to edit moves with it.
        QVERIFY(!(m->flags(m->index(1, 3)) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(1, 4)) & Qt::ItemIsEditable);
        QVERIFY(m->setData(m->index(1, 4), "antes"));
        // The model takes row then column and leaves out the title row, while the sheet takes
        // column then row and counts it: model index (1, 4) is sheet cell (4, 2).
        QCOMPARE(f.workbook->sheet("Planilha1")->cell(4, 2).kind(), CellKind::Text);

        th::click(f.button("Buscar OPs"));
        QVERIFY(!(m->flags(m->index(1, 8)) & Qt::ItemIsEditable));
        // The answer inserts rows, so an index taken during the lookup could point to another
        // order afterwards.
        QVERIFY(!m->setData(m->index(1, 8), "durante"));
        QVERIFY(th::waitUntil([&] { return d->isProcessed() && !d->isProcessing(); }));
        // The order line of row 2 moved down by the extra sub-OP row and right by four columns.
        QCOMPARE(m->index(2, 8).data().toString(), QStringLiteral("antes"));
        QVERIFY(m->setData(m->index(3, 8), "depois"));
        // Model row 3 is the third order after the shift; with the title row it is sheet row 4.
        QCOMPARE(f.workbook->sheet("Planilha1")->text(8, 4), QStringLiteral("depois"));
    }

    void exportWritesTheWholeWorkbook()
    {
        Fixture f;
        f.server.on("POST", "/api/excel-op/buscar-lote", answerFor);
        ExcelTableDialog *d = f.open();
        th::click(f.button("Buscar OPs"));
        QVERIFY(th::waitUntil([&] { return d->isProcessed() && !d->isProcessing(); }));
        // A fixed clock makes the suggested name predictable: 14:07:09 on 5 March 2025 gives the
        // ending 20250305_140709.
        f.env->clock().setNow(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)));
        const QString target = f.dir.filePath("saida.xlsx");
        f.saveTo = target;
        th::click(f.button("Exportar Excel"));
        QVERIFY(th::waitForNotice(&f.window, "Excel exportado com sucesso!"));
        QCOMPARE(f.lastSuggested, QStringLiteral("pedidos_processado_20250305_140709.xlsx"));
        const Workbook back = xlsx::readFile(target);
        QCOMPARE(back.sheetNames(), (QStringList{"Planilha1", "Resumo"}));
        QCOMPARE(back.sheet("Planilha1")->text(0, 1), QStringLiteral("1000"));
        // One title row, three orders and the extra sub-OP row, read back from the file on disk.
        QCOMPARE(back.sheet("Planilha1")->rowCount(), 5);

        // A failed write leaves the file that was there; a cancelled dialog writes and shows
        // nothing.
        NoticeHost::of(&f.window)->clearHistory();
        // The folder does not exist, so the file cannot be created there.
        f.saveTo = f.dir.filePath("nao-existe/saida.xlsx");
        th::click(f.button("Exportar Excel"));
        QVERIFY(th::waitForNotice(&f.window, "Erro ao exportar Excel: "));
        QCOMPARE(th::currentNotice(&f.window)->color, Colors::danger);
        // The button must be usable again after a failure, and a click on a disabled button would
        // do nothing in the next step.
        QVERIFY(th::waitUntil([&] { return f.button("Exportar Excel")->isEnabled(); }));
        f.saveTo = std::nullopt;
        // Removes the error notice first, so that finding none at the end shows the cancelled
        // export stayed silent.
        NoticeHost::of(&f.window)->dismiss();
        th::click(f.button("Exportar Excel"));
        QVERIFY(th::waitUntil([&] { return f.button("Exportar Excel")->isEnabled(); }));
        QVERIFY(!th::currentNotice(&f.window));
        QCOMPARE(xlsx::readFile(target).sheet("Planilha1")->rowCount(), 5);
    }

    // The printed table: titles on every page, every column within the page, date and name
    // columns transformed.
    void printsToPdf()
    {
        Sheet s;
        for (int c = 0; c < 20; ++c) {
            s.setCell(c, 0, Cell::text(c == 5 ? "Qtd (pçs)" : QStringLiteral("T%1").arg(c)));
        }
        for (int r = 1; r <= 150; ++r) {
            for (int c = 0; c < 20; ++c) {
                s.setCell(c, r, Cell::text(QStringLiteral("r%1c%2").arg(r).arg(c)));
            }
            s.setCell(7, r, Cell::text("MARIA DA SILVA"));
            s.setCell(10, r, Cell::text("2025-03-05"));
            // Sixty letters without a space cannot break between words; this tests that a wide
            // column is squeezed into the page instead of pushing the table over its edge.
            s.setCell(19, r, Cell::text(QString(60, u'x')));
        }
        const auto layout = ExcelPrintLayout::build(s, "Planilha1");
        QVERIFY(layout->pageCount() >= 2);
        // The 0.01 allows for rounding in the sum of the column widths.
        QVERIFY(layout->tableWidth() <=
                ExcelPrintLayout::kPageWidth - 2 * ExcelPrintLayout::kMargin + 0.01);
        // Fitting the table to the page must not shrink the last column to nothing.
        QVERIFY(layout->columnWidths().at(19) > 0);

        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("t.pdf"));
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(4, 4, 4, 4), QPageLayout::Point));
        QVERIFY(layout->print(printer));
        QPdfDocument pdf;
        QCOMPARE(pdf.load(dir.filePath("t.pdf")), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), layout->pageCount());
        // A4 is 210 mm wide, and 210 / 25.4 * 72 gives 595.28 points.
        QVERIFY(qAbs(pdf.pagePointSize(0).width() - 595.28) < 1);
        // Narrow columns wrap their texts, even inside words: compare without the line breaks.
        const QString page2 = pdf.getAllText(1).text().remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(page2.startsWith("T0") && page2.contains("T19") && page2.contains("Qtd"),
                 qPrintable(page2.left(300)));
        QVERIFY(!page2.contains("pçs"));
        QVERIFY(page2.contains("05/03/2025"));
        QVERIFY(page2.contains("MariaDaSILVA"));
    }

    void printingHandsALayoutToThePreview()
    {
        Fixture f;
        f.server.on("POST", "/api/excel-op/buscar-lote", answerFor);
        ExcelTableDialog *d = f.open();
        th::click(f.button("Buscar OPs"));
        QVERIFY(th::waitUntil([&] { return d->isProcessed() && !d->isProcessing(); }));
        th::click(f.button("Imprimir"));
        QVERIFY(th::waitUntil([&] { return f.printed != nullptr; }));
        // The title "OP" shows that the layout comes from the processed sheet, not from the
        // workbook as first opened.
        QCOMPARE(f.printed->titles().first(), QStringLiteral("OP"));
        QCOMPARE(f.printed->pageCount(), 1);
    }

    // The import: cancelled (nothing happens), a legacy file (the read notice), and a large file
    // read in a worker while the window keeps running and the button waits.
    void importFromTheHomeButton()
    {
        FakeBackend server;
        TestEnv env(server.baseUrl(), true);
        QWidget home;
        home.resize(1000, 700);
        auto *button = new QPushButton("Importar Excel", &home);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        ImportarExcel importer(env.container(), &home, button);
        QTemporaryDir dir;
        std::optional<QString> chosen;
        // Captures chosen by reference, so assigning it before a click decides what that click
        // picks.
        importer.setEscolherArquivo(
            [&](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return chosen; });

        // Set up before the click so that the message cannot be missed. A cancelled choice shows
        // no notice, so the log is what the test waits for.
        th::LogCapture log;
        th::click(button);
        QVERIFY(th::waitUntil([&] { return log.contains("Nenhum arquivo selecionado"); }));
        QVERIFY(!th::currentNotice(&home));

        QFile xls(dir.filePath("antigo.xls"));
        QVERIFY(xls.open(QIODevice::WriteOnly));
        xls.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'));
        // Closing writes out the buffered bytes before the importer opens the file.
        xls.close();
        chosen = xls.fileName();
        th::click(button);
        QVERIFY(th::waitForNotice(&home, "Erro ao ler arquivo: formato .xls (Excel 97-2003) não "
                                         "suportado; salve a planilha como .xlsx"));
        QCOMPARE(th::currentNotice(&home)->durationMs, 3000);

        Workbook big;
        Sheet &s = big.addSheet("Planilha1");
        // 60000 rows of 8 cells, 480000 in all, make the read last long enough for the ticker
        // below to be observed.
        for (int r = 0; r < 60000; ++r) {
            for (int c = 0; c < 8; ++c) {
                s.setCell(c, r,
                          r == 0 ? Cell::text(QStringLiteral("T%1").arg(c))
                                 : Cell::whole(r * 10 + c));
            }
        }
        chosen = dir.filePath("grande.xlsx");
        xlsx::writeFile(big, *chosen);
        int ticks = 0;
        QTimer ticker;
        // The timer fires only while the window's thread is in its event loop, so a read that
        // blocked this thread would hold the count down. Five ticks at 10 ms need about 50 ms of
        // running loop.
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        th::click(button);
        // The replaced chooser answers at once, so the read has begun and the button is disabled
        // by the time the click returns; no second import can be started from it.
        QVERIFY(importer.isReading());
        QVERIFY(!button->isEnabled());
        QVERIFY(th::waitUntil([&] { return !importer.isReading(); }, 30000));
        QVERIFY2(ticks >= 5,
                 qPrintable(QString::number(ticks))); // the event loop ran during the read
        QVERIFY(button->isEnabled());
        auto *dialog = home.findChild<ExcelTableDialog *>();
        QVERIFY(dialog);
        // The first of the 60000 rows becomes the header, which leaves 59999.
        QCOMPARE(dialog->model()->rowCount(), 59999);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the definition.
QTEST_MAIN(ExcelTableDialogTest)
#include "excel_table_dialog.moc"
