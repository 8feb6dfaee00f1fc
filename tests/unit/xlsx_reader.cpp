/*
 * Builds small xlsx archives in memory, reads them with xlsx::read and compares cells, widths and
 * sheet names, or the text of the refusal. The builders fit together by numbering: workbookXml
 * points the first sheet to rId1, relsXml maps that to sheet1.xml, and xlsxWith stores the part
 * under that name. Cells refer by index to the fixed style and string tables. Refusals go through
 * readFailure, which turns an XlsxReadError into its text. The last tests add the way out: writing
 * a workbook, saving it and reading it back. The slots share just constants.
 */
#include "core/planilha/xlsx_reader.h"
#include "core/helper/errors.h"
#include "core/planilha/excel_processamento.h"
#include "core/planilha/xlsx_writer.h"
#include "support/zip_parts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The xlsx reader on files made by the test (every cell kind, sheet order, date systems) and on
// hostile files, and a round trip through the writer.
namespace {

using Parts = QList<QPair<QString, QByteArray>>;

// A zip file in memory with the given parts, deflated.
QByteArray makeZip(const Parts &parts)
{
    return th::zipParts(parts);
}

// Names go into the XML unescaped, so they must hold no &, < or double quote. The default date
// system is left unmarked; the workbookPr element appears just for 1904.
QByteArray workbookXml(const QStringList &names, bool date1904 = false)
{
    QByteArray x =
        R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
    if (date1904) {
        x += R"(<workbookPr date1904="1"/>)";
    }
    x += "<sheets>";
    for (int i = 0; i < names.size(); ++i) {
        // One arg call fills both places marked %2, so sheetId and r:id take the same number,
        // counted from 1.
        x += QString::fromUtf8(R"(<sheet name="%1" sheetId="%2" r:id="rId%2"/>)")
                 .arg(names.at(i))
                 .arg(i + 1)
                 .toUtf8();
    }
    return x + "</sheets></workbook>";
}

// The targets come in both forms a reader has to resolve: worksheets and shared strings relative
// to the folder xl, and the styles as an absolute path from the archive root.
QByteArray relsXml(int sheets)
{
    QByteArray x =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (int i = 1; i <= sheets; ++i) {
        x +=
            QString::fromUtf8(
                R"(<Relationship Id="rId%1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet%1.xml"/>)")
                .arg(i)
                .toUtf8();
    }
    x +=
        R"(<Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/xl/styles.xml"/>)";
    x +=
        R"(<Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
    return x + "</Relationships>";
}

const QByteArray kRootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// A cell's s attribute is an index into cellXfs, not a format id: 1 is built-in format 14, 2 the
// custom date and time, 3 and 4 plain numbers. The single xf under cellStyleXfs must not be
// counted. Counted, s="3" would land on format 164 and the 7 in J2 would turn into a date.
const QByteArray kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="3"><numFmt numFmtId="164" formatCode="dd/mm/yyyy\ hh:mm"/><numFmt numFmtId="165" formatCode="0.00"/><numFmt numFmtId="166" formatCode="[Red]&quot;Dia &quot;0"/></numFmts><cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/></cellXfs></styleSheet>)";

// Three entries, so 0 to 2 are valid. Entry 1 is made of two runs joined to "Bojo " with its final
// space; the phonetic rPh text does not belong to the value.
const QByteArray kStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Pedido</t></si><si><r><t>Bo</t></r><r><rPr><b/></rPr><t xml:space="preserve">jo </t></r><rPh><t>ボ</t></rPh></si><si><t>A &amp; B</t></si></sst>)";

QByteArray sheetXml(const QByteArray &data, const QByteArray &cols = {})
{
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           cols + "<sheetData>" + data + "</sheetData></worksheet>";
}

