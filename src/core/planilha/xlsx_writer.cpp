#include "core/planilha/xlsx_writer.h"

#include "core/helper/errors.h"

#include <QHash>
#include <QSaveFile>
#include <QStringView>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include <zip.h>

// The package is written directly: the XML of each part is built in memory and the parts are
// deflated into a zip held in memory. Texts go to one shared-strings table (each distinct text
// once); dates carry one of two date formats of the styles part.
namespace {

[[noreturn]] void fail(const QString &detail)
{
    throw AppException(QStringLiteral("Erro ao codificar Excel: ") + detail);
}

// Style indices of cellXfs in the styles part.
constexpr int kStyleDate = 1;
constexpr int kStyleDateTime = 2;
constexpr qint64 kMsPerDay = 86400000;
// Sheet names as spreadsheet programs accept them.
constexpr qsizetype kMaxSheetName = 31;

const char kContentTypesHead[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)";

const char kRootRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

const char kStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>)"
    R"(<numFmt numFmtId="165" formatCode="dd/mm/yyyy hh:mm:ss"/></numFmts>)"
    R"(<fonts count="1"><font><sz val="11"/><color rgb="FF000000"/><name val="Calibri"/>)"
    R"(<family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/>)"
    R"(</cellStyles></styleSheet>)";

const char kXmlHead[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        "\n";
const char kMainNs[] = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const char kRelNs[] =
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

void appendNumber(std::string &out, qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendNumber(std::string &out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// UTF-8 text escaped for element content or an attribute value. Characters XML 1.0 cannot hold
// (control characters other than tab and line breaks) are written in the spreadsheet's own
// escape, _xHHHH_.
void appendEscaped(std::string &out, const QByteArray &utf8)
{
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#13;"; // a bare carriage return would be read back as a line feed
            break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n') {
                static const char hex[] = "0123456789ABCDEF";
                out += "_x00";
                out += hex[c >> 4];
                out += hex[c & 15];
                out += '_';
            } else {
                out += ch;
            }
        }
    }
}

// Whether the serial day number has a time of day (to the millisecond).
bool hasTimeOfDay(double serial)
{
    const auto ms = static_cast<qint64>(std::llround(serial * kMsPerDay));
    return ms % kMsPerDay != 0;
}

void checkSheetName(const QString &name, const QList<QString> &earlier)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    bool ok = !name.isEmpty() && name.size() <= kMaxSheetName && !name.startsWith(u'\'') &&
              !name.endsWith(u'\'');
    for (const QChar c : name) {
        ok = ok && !forbidden.contains(c);
    }
    for (const QString &other : earlier) {
        ok = ok && other.compare(name, Qt::CaseInsensitive) != 0;
    }
    if (!ok) {
        fail(QStringLiteral("nome de planilha inválido: \"%1\"").arg(name));
    }
}

// Shared strings: each distinct text gets an index in order of first use. Keys are views of the
// workbook's own texts, which outlive the writing.
class SharedStrings {
public:
    int indexOf(const QString &text)
    {
        ++_uses;
        const auto it = _index.constFind(QStringView(text));
        if (it != _index.constEnd()) {
            return *it;
        }
        const int i = static_cast<int>(_index.size());
        _index.insert(QStringView(text), i);
        const QByteArray utf8 = text.toUtf8();
        _xml += "<si><t";
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) {
            _xml += R"( xml:space="preserve")";
        }
        _xml += '>';
        appendEscaped(_xml, utf8);
        _xml += "</t></si>";
        return i;
    }

    [[nodiscard]] std::string part() const
    {
        std::string out;
        out.reserve(_xml.size() + 256);
        out += kXmlHead;
        out += "<sst ";
        out += kMainNs;
        out += R"( count=")";
        appendNumber(out, _uses);
        out += R"(" uniqueCount=")";
        appendNumber(out, static_cast<qint64>(_index.size()));
        out += "\">";
        out += _xml;
        out += "</sst>";
        return out;
    }

private:
    QHash<QStringView, int> _index;
    std::string _xml;
    qint64 _uses = 0;
};

// Column references "A".."XFD" for the columns of a sheet, made once.
class ColumnNames {
public:
    const std::string &operator[](std::size_t column)
    {
        while (_names.size() <= column) {
            _names.push_back(columnLetters(static_cast<int>(_names.size())).toStdString());
        }
        return _names[column];
    }

private:
    std::vector<std::string> _names;
};

