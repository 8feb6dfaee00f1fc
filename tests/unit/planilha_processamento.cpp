/*
 * Checks how an order sheet becomes a lookup request and how the answer is written back into the
 * same sheet. preparar finds the columns, inserts the result columns on the left and returns the
 * request together with the sheet row of each item. escreverResultados takes that return value and
 * the answer, so it has to run on the sheet preparar has already changed. processar runs the whole
 * chain around an awaited lookup. Smaller tests cover the date, print and file-name texts and the
 * filling of empty cells.
 */
#include "core/helper/errors.h"
#include "core/planilha/excel_processamento.h"

#include <QTest>

using namespace planilha;

// The processing of customer order sheets, on sheets built in memory.
namespace {

// The first list becomes row 0, where the tests put the titles. An empty string sets no cell at
// all, which is how the tests make holes; emptyCellsBecomeEmptyTexts depends on that.
Sheet sheetOf(const QList<QStringList> &rows)
{
    Sheet s;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            if (!rows.at(r).at(c).isEmpty()) {
                s.setCell(c, r, Cell::text(rows.at(r).at(c)));
            }
        }
    }
    return s;
}

// Reads up to the width of the sheet, not of the row, so a short row ends in empty strings and an
// expected list has to name every column.
QStringList rowTexts(const Sheet &s, int row)
{
    QStringList out;
    for (int c = 0; c < s.columnCount(); ++c) {
        out << s.text(c, row);
    }
    return out;
}

ExcelOpResponseItem result(std::optional<qint64> codOp, std::optional<QString> status,
                           QList<std::pair<qint64, QString>> subOps = {},
                           bool temSubproduto = false,
                           std::optional<QString> dataEntrega = std::nullopt)
{
    ExcelOpResponseItem r;
    // Order, line and material are the same in every result, whatever the sheet holds. The tests
    // still expect each result on its own item's row, so results are matched to items by position.
    r.pedido = QStringLiteral("1");
    r.linha = 1;
    r.material = QStringLiteral("M");
    r.codOp = codOp;
    r.status = std::move(status);
    QList<SubOpData> subs;
    for (const auto &[cod, st] : subOps) {
        // An empty status here means no status; the sheet then shows N/A, as for sub-OP 700 in
        // resultsWithSubOpRows.
        subs.append(SubOpData{cod, st.isEmpty() ? std::nullopt : std::optional<QString>(st)});
    }
    r.subOps = subs;
    r.temSubproduto = temSubproduto;
    r.dataEntrega = std::move(dataEntrega);
    return r;
}

// Returns an empty string when nothing was thrown, so comparing the result with a message also
// fails if the call succeeds. Exceptions not derived from std::exception pass through.
QString failureOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return {};
}