// sheets and names run in parallel and must have the same length: workbookXml counts the names,
// while relsXml and the stored parts count the sheets.
QByteArray xlsxWith(const QList<QByteArray> &sheets, const QStringList &names,
                    bool date1904 = false, const QByteArray &strings = kStrings)
{
    Parts parts{{"[Content_Types].xml", "<Types/>"},
                {"_rels/.rels", kRootRels},
                {"xl/workbook.xml", workbookXml(names, date1904)},
                {"xl/_rels/workbook.xml.rels", relsXml(static_cast<int>(sheets.size()))},
                {"xl/styles.xml", kStyles},
                {"xl/sharedStrings.xml", strings}};
    for (int i = 0; i < sheets.size(); ++i) {
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets.at(i)});
    }
    return makeZip(parts);
}

// A workbook whose sheet entries (`sheets`, <sheet> elements naming rId1, rId2...) lead through
// relationships with the given targets to one worksheet part, cut off in the middle.
QByteArray sheetsOnOnePart(const QByteArray &sheets, const QStringList &targets)
{
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 0; i < targets.size(); ++i) {
        rels += "<Relationship Id=\"rId" + QByteArray::number(i + 1) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"" +
                targets.at(i).toUtf8() + "\"/>";
    }
    rels += "</Relationships>";
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
        sheets + "</sheets></workbook>";
    return makeZip({{"_rels/.rels", kRootRels},
                    {"xl/workbook.xml", workbook},
                    {"xl/_rels/workbook.xml.rels", rels},
                    {"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c><v>1</v></c></row>").left(90)}});
}

// An empty result means that the file was accepted. Other exception types are not caught and so
// fail the test, which keeps a stray error from passing as a refusal.
QString readFailure(const QByteArray &bytes, const XlsxLimits &limits = {})
{
    try {
        (void)xlsx::read(bytes, limits);
    } catch (const XlsxReadError &e) {
        return e.text();
    }
    return {};
}

} // namespace

class XlsxReaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCellKind()
    {
        // Row 1 holds shared and inline strings, row 2 the value types and styles, and rows 3 and
        // 4 are absent. In row 5 the first two cells have no reference and take the next free
        // places, A5 and B5, before E5 names its own.
        const QByteArray zeta = sheetXml(
            R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>Linha</t></is></c><c r="C1" t="s"><v>1</v></c><c r="D1" t="inlineStr"><is><r><t>ri</t></r><r><t>co</t></r></is></c></row>)"
            R"(<row r="2"><c r="A2"><v>10</v></c><c r="B2"><v>4500012345</v></c><c r="C2"><v>12.5</v></c><c r="D2" s="1"><v>45356</v></c><c r="E2" s="2"><v>45356.5</v></c><c r="F2" t="b"><v>1</v></c><c r="G2" t="e"><v>#N/A</v></c><c r="H2"><f>A2*2</f><v>20</v></c><c r="I2" t="str"><f>"o"&amp;"k"</f><v>ok</v></c><c r="J2" s="3"><v>7</v></c><c r="K2" s="4"><v>3</v></c><c r="L2" s="1"/><c r="M2" t="s"><v>2</v></c></row>)"
            R"(<row r="5"><c><v>1</v></c><c><v>2.0</v></c><c r="E5"><v>-3</v></c></row>)",
            R"(<cols><col min="1" max="2" width="21.21" customWidth="1"/><col min="4" max="16384" width="9.71"/></cols>)");
        const QByteArray alfa =
            sheetXml(R"(<row r="1"><c r="B1" t="inlineStr"><is><t>só B</t></is></c></row>)");
        const Workbook wb = xlsx::read(xlsxWith({alfa, zeta}, {"Alfa", "Zeta"}));
        QCOMPARE(wb.sheetNames(), (QStringList{"Alfa", "Zeta"}));
        const Sheet &s = *wb.sheet("Zeta");
        struct Expect {
            int col, row;
            CellKind kind;
            QString text;
        };
        // 45356 is 5 March 2024 and the fraction .5 is noon; a date without a fraction shows no
        // time. 2.0 has no fractional part and counts as Whole, and formula cells give their
        // stored result. L2 has a style but no value, so it is Empty.
        const QList<Expect> expected{
            {0, 0, CellKind::Text, "Pedido"},
            {1, 0, CellKind::Text, "Linha"},
            {2, 0, CellKind::Text, "Bojo "},
            {3, 0, CellKind::Text, "rico"},
            {0, 1, CellKind::Whole, "10"},
            {1, 1, CellKind::Whole, "4500012345"},
            {2, 1, CellKind::Decimal, "12.5"},
            {3, 1, CellKind::Date, "2024-03-05"},
            {4, 1, CellKind::Date, "2024-03-05T12:00:00"},
            {5, 1, CellKind::Bool, "true"},
            {6, 1, CellKind::Error, "#N/A"},
            {7, 1, CellKind::Whole, "20"},
            {8, 1, CellKind::Text, "ok"},
            {9, 1, CellKind::Whole, "7"},
            {10, 1, CellKind::Whole, "3"},
            {11, 1, CellKind::Empty, ""},
            {12, 1, CellKind::Text, "A & B"},
            {0, 2, CellKind::Empty, ""},
            {0, 4, CellKind::Whole, "1"},
            {1, 4, CellKind::Whole, "2"},
            {4, 4, CellKind::Whole, "-3"},
            {3, 4, CellKind::Empty, ""},
        };
        for (const Expect &e : expected) {
            // Positions that the file does not contain, such as A3 or D5, must be readable too and
            // give an Empty cell.
            const Cell &c = s.cell(e.col, e.row);
            QVERIFY2(c.kind() == e.kind && c.toText() == e.text,
                     qPrintable(QStringLiteral("%1%2: %3")
                                    .arg(columnLetters(e.col))
                                    .arg(e.row + 1)
                                    .arg(c.toText())));
        }
        QCOMPARE(s.rowCount(), 5);
        QCOMPARE(s.rows().at(0).size(), std::size_t(4)); // ragged rows
        QCOMPARE(s.columnCount(), 13);
        // The file's width includes 0.71 of padding, which the reader takes off: 21.21 becomes
        // 20.5 and 9.71 becomes 9.0.
        QCOMPARE(s.columnWidths().at(0), 20.5);
        QCOMPARE(s.columnWidths().at(1), 20.5);
        QVERIFY(!s.columnWidths().count(2));
        QCOMPARE(s.columnWidths().at(12), 9.0);
        // Columns 0 and 1 plus 3 to 12 make 12; without the clipping, the range up to 16384 would
        // add thousands of entries.
        QCOMPARE(s.columnWidths().size(),
                 std::size_t(12)); // a range is kept only as far as the sheet goes
        QCOMPARE(wb.sheet("Alfa")->text(1, 0), QStringLiteral("só B"));
    }

    void dateSystems_data()
    {
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("text");
        QTest::newRow("1900") << false << "1"
                              << "1900-01-01";
        // The 1900 system counts a 29 February 1900 that did not exist as serial 60. From 61 on
        // the serial is thus one ahead of the true day count, and 1 March, the 60th day of that
        // year, is 61.
        QTest::newRow("1900 after February 1900") << false << "61"
                                                  << "1900-03-01";
        QTest::newRow("1904 day zero") << true << "0"
                                       << "1904-01-01";
        // The 1904 system starts 1462 days later: 43894 + 1462 = 45356, the same 5 March 2024 as
        // in everyCellKind, and .25 is six hours.
        QTest::newRow("1904") << true << "43894.25"
                              << "2024-03-05T06:00:00";
    }
    void dateSystems()
    {
        QFETCH(bool, date1904);
        QFETCH(QString, serial);
        QFETCH(QString, text);
        const QByteArray sheet =
            sheetXml(QString::fromUtf8(R"(<row r="1"><c r="A1" s="1"><v>%1</v></c></row>)")
                         .arg(serial)
                         .toUtf8());
        const Workbook wb = xlsx::read(xlsxWith({sheet}, {"S"}, date1904));
        QCOMPARE(wb.sheet("S")->text(0, 0), text);
    }

    void dateFormats()
    {
        QVERIFY(xlsx::isDateFormat(14, {}));
        QVERIFY(xlsx::isDateFormat(164, "yyyy-mm-dd"));
        // A locale in brackets is skipped, but the bracketed [h] of the next line counts elapsed
        // hours and does make a time format.
        QVERIFY(xlsx::isDateFormat(164, "[$-416]d/m/yy;@"));
        QVERIFY(xlsx::isDateFormat(164, "[h]:mm"));
        QVERIFY(!xlsx::isDateFormat(0, "General"));
        QVERIFY(!xlsx::isDateFormat(164, "#,##0.00"));
        const QString quoted = QString::fromUtf8(R"("Dias: "0)");
        QVERIFY(!xlsx::isDateFormat(164, quoted));
        // Red ends in d, so a colour in brackets must be left out before date letters are looked
        // for.
        QVERIFY(!xlsx::isDateFormat(164, "[Red]0.00"));
        // Scientific notation is no date; the era year still is.
        QVERIFY(!xlsx::isDateFormat(164, "0.00E+00"));
        QVERIFY(!xlsx::isDateFormat(164, "##0.0e-0"));
        QVERIFY(xlsx::isDateFormat(164, "e"));
    }

    // Hostile and broken files end in a reason (their cost is measured in bench/planilha).
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxPart");
        QTest::addColumn<qint64>("maxTotal");
        QTest::addColumn<QString>("reason");
        const QByteArray ok =
            xlsxWith({sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}, {"S"});
        // Four MiB of blanks deflate to a small file but exceed the 1 MiB part limit once
        // unpacked.
        QByteArray padding(4 * 1024 * 1024, ' ');
        const QByteArray bomb = xlsxWith({sheetXml(padding)}, {"S"});
        QTest::newRow("zip bomb: one part")
            << bomb << qint64(1 << 20) << qint64(1 << 30) << "descompactada";
        // 700000 bytes stay below the part limit of 1048576, but two such sheets pass the same
        // figure as a total.
        QTest::newRow("zip bomb: all parts")
            << xlsxWith({sheetXml(padding.left(700000)), sheetXml(padding.left(700000))},
                        {"A", "B"})
            << qint64(1 << 20) << qint64(1 << 20) << "o conteúdo descompactado passa de 1 MB";
        // The same bomb declaring a tiny size in its zip headers.
        QByteArray lying = bomb;
        // A zip states a part's size twice, in the local header and in the central directory. Both
        // are changed, so that the reader cannot find the true size in either.
        for (const char *sig : {"PK\x03\x04", "PK\x01\x02"}) {
            const bool central = sig[2] == '\x01';
            for (qsizetype at = lying.indexOf(sig); at >= 0; at = lying.indexOf(sig, at + 4)) {
                // The name length sits 26 bytes into a local header and 28 into a central one; the
                // name itself starts at 30 or 46. These offsets are fixed by the zip format.
                const qsizetype nameLenAt = at + (central ? 28 : 26);
                // Two bytes, low byte first. The casts stop a byte above 127 from being widened as
                // a negative number.
                const int nameLen = static_cast<unsigned char>(lying[nameLenAt]) |
                                    (static_cast<unsigned char>(lying[nameLenAt + 1]) << 8);
                const QByteArray name = lying.mid(at + (central ? 46 : 30), nameLen);
                // The name check picks the one big part and also passes over signature bytes that
                // happen to occur in packed data.
                if (name == "xl/worksheets/sheet1.xml") {
                    // The unpacked size takes four bytes, low byte first: 100, 0, 0, 0 claims 100
                    // bytes.
                    const qsizetype sizeAt = at + (central ? 24 : 22);
                    lying[sizeAt] = 100;
                    lying[sizeAt + 1] = lying[sizeAt + 2] = lying[sizeAt + 3] = 0;
                }
            }
        }
        QTest::newRow("zip bomb: lying headers")
            << lying << qint64(1 << 20) << qint64(1 << 30) << "";
        // One cell in the far corner spans 16384 x 1048576, about 17 billion places, so the limit
        // must be checked before room is made for them.
        QTest::newRow("cell at XFD1048576")
            << xlsxWith({sheetXml(R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)")},
                        {"S"})
            << qint64(1 << 30) << qint64(1 << 30) << "passa de 20000000 células";
        QTest::newRow("beyond the last column")
            << xlsxWith({sheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")}, {"S"})
            << qint64(1 << 30) << qint64(1 << 30) << "referência de célula inválida";
        QTest::newRow("beyond the last row")
            << xlsxWith({sheetXml(R"(<row r="1048577"><c><v>1</v></c></row>)")}, {"S"})
            << qint64(1 << 30) << qint64(1 << 30) << "linha 1048577 fora do limite";
        // The string table has entries 0 to 2, so 3 is the first index past it; the message has to
        // name the cell.
        QTest::newRow("shared string index out of range")
            << xlsxWith({sheetXml(R"(<row r="1"><c r="B1" t="s"><v>3</v></c></row>)")}, {"S"})
            << qint64(1 << 30) << qint64(1 << 30)
            << "índice de texto compartilhado fora do intervalo na célula B1";
        QTest::newRow("style index out of range")
            << xlsxWith({sheetXml(R"(<row r="2"><c r="A2" s="99"><v>1</v></c></row>)")}, {"S"})
            << qint64(1 << 30) << qint64(1 << 30)
            << "índice de estilo 99 fora do intervalo na célula A2";
        // Written without sheetXml because the DOCTYPE has to precede the root element. The
        // refusal is for the declaration itself, whatever its entities would expand to.
        QTest::newRow("entity expansion")
            << xlsxWith(
                   {R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]><worksheet><sheetData><row><c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>)"},
                   {"S"})
            << qint64(1 << 30) << qint64(1 << 30) << "declarações DTD não são aceitas";
        QTest::newRow("tags that do not match")
            << xlsxWith({sheetXml(R"(<row r="1"><c r="A1"><v>1</c></v></row>)")}, {"S"})
            << qint64(1 << 30) << qint64(1 << 30) << "XML inválido na parte";
        // nbsp is known from HTML, but XML predefines just amp, lt, gt, quot and apos.
        QTest::newRow("undefined entity")
            << xlsxWith(
                   {sheetXml(
                       R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&nbsp;</t></is></c></row>)")},
                   {"S"})
            << qint64(1 << 30) << qint64(1 << 30) << "XML inválido na parte";
        QTest::newRow("cut off inside a cell")
            << xlsxWith({sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)").left(60)}, {"S"})
            << qint64(1 << 30) << qint64(1 << 30) << "XML inválido na parte";
        QTest::newRow("truncated zip")
            << ok.left(ok.size() / 2) << qint64(1 << 30) << qint64(1 << 30)
            << "arquivo compactado danificado ou incompleto";
        QTest::newRow("not a zip")
            << QByteArray("Pedido;Linha;Material\n1;1;A\n") << qint64(1 << 30) << qint64(1 << 30)
            << "não é uma planilha xlsx válida";
        QTest::newRow("legacy xls")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
                          "rest",
                          12)
            << qint64(1 << 30) << qint64(1 << 30)
            << "formato .xls (Excel 97-2003) não suportado; salve a planilha como .xlsx";
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxPart);
        QFETCH(qint64, maxTotal);
        QFETCH(QString, reason);
        XlsxLimits limits;
        limits.maxPartBytes = maxPart;
        limits.maxTotalBytes = maxTotal;
        const QString failure = readFailure(bytes, limits);
        QVERIFY2(!failure.isEmpty(), "the file was accepted");
        QVERIFY2(failure.contains(reason), qPrintable(failure));
    }

    // One cell budget for the whole workbook, and no two sheets on one part: a small file must
    // not multiply itself by naming its one big sheet many times.
    void cellBudgetOfTheWorkbook_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // empty: accepted
        // Ten cells in a row, so block(3) has 30 cells and block(6) has 60. The cells carry no
        // reference and fall into place by order.
        const auto block = [](int rows) {
            QByteArray data;
            for (int r = 1; r <= rows; ++r) {
                data += QStringLiteral("<row r=\"%1\">").arg(r).toUtf8();
                for (int c = 0; c < 10; ++c) {
                    data += "<c><v>1</v></c>";
                }
                data += "</row>";
            }
            return sheetXml(data);
        };
        QTest::newRow("three sheets of 30 cells")
            << xlsxWith({block(3), block(3), block(3)}, {"A", "B", "C"}) << QString();
        // Each sheet has 60 cells and would pass alone; the second brings the sum to 120, over the
        // 100 set below.
        QTest::newRow("three sheets of 60 cells")
            << xlsxWith({block(6), block(6), block(6)}, {"A", "B", "C"})
            << "as planilhas do arquivo passam juntas de 100 células";
        // 11 x 10 = 110 is too much for a single sheet, which has a message of its own.
        QTest::newRow("one sheet over the limit")
            << xlsxWith({block(11)}, {"A"}) << "a planilha passa de 100 células (11 linhas";

        // Entries on one part, which is broken besides: refused before any sheet is read.
        const QByteArray six = "<sheet name=\"P1\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "<sheet name=\"P2\" sheetId=\"2\" r:id=\"rId1\"/>"
                               "<sheet name=\"P3\" sheetId=\"3\" r:id=\"rId1\"/>"
                               "<sheet name=\"P4\" sheetId=\"4\" r:id=\"rId1\"/>"
                               "<sheet name=\"P5\" sheetId=\"5\" r:id=\"rId1\"/>"
                               "<sheet name=\"P6\" sheetId=\"6\" r:id=\"rId1\"/>";
        QTest::newRow("six sheets on one relationship")
            << sheetsOnOnePart(six, {"worksheets/sheet1.xml"})
            << "as planilhas \"P1\" e \"P2\" apontam para a mesma parte do arquivo";
        const QByteArray two = "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>"
                               "<sheet name=\"B\" sheetId=\"2\" r:id=\"rId2\"/>";
        // The second target resolves to xl/worksheets/sheet1.xml once the leading slash and the ..
        // are worked out, so comparing the raw texts would miss it.
        QTest::newRow("two relationships, one part by another path")
            << sheetsOnOnePart(two, {"worksheets/sheet1.xml",
                                     "/xl/worksheets/../worksheets/sheet1.xml"})
            << "as planilhas \"A\" e \"B\" apontam para a mesma parte do arquivo";
        // Part names are compared without regard to case, as the package rules have it; SHEET1.xml
        // is thus the same part.
        QTest::newRow("two relationships, one part by another case")
            << sheetsOnOnePart(two, {"worksheets/sheet1.xml", "worksheets/SHEET1.xml"})
            << "as planilhas \"A\" e \"B\" apontam para a mesma parte do arquivo";
    }
    void cellBudgetOfTheWorkbook()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        XlsxLimits limits;
        limits.maxCells = 100;
        const QString failure = readFailure(bytes, limits);
        if (reason.isEmpty()) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(xlsx::read(bytes, limits).sheetNames().size(), 3);
        } else {
            QVERIFY2(failure.contains(reason), qPrintable(failure));
        }
    }

    // A sheet of several inflated chunks: tags, attribute values and character references cut
    // at any byte by a chunk's end are read whole; comments and CDATA sections are handled.
    void largeSheet()
    {
        QByteArray data;
        const int rows = 9000;
        for (int r = 1; r <= rows; ++r) {
            // Each row mixes a named, a hexadecimal and a decimal character reference, an
            // attribute in single quotes, a comment and a CDATA section. The row number grows from
            // one digit to four, which changes the length of the rows.
            data +=
                QString::fromUtf8(
                    R"(<row r="%1"><c r="A%1" t="inlineStr"><is><t xml:space="preserve">a&amp;b &#xE7;&#231; %1</t></is></c>)"
                    R"(<!-- nota --><c r="B%1" s='1'><v>%2</v></c><c r="C%1" t="inlineStr"><is><t><![CDATA[<x>&]]></t></is></c></row>)")
                    .arg(r)
                    .arg(45000 + r % 300)
                    .toUtf8();
        }
        const Workbook wb = xlsx::read(xlsxWith({sheetXml(data)}, {"S"}));
        const Sheet &s = *wb.sheet("S");
        QCOMPARE(s.rowCount(), rows);
        // r counts from 0 here but from 1 when the rows were written, hence r + 1: the first row
        // holds 45000 + 1 % 300 = 45001.
        for (int r = 0; r < rows; ++r) {
            QCOMPARE(s.text(0, r), QString::fromUtf8("a&b çç %1").arg(r + 1));
            QCOMPARE(s.cell(1, r).kind(), CellKind::Date);
            QCOMPARE(s.cell(1, r).serialValue(), 45000.0 + (r + 1) % 300);
            QCOMPARE(s.text(2, r), QStringLiteral("<x>&"));
        }
    }

    void fileSizeLimit()
    {
        // The size is tested before the content: 11 bytes of x are no zip, yet the reason is the
        // size. The text gives whole megabytes, so 10 bytes show as 0.
        XlsxLimits limits;
        limits.maxFileBytes = 10;
        QCOMPARE(readFailure(QByteArray(11, 'x'), limits),
                 QStringLiteral("o arquivo passa de 0 MB"));
    }

    // A save that fails half way through the new file (the disk fills up) leaves the file that
    // was there as it was, and no stray file beside it.
    void aFailedSaveKeepsTheFileThatWasThere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saida.xlsx"));
        const QByteArray before = xlsx::write(Workbook{});
        xlsx::saveAtomically(before, path);
        const QByteArray next(200000, 'n');
        // Takes the place of the writing step: half of the bytes reach the file and -1 reports
        // failure, as QIODevice::write does.
        const auto halfThenFull = [](QIODevice &file, const QByteArray &bytes) -> qint64 {
            file.write(bytes.left(bytes.size() / 2));
            return -1;
        };
        QString failure;
        try {
            xlsx::saveAtomically(next, path, halfThenFull);
        } catch (const AppException &e) {
            failure = e.text();
        }
        QVERIFY2(failure.startsWith(QStringLiteral("Exception: não foi possível gravar")),
                 qPrintable(failure));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        // Closed so that the same QFile can be opened again below, and because on Windows an open
        // handle can block the replacement of the file.
        kept.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"saida.xlsx"});

        xlsx::saveAtomically(next, path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), next);
    }

    // Processed, exported and read back: values, kinds, widths, inserted rows and columns.
    void roundTrip()
    {
        Workbook wb;
        // p1 is still used after the second addSheet, so adding a sheet must leave references to
        // earlier ones valid.
        Sheet &p1 = wb.addSheet("Planilha1");
        const QStringList titles{"Pedido", "Linha", "Material", "Cliente", "Entrega",
                                 "Qtd",    "Peso",  "Ok",       "Obs"};
        for (int c = 0; c < titles.size(); ++c) {
            p1.setCell(c, 0, Cell::text(titles.at(c)));
        }
        p1.setCell(0, 1, Cell::text("50001"));
        p1.setCell(1, 1, Cell::whole(1));
        p1.setCell(2, 1, Cell::text("10011"));
        p1.setCell(3, 1, Cell::text("MARIA DA SILVA"));
        p1.setCell(4, 1, Cell::date(QDateTime(QDate(2025, 3, 5), QTime(0, 0))));
        p1.setCell(5, 1, Cell::whole(4500012345));
        p1.setCell(6, 1, Cell::decimal(1.25));
        p1.setCell(7, 1, Cell::boolean(true));
        // Outer spaces, markup characters and a CR LF in one value. An XML parser turns a raw CR
        // LF into LF, so the writer has to escape the CR for the text to come back equal.
        p1.setCell(8, 1, Cell::text(QString::fromUtf8(" <a> & \"b\"\r\nç ")));
        wb.addSheet("Outra & Cia")
            .setCell(2, 3, Cell::date(QDateTime(QDate(2024, 1, 2), QTime(8, 30))));
        // Taken before the results are written, because escreverResultados needs it and shifts the
        // columns: four new ones go in front, so Pedido moves from 0 to 4.
        const planilha::Preparacao prep = planilha::preparar(p1, "Planilha1");
        ExcelOpBatchResponse answer;
        ExcelOpResponseItem item;
        item.codOp = 26001;
        item.status = "P";
        // Three sub-OPs spread the single data row over three, so the sheet ends with 1 + 3 = 4
        // rows.
        item.subOps =
            QList<SubOpData>{{26002, QString("F")}, {26003, QString("F")}, {26004, QString("P")}};
        answer.resultados = {item};
        planilha::escreverResultados(p1, prep, answer);
        planilha::configurarLargurasColunas(p1, "Planilha1");
        // Column 12 is Obs after the shift (8 + 4). The edit touches the second data row alone, so
        // row 1 must keep the original text.
        p1.setCell(12, 2, Cell::text("editado"));
        // Comes last so that it sees the final size of the sheet; the check of the filled sheet's
        // cells at the end depends on it.
        planilha::limparCelulasNulas(p1);

        const Workbook back = xlsx::read(xlsx::write(wb));
        QCOMPARE(back.sheetNames(), (QStringList{"Planilha1", "Outra & Cia"}));
        const Sheet &s = *back.sheet("Planilha1");
        QCOMPARE(s.rowCount(), 4);
        QCOMPARE(s.columnCount(), 13);
        QCOMPARE(s.text(0, 0), QStringLiteral("OP"));
        QCOMPARE(s.text(4, 0), QStringLiteral("Pedido"));
        for (int r = 1; r <= 3; ++r) {
            QCOMPARE(s.text(2, r), QString::number(26002 + r - 1));
            QCOMPARE(s.cell(2, r).kind(), CellKind::Whole);
            QCOMPARE(s.text(7, r), QStringLiteral("MARIA DA SILVA"));
            QCOMPARE(s.cell(8, r).kind(), CellKind::Date);
            QCOMPARE(s.text(8, r), QStringLiteral("2025-03-05"));
        }
        QCOMPARE(s.cell(0, 1).kind(), CellKind::Whole);
        QCOMPARE(s.text(0, 1), QStringLiteral("26001"));
        QCOMPARE(s.text(0, 2), QString());
        QCOMPARE(s.text(9, 1), QStringLiteral("4500012345"));
        QCOMPARE(s.cell(10, 1).kind(), CellKind::Decimal);
        QCOMPARE(s.text(10, 1), QStringLiteral("1.25"));
        QCOMPARE(s.cell(11, 1).kind(), CellKind::Bool);
        QCOMPARE(s.text(12, 2), QStringLiteral("editado"));
        QCOMPARE(s.text(12, 1), QString::fromUtf8(" <a> & \"b\"\r\nç "));
        // The reader takes the padding off, so the writer has to add it for 35.0 to come back as
        // 35.0.
        QCOMPARE(s.columnWidths().at(7), 35.0);
        QCOMPARE(s.columnWidths().at(0), 12.0);
        QCOMPARE(back.sheet("Outra & Cia")->text(2, 3), QStringLiteral("2024-01-02T08:30:00"));
        // Every cell of the filled sheet has a value in the file: the empty texts (here the
        // sub-OP rows' OP and status) come back as texts, not blanks.
        for (int r = 0; r < s.rowCount(); ++r) {
            for (int c = 0; c < s.columnCount(); ++c) {
                QVERIFY2(s.cell(c, r).kind() != CellKind::Empty,
                         qPrintable(columnLetters(c) + QString::number(r + 1)));
            }
        }
        QCOMPARE(s.cell(0, 2).kind(), CellKind::Text);
        QCOMPARE(s.cell(1, 3).kind(), CellKind::Text);
        // The sheet that was not filled keeps its blanks.
        QCOMPARE(back.sheet("Outra & Cia")->cell(0, 0).kind(), CellKind::Empty);
    }
};

QTEST_APPLESS_MAIN(XlsxReaderTest)
#include "xlsx_reader.moc"