std::string sheetPart(const Sheet &sheet, bool selected, SharedStrings &strings,
                      ColumnNames &columns)
{
    const auto &rows = sheet.rows();
    std::string out;
    // About 20 bytes a cell for typical order sheets, with room; a guess that saves most regrowth.
    std::size_t cells = 0;
    for (const Row &row : rows) {
        cells += row.size();
    }
    out.reserve(1024 + cells * 24 + rows.size() * 24);
    out += kXmlHead;
    out += "<worksheet ";
    out += kMainNs;
    out += ' ';
    out += kRelNs;
    out += '>';
    const int width = sheet.columnCount();
    if (!rows.empty() && width > 0) {
        out += R"(<dimension ref="A1:)";
        out += columns[static_cast<std::size_t>(width - 1)];
        appendNumber(out, static_cast<qint64>(rows.size()));
        out += "\"/>";
    }
    out += selected ? R"(<sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
                    : R"(<sheetViews><sheetView workbookViewId="0"/></sheetViews>)";
    out += R"(<sheetFormatPr defaultRowHeight="15"/>)";
    const auto &widths = sheet.columnWidths();
    if (!widths.empty()) {
        out += "<cols>";
        for (const auto &[column, characters] : widths) {
            // The file holds the width with the cell padding, in 1/256ths of a 7-pixel digit
            // (5 pixels of padding); the reader takes the padding off again.
            const double pixels = characters < 1 ? std::floor(characters * 12 + 0.5)
                                                 : std::floor(characters * 7 + 0.5) + 5;
            const double fileWidth = std::floor(pixels / 7 * 256) / 256;
            out += R"(<col min=")";
            appendNumber(out, static_cast<qint64>(column + 1));
            out += R"(" max=")";
            appendNumber(out, static_cast<qint64>(column + 1));
            out += R"(" width=")";
            appendNumber(out, fileWidth);
            out += R"(" customWidth="1"/>)";
        }
        out += "</cols>";
    }
    out += "<sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row &row = rows[r];
        char rowNumber[16];
        const auto end = std::to_chars(rowNumber, rowNumber + sizeof rowNumber, r + 1).ptr;
        const std::string_view rowRef(rowNumber, static_cast<std::size_t>(end - rowNumber));
        bool opened = false;
        std::size_t nextColumn = 0;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const Cell &cell = row[c];
            const CellKind kind = cell.kind();
            // An empty text is written as such (a text cell of ""), not left blank: the export
            // fills the shown sheet so that every cell of it has a value in the file.
            if (kind == CellKind::Empty ||
                ((kind == CellKind::Decimal || kind == CellKind::Date) &&
                 !std::isfinite(cell.decimalValue()))) {
                continue;
            }
            if (!opened) {
                opened = true;
                out += R"(<row r=")";
                out += rowRef;
                out += "\">";
            }
            // A cell without a reference is the one after the previous cell of its row (the
            // first of the row when none came before): only a cell after a blank needs one.
            // The sheet part is most of the package, and dropping the references shrinks it,
            // and the time spent deflating it, by about a third.
            out += "<c";
            if (c != nextColumn) {
                out += R"( r=")";
                out += columns[c];
                out += rowRef;
                out += '"';
            }
            nextColumn = c + 1;
            switch (kind) {
            case CellKind::Text:
            case CellKind::Error: // error codes are kept as their text
                out += R"( t="s"><v>)";
                appendNumber(out, static_cast<qint64>(strings.indexOf(cell.rawText())));
                break;
            case CellKind::Whole:
                out += "><v>";
                appendNumber(out, cell.wholeValue());
                break;
            case CellKind::Decimal:
                out += "><v>";
                appendNumber(out, cell.decimalValue());
                break;
            case CellKind::Date:
                out += hasTimeOfDay(cell.serialValue()) ? R"( s="2"><v>)" : R"( s="1"><v>)";
                appendNumber(out, cell.serialValue());
                break;
            case CellKind::Bool:
                out += cell.boolValue() ? R"( t="b"><v>1)" : R"( t="b"><v>0)";
                break;
            case CellKind::Empty:
                break;
            }
            out += "</v></c>";
        }
        if (opened) {
            out += "</row>";
        }
    }
    out += "</sheetData>";
    out += R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" )"
           R"(footer="0.3"/></worksheet>)";
    static_assert(kStyleDate == 1 && kStyleDateTime == 2, "style indices written above");
    return out;
}