// Expected both when no order column is found and when an order column has no line column beside
// it.
const QString kFormatMessage =
    QStringLiteral("Exception: Colunas obrigatórias não encontradas.\n"
                   "Formato aceito 1: Colunas \"Pedido\", \"Linha\" e \"Material\"\n"
                   "Formato aceito 2: Colunas \"Pedido/Linha\" e \"Material\"");

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, and once if there
// is none. Every test builds its own sheet, so the slots share no state and their order does not
// matter.
class PlanilhaProcessamentoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerDetection_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("expected"); // combinada, pedido, linha, material
        // -1 marks a column that was not found.
        QTest::newRow("separate") << QStringList{"Pedido", "Linha", "Material"}
                                  << QList<int>{-1, 0, 1, 2};
        QTest::newRow("upper case")
            << QStringList{"PEDIDO", "LINHA", "MATERIAL"} << QList<int>{-1, 0, 1, 2};
        // The combined title contains both words, yet it counts only as the combined column:
        // pedido stays 0 and linha stays 1.
        QTest::newRow("combined and separate")
            << QStringList{"Pedido", "Linha", "Pedido/Linha", "Material"} << QList<int>{2, 0, 1, 3};
        // A title only has to contain the word. Columns 0 and 2 both match the order, and 1 and 4
        // the material; the later one is taken each time, giving 2 and 4.
        QTest::newRow("rightmost wins")
            << QStringList{"Nº Pedido", "Material", "PEDIDO CLIENTE", "Linha", "Material 2"}
            << QList<int>{-1, 2, 3, 4};
    }
    void headerDetection()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, expected);
        const Cabecalho h = detectarCabecalho(sheetOf({titles}));
        // The extra parentheses keep the commas of the list from being read as separators between
        // macro arguments.
        QCOMPARE((QList<int>{h.combinada, h.pedido, h.linha, h.material}), expected);
    }

    // Rule failures name the problem and leave the sheet as it was; the format comes first.
    void ruleFailuresLeaveTheSheetUnchanged_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("message");
        QTest::newRow("no format, no material") << QStringList{"Cliente", "Qtd"} << kFormatMessage;
        QTest::newRow("order without line") << QStringList{"Pedido", "Material"} << kFormatMessage;
        // Order and line are both there, so the format check passes and only the missing material
        // is reported.
        QTest::newRow("no material")
            << QStringList{"Pedido", "Linha"}
            << "Exception: Coluna \"Material\" não encontrada. Esta coluna é obrigatória.";
    }
    void ruleFailuresLeaveTheSheetUnchanged()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, message);
        // The data row shows that valid-looking content below the titles does not save a sheet
        // whose titles break the rule.
        Sheet s = sheetOf({titles, {"1", "2"}});
        const Sheet before = s;
        QCOMPARE(failureOf([&] { (void)preparar(s, "Planilha1"); }), message);
        QCOMPARE(s.rows(), before.rows());
        // A sheet without any cells gets a message of its own, not the one about missing columns.
        Sheet empty;
        QCOMPARE(failureOf([&] { (void)preparar(empty, "X"); }),
                 "Exception: Nenhum dado encontrado na planilha");
    }

    void requestItems_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("items"); // "pedido|linha|material" per item
        QTest::addColumn<QList<int>>("itemRows");
        const QStringList combined{"Pedido/Linha", "Material"};
        QTest::newRow("combined") << combined
                                  << QList<QStringList>{{"123/10", "ABC-1"},  {"123/10/2", "X"},
                                                        {"123/", "X"},        {"123", "X"},
                                                        {" 77 / 3 ", "  Y "}, {"9/0", "X"}}
                                  << QStringList{"123|10|ABC-1", "123|10|X", "77|3|Y"}
                                  << QList<int>{1, 2, 5};
        // Only rows 1 and 6 survive: row 2 has line zero, row 3 a blank order, row 4 a blank
        // material, and row 5 the text "10.0" as its line.
        QTest::newRow("separate, blanks trimmed, empty rows skipped")
            << QStringList{"Pedido", "Linha", "Material"}
            << QList<QStringList>{{" 500 ", "2", "M1"}, {"500", "0", "M1"},   {"   ", "1", "M1"},
                                  {"501", "1", "   "},  {"502", "10.0", "M"}, {"503", "4", "M4"}}
            << QStringList{"500|2|M1", "503|4|M4"} << QList<int>{1, 6};
    }
    void requestItems()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, items);
        QFETCH(QList<int>, itemRows);
        QList<QStringList> all{titles};
        all += rows;
        Sheet s = sheetOf(all);
        const Preparacao prep = preparar(s, "Pedidos");
        QStringList got;
        for (const auto &i : prep.request.itens) {
            got << QStringLiteral("%1|%2|%3").arg(i.pedido).arg(i.linha).arg(i.material);
        }
        QCOMPARE(got, items);
        // The sheet row of each item is kept next to the request, in the same order. Skipped rows
        // leave gaps in it, and without it the answer could not be put back on the right rows.
        QCOMPARE(QList<int>(prep.linhasDosItens.begin(), prep.linhasDosItens.end()), itemRows);
    }

    // A line held as a number reads as its digits; as the text "10.0" it is no whole number.
    void numericLineCells()
    {
        Sheet s = sheetOf({{"Pedido", "Linha", "Material"}});
        // 4500012345 does not fit in 32 bits, so this also checks that a long order number keeps
        // all its digits on its way to text.
        s.setCell(0, 1, Cell::whole(4500012345));
        s.setCell(1, 1, Cell::whole(10));
        s.setCell(2, 1, Cell::text("M"));
        const Preparacao prep = preparar(s, "X");
        QCOMPARE(prep.request.itens.size(), 1);
        QCOMPARE(prep.request.itens.first().pedido, QStringLiteral("4500012345"));
        QCOMPARE(prep.request.itens.first().linha, 10);
        // The comparison is byte for byte: the order travels as a string, the line as a number,
        // and the members come in this sequence without spaces.
        const QByteArray body = R"({"itens":[{"pedido":"4500012345","linha":10,"material":"M"}]})";
        QCOMPARE(prep.request.toJson(), body);
    }

    void columnInsertion_data()
    {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected");
        // The sheet name decides the number of new columns: four in general, so 10 becomes 14, and
        // five for "Planilha2", so 7 becomes 12.
        QTest::newRow("normal") << "Planilha1" << 10 << 14;
        QTest::newRow("delivery date") << "Planilha2" << 7 << 12;
    }
    void columnInsertion()
    {
        QFETCH(QString, sheetName);
        QFETCH(int, width);
        QFETCH(int, expected);
        QStringList titles{"Pedido", "Linha", "Material"};
        while (titles.size() < width) {
            titles << QStringLiteral("C%1").arg(titles.size());
        }
        QStringList data{"1", "1", "M"};
        // Row 2 is empty and row 3 holds only an "x" in column 3. Neither is an order, but the "x"
        // must move right with everything else, or it would end up under another title.
        Sheet s = sheetOf({titles, data, {}, {"", "", "", "x"}});
        s.setColumnWidth(2, 30);
        const Preparacao prep = preparar(s, sheetName);
        QCOMPARE(s.columnCount(), expected);
        const int n = expected - width;
        QCOMPARE(prep.colunasInseridas, n);
        QStringList head{"OP", "Status", "Sub OP", "Status"};
        if (n == 5) {
            head << "Data Entrega";
        }
        // The new columns stand to the left of the customer's own, which keep their order after
        // them.
        QCOMPARE(rowTexts(s, 0).mid(0, n), head);
        QCOMPARE(rowTexts(s, 0).mid(n), titles);
        QCOMPARE(s.text(n + 3, 3), QStringLiteral("x"));
        QCOMPARE(s.columnWidths().at(2 + n), 30.0); // widths move with their columns
    }

    // Several results, each with several sub-OPs: every result lands on its own row, which has
    // moved down by the rows inserted above it.
    void resultsWithSubOpRows()
    {
        // Items sit on rows 1, 3 and 4; row 2 has no line or material and is passed over. Result
        // 500 lists itself among its sub-OPs and is left out there, so 300 goes on the main row
        // and 700 needs one new row. The item on row 3 thus moves to 4 and the last one to 5.
        // Result 600 keeps 601 on its row and adds two more, which makes 5 + 1 + 2 = 8 rows.
        Sheet s = sheetOf({{"Pedido", "Linha", "Material", "Obs"},
                           {"10", "1", "A", "a"},
                           {"x", "", "", "skip"},
                           {"11", "1", "B", "b"},
                           {"12", "1", "C", "c"}});
        const Preparacao prep = preparar(s, "Pedidos");
        ExcelOpBatchResponse answer;
        answer.resultados = {result(500, "P", {{300, "F"}, {500, "P"}, {700, ""}}),
                             result(std::nullopt, std::nullopt, {}, true),
                             result(600, "A", {{601, "A"}, {602, "P"}, {603, "F"}})};
        QList<double> progress;
        const Escrita e = escreverResultados(s, prep, answer, [&](double p) { progress << p; });
        QCOMPARE(e.subOpsNaoInseridas, 0);
        // An added row repeats the customer's cells of its order but leaves OP and the first
        // status empty. A result without an OP and with temSubproduto set reads "Não encontrado"
        // in the sub-OP column too; deliveryDateMode shows the dashes used when it is not set.
        const QList<QStringList> expected{
            {"OP", "Status", "Sub OP", "Status", "Pedido", "Linha", "Material", "Obs"},
            {"500", "P", "300", "F", "10", "1", "A", "a"},
            {"", "", "700", "N/A", "10", "1", "A", "a"},
            {"", "", "", "", "x", "", "", "skip"},
            {"Não encontrado", "N/A", "Não encontrado", "N/A", "11", "1", "B", "b"},
            {"600", "A", "601", "A", "12", "1", "C", "c"},
            {"", "", "602", "P", "12", "1", "C", "c"},
            {"", "", "603", "F", "12", "1", "C", "c"},
        };
        QCOMPARE(s.rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            QCOMPARE(rowTexts(s, r), expected.at(r));
        }
        // Comparing texts cannot tell a number from its digits, so the kind is checked apart: OP
        // and sub-OP numbers have to stay numeric cells.
        QCOMPARE(s.cell(0, 1).kind(), CellKind::Whole);
        QCOMPARE(s.cell(2, 2).kind(), CellKind::Whole);
        QCOMPARE(progress.size(), 3);
        // One call per result: 0.6, 0.7 and 0.8 for three results. The fuzzy comparison allows for
        // rounding in the sums.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(qFuzzyCompare(progress.at(i), 0.6 + 0.1 * i));
        }
        configurarLargurasColunas(s, "Pedidos");
        // Widths are also set beyond the eight columns in use; column 19 gets 15.
        QCOMPARE(s.columnWidths().at(19), 15.0);
    }

    // Delivery-date mode: the smallest OP of the order line is the main one.
    void deliveryDateMode()
    {
        Sheet s = sheetOf({{"Pedido/Linha", "Material"}, {"1/1", "A"}, {"1/2", "B"}});
        const Preparacao prep = preparar(s, "Planilha2");
        ExcelOpBatchResponse answer;
        // 300 is the smallest number and moves into the OP column with its own status F. 500 takes
        // its place among the sub-OPs, showing the P of the result and not the X of its sub-OP
        // entry. 700 goes on an added row, where the date stays empty.
        answer.resultados = {
            result(500, "P", {{300, "F"}, {500, "X"}, {700, "A"}}, false, "2024-03-05"),
            result(std::nullopt, std::nullopt, {}, false)};
        escreverResultados(s, prep, answer);
        QCOMPARE(rowTexts(s, 1).mid(0, 5), (QStringList{"300", "F", "500", "P", "05/03/2024"}));
        QCOMPARE(rowTexts(s, 2).mid(0, 7), (QStringList{"", "", "700", "A", "", "1/1", "A"}));
        QCOMPARE(rowTexts(s, 3).mid(0, 5), (QStringList{"Não encontrado", "N/A", "-", "-", "-"}));
    }

    // An answer with another number of results writes nothing.
    void resultCountMismatchWritesNothing()
    {
        Sheet s = sheetOf({{"Pedido", "Linha", "Material"}, {"1", "1", "A"}, {"2", "1", "B"}});
        const Preparacao prep = preparar(s, "X");
        // Copied after preparar, so the inserted columns belong to the expected state and only the
        // writing is under test.
        const Sheet before = s;
        ExcelOpBatchResponse answer;
        answer.resultados = {result(1, "A")};
        QCOMPARE(
            failureOf([&] { escreverResultados(s, prep, answer); }),
            "Exception: Erro ao buscar OPs em lote: o servidor devolveu 1 resultados para 2 itens");
        QCOMPARE(s.rows(), before.rows());
    }

    // Sub-OP rows beyond the sheet's row limit are dropped and counted; the other results are
    // still written.
    void subOpRowsBeyondTheRowLimit()
    {
        Sheet s = sheetOf({{"Pedido", "Linha", "Material"}, {"1", "1", "A"}, {"2", "1", "B"}});
        // One row short of the limit, so a single row can still be added. Sub-OP 11 uses the main
        // row, 12 takes the last free row and 13 is dropped. Result 20 still writes 21 on its own
        // row, now row 3, and drops 22, which makes two dropped in total.
        s.mutableRows().resize(Sheet::kMaxRows - 1);
        const Preparacao prep = preparar(s, "X");
        ExcelOpBatchResponse answer;
        answer.resultados = {result(10, "A", {{11, "A"}, {12, "A"}, {13, "A"}}),
                             result(20, "P", {{21, "A"}, {22, "A"}})};
        const Escrita e = escreverResultados(s, prep, answer);
        QCOMPARE(e.subOpsNaoInseridas, 2);
        QCOMPARE(s.rowCount(), Sheet::kMaxRows);
        QCOMPARE(s.text(2, 2), QStringLiteral("12"));
        QCOMPARE(rowTexts(s, 3).mid(0, 4), (QStringList{"20", "P", "21", "A"}));
    }

    void columnBudgetIsCheckedFirst()
    {
        Sheet s = sheetOf({{"Pedido", "Linha", "Material"}, {"1", "1", "A"}});
        // The title in the last column but one leaves a single free column, while four are needed.
        // The check has to come before any insertion, or the sheet would be left half changed.
        s.setCell(Sheet::kMaxColumns - 2, 0, Cell::text("Z"));
        const Sheet before = s;
        QVERIFY(failureOf([&] {
                    (void)preparar(s, "X");
                }).contains(QStringLiteral("limite de 16384 colunas")));
        QCOMPARE(s.rows(), before.rows());
    }

    void processingWithALookup()
    {
        auto wb = std::make_shared<Workbook>();
        wb->addSheet("Planilha1") = sheetOf({{"Pedido", "Linha", "Material"}, {"1", "1", "A"}});
        int changes = 0;
        Ganchos g;
        g.depoisDeMudar = [&] { ++changes; };
        QString failure;
        // The coroutine uses the captures of this lambda after it suspends, so the lambda needs a
        // name and must live until waitFor returns. Failures are kept as text and checked outside,
        // because the Qt Test macros contain a plain return, which a coroutine does not allow.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await processar(
                    wb, "Planilha1",
                    [](ExcelOpBatchRequest req) -> QCoro::Task<ExcelOpBatchResponse> {
                        ExcelOpBatchResponse r;
                        // One result per item, since an answer of another length is refused.
                        for (int i = 0; i < req.itens.size(); ++i) {
                            r.resultados.append(result(42, "A"));
                        }
                        co_return r;
                    },
                    g);
            } catch (const std::exception &e) {
                failure = errorText(e);
            }
        };
        QCoro::waitFor(run());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The hook runs twice in a successful run.
        QCOMPARE(changes, 2);
        QCOMPARE(wb->sheet("Planilha1")->text(0, 1), QStringLiteral("42"));
        QCOMPARE(wb->sheet("Planilha1")->columnWidths().at(13), 25.0);
    }

    void dateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("saoPaulo");
        QTest::addColumn<QString>("tokyo");
        QTest::newRow("date only is a calendar date") << "2024-03-05"
                                                      << "05/03/2024"
                                                      << "05/03/2024";
        QTest::newRow("local date-time") << "2024-03-05T10:00:00"
                                         << "05/03/2024"
                                         << "05/03/2024";
        // 01:30 UTC is 22:30 of the day before in São Paulo and 10:30 of the same day in Tokyo, so
        // the two zones print different dates.
        QTest::newRow("UTC near midnight") << "2024-03-05T01:30:00Z"
                                           << "04/03/2024"
                                           << "05/03/2024";
        // 22:00 at -03:00 is 01:00 UTC on the 6th: still the 5th in São Paulo, but 10:00 on the
        // 6th in Tokyo. Texts without an offset, as in the first two rows, are not moved at all.
        QTest::newRow("offset") << "2024-03-05T22:00:00-03:00"
                                << "05/03/2024"
                                << "06/03/2024";
        QTest::newRow("fraction and Z") << "2024-03-05T12:00:00.000Z"
                                        << "05/03/2024"
                                        << "05/03/2024";
        QTest::newRow("empty") << ""
                               << "-"
                               << "-";
        QTest::newRow("not a date") << "amanhã"
                                    << "amanhã"
                                    << "amanhã";
        // Text that cannot be read as a date comes back unchanged; 30 February is not rolled over
        // into March.
        QTest::newRow("impossible date") << "2024-02-30"
                                         << "2024-02-30"
                                         << "2024-02-30";
    }
    void dateText()
    {
        QFETCH(QString, text);
        QFETCH(QString, saoPaulo);
        QFETCH(QString, tokyo);
        QCOMPARE(formatarData(text, QTimeZone("America/Sao_Paulo")), saoPaulo);
        QCOMPARE(formatarData(text, QTimeZone("Asia/Tokyo")), tokyo);
        QCOMPARE(formatarData(std::nullopt), QStringLiteral("-"));
    }

    void printTexts()
    {
        QCOMPARE(capitalizeTwoWords("MARIA DA SILVA"), QStringLiteral("Maria Da SILVA"));
        QCOMPARE(capitalizeTwoWords("JOAO"), QStringLiteral("Joao"));
        // With two spaces the empty text between them uses up the second word, so PAULA stays in
        // capitals.
        QCOMPARE(capitalizeTwoWords("ANA  PAULA"), QStringLiteral("Ana  PAULA"));
        QCOMPARE(capitalizeTwoWords(""), QString());
        QCOMPARE(limparTitulo("Quantidade (pçs)"), QStringLiteral("Quantidade"));
        QCOMPARE(limparTitulo("(interno)"), QString());
        // A bracketed part goes together with a blank beside it, so a single space remains between
        // the words.
        QCOMPARE(limparTitulo("Peso (kg) líquido (aprox.)"), QStringLiteral("Peso líquido"));
        QCOMPARE(limparTitulo("Data Entrega"), QStringLiteral("Data Entrega"));
        // The column number and the sheet name together choose the treatment: an empty column 12
        // prints "-" on Planilha1, while an empty column 10 on Planilha2 stays empty.
        QCOMPARE(textoImpresso("Planilha1", 10, "2025-03-05"), QStringLiteral("05/03/2025"));
        QCOMPARE(textoImpresso("Planilha1", 12, ""), QStringLiteral("-"));
        QCOMPARE(textoImpresso("Planilha2", 10, ""), QString());
        QCOMPARE(textoImpresso("Planilha2", 6, "JOSE DOS SANTOS"),
                 QStringLiteral("Jose Dos SANTOS"));
        QCOMPARE(textoImpresso("Outra", 7, "BOJO BOLHA"), QStringLiteral("Bojo Bolha"));
    }

    void suggestedName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("xlsx") << "pedidos.xlsx"
                              << "pedidos_processado_20250305_140709.xlsx";
        QTest::newRow("upper case is not the original")
            << "PEDIDOS.XLSX"
            << "PEDIDOS_processado_20250305_140709.xlsx";
        // Only the last extension is removed, in either letter case, and an .xls name also ends in
        // .xlsx.
        QTest::newRow("only the trailing one") << "a.xlsx.b.xlsx"
                                               << "a.xlsx.b_processado_20250305_140709.xlsx";
        QTest::newRow("xls") << "pedidos.xls"
                             << "pedidos_processado_20250305_140709.xlsx";
        QTest::newRow("no extension") << "pedidos"
                                      << "pedidos_processado_20250305_140709.xlsx";
    }
    void suggestedName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        // The time is passed in, which keeps the stamp fixed: 14:07:09 becomes 140709, with
        // leading zeros.
        QCOMPARE(nomeSugerido(fileName, QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))), expected);
    }

    void emptyCellsBecomeEmptyTexts()
    {
        Sheet s = sheetOf({{"a", "", "c"}, {"x"}});
        limparCelulasNulas(s);
        // Row 1 starts with one cell and is filled up to the width of the sheet; the hole in row 0
        // becomes an empty text as well.
        QCOMPARE(s.rows().at(1).size(), std::size_t(3));
        for (const Row &r : s.rows()) {
            for (const Cell &c : r) {
                QCOMPARE(c.kind(), CellKind::Text);
            }
        }
    }
};

// Creates a QCoreApplication without a GUI, which the event loop behind QCoro::waitFor needs.
QTEST_GUILESS_MAIN(PlanilhaProcessamentoTest)
#include "planilha_processamento.moc"