// A zip archive built in memory.
class ZipWriter {
public:
    ZipWriter()
    {
        zip_error_t error;
        zip_error_init(&error);
        _source = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (_source) {
            zip_source_keep(_source);
            _zip = zip_open_from_source(_source, ZIP_TRUNCATE, &error);
        }
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        if (!_zip) {
            if (_source) {
                zip_source_free(_source);
            }
            fail(why);
        }
    }
    ~ZipWriter()
    {
        if (_zip) {
            zip_discard(_zip);
        }
        zip_source_free(_source);
    }
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds a part; its bytes stay owned here until the archive is closed. Big parts are
    // deflated at a fast level: sheets compress well at any level.
    void add(const char *name, std::string data)
    {
        _parts.push_back(std::make_unique<std::string>(std::move(data)));
        const std::string &bytes = *_parts.back();
        zip_source_t *s = zip_source_buffer(_zip, bytes.data(), bytes.size(), 0);
        if (!s) {
            fail(QString::fromUtf8(zip_strerror(_zip)));
        }
        const zip_int64_t i = zip_file_add(_zip, name, s, ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            zip_source_free(s);
            fail(QString::fromUtf8(zip_strerror(_zip)));
        }
        const zip_uint32_t level = bytes.size() > 65536 ? 1 : 6;
        if (zip_set_file_compression(_zip, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, level) !=
            0) {
            fail(QString::fromUtf8(zip_strerror(_zip)));
        }
        // Parts carry no modification time that would make equal workbooks differ.
        zip_file_set_dostime(_zip, static_cast<zip_uint64_t>(i), 0, (1 << 5) | 1, 0);
    }

    QByteArray finish()
    {
        if (zip_close(_zip) != 0) {
            fail(QString::fromUtf8(zip_strerror(_zip)));
        }
        _zip = nullptr;
        _parts.clear();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(_source, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            zip_source_open(_source) != 0) {
            fail(QStringLiteral("arquivo compactado indisponível"));
        }
        QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        const zip_int64_t n = zip_source_read(_source, out.data(), st.size);
        zip_source_close(_source);
        if (n != static_cast<zip_int64_t>(st.size)) {
            fail(QStringLiteral("arquivo compactado incompleto"));
        }
        return out;
    }

private:
    zip_source_t *_source = nullptr;
    zip_t *_zip = nullptr;
    std::vector<std::unique_ptr<std::string>> _parts;
};

} // namespace

namespace xlsx {

QByteArray write(const Workbook &workbook)
{
    // A workbook holds at least one sheet.
    QStringList names = workbook.sheetNames();
    const Sheet blank;
    if (names.isEmpty()) {
        names.append(QStringLiteral("Planilha1"));
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        checkSheetName(names.at(i), names.mid(0, i));
    }

    ZipWriter zip;
    SharedStrings strings;
    ColumnNames columns;
    std::string types = kContentTypesHead;
    std::string book = kXmlHead;
    book += "<workbook ";
    book += kMainNs;
    book += ' ';
    book += kRelNs;
    book += R"(><bookViews><workbookView/></bookViews><sheets>)";
    std::string bookRels = kXmlHead;
    bookRels +=
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        types +=
            R"(<Override PartName="/xl/worksheets/sheet)" + n +
            R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
        book += R"(<sheet name=")";
        appendEscaped(book, names.at(i).toUtf8());
        book += R"(" sheetId=")" + n + R"(" r:id="rId)" + n + "\"/>";
        bookRels +=
            R"(<Relationship Id="rId)" + n +
            R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet)" +
            n + R"(.xml"/>)";
    }
    book += "</sheets></workbook>";
    const std::string styles = std::to_string(names.size() + 1);
    const std::string shared = std::to_string(names.size() + 2);
    bookRels +=
        R"(<Relationship Id="rId)" + styles +
        R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
    bookRels +=
        R"(<Relationship Id="rId)" + shared +
        R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
    bookRels += "</Relationships>";
    types += "</Types>";

    zip.add("[Content_Types].xml", std::move(types));
    zip.add("_rels/.rels", kRootRels);
    zip.add("xl/workbook.xml", std::move(book));
    zip.add("xl/_rels/workbook.xml.rels", std::move(bookRels));
    zip.add("xl/styles.xml", kStyles);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Sheet *sheet = workbook.sheet(names.at(i));
        const std::string partName = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        zip.add(partName.c_str(), sheetPart(sheet ? *sheet : blank, i == 0, strings, columns));
    }
    zip.add("xl/sharedStrings.xml", strings.part());
    return zip.finish();
}

void saveAtomically(const QByteArray &bytes, const QString &path)
{
    saveAtomically(bytes, path, [](QIODevice &file, const QByteArray &b) { return file.write(b); });
}

void saveAtomically(const QByteArray &bytes, const QString &path, const WriteBytes &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppException(
            QStringLiteral("não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
    }
    if (write(file, bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw AppException(QStringLiteral("não foi possível gravar \"%1\": %2").arg(path, why));
    }
    if (!file.commit()) {
        throw AppException(
            QStringLiteral("não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
    }
}

void writeFile(const Workbook &workbook, const QString &path)
{
    saveAtomically(write(workbook), path);
}

} // namespace xlsx
