/*
 * Fills a sheet from one worksheet's XML as the parser reports it, without building a tree. An
 * opening cell tag resets the per-cell state and settles the position, text events gather the raw
 * value, and the closing tag converts it by the cell's type and places it in the rows. Row and
 * column are running positions, so cells and rows without a reference depend on those before them.
 * Shared strings and date styles must be read beforehand, since values are resolved against them
 * on the spot. Column widths are collected during the parse and applied afterwards.
 */
#include "core/planilha/xlsx_sheet.h"

#include "core/planilha/xlsx_reader.h"
#include "core/planilha/xlsx_xml.h"
#include "core/planilha/xlsx_zip.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace xlsx::detail {

namespace {

// Days between the 1904 and the 1900 date systems.
constexpr double k1904Offset = 1462.0;

// One worksheet: <cols> widths and <sheetData> rows and cells.
class SheetHandler : public PartHandler {
public:
    // `cellsBefore`: the cells of the workbook's earlier sheets, which share one budget with
    // this one.
    SheetHandler(Sheet &sheet, const std::vector<Cell> &strings, const std::vector<bool> &dateXf,
                 bool date1904, const XlsxLimits &limits, qint64 cellsBefore = 0)
        : _sheet(sheet), _rows(sheet.mutableRows()), _strings(strings), _dateXf(dateXf),
          _date1904(date1904), _limits(limits), _cellsBefore(cellsBefore)
    {
    }
    // The sheet's extent (rows × columns), what it takes of the budget.
    [[nodiscard]] qint64 extentCells() const { return _extentRows * _extentCols; }

    // Zero-based columns, both ends included. The ranges wait here because the sheet's column
    // count is known only once the rows have been read.
    struct WidthRange {
        int min;
        int max;
        double width;
    };
    std::vector<WidthRange> widths;

    // Dispatches on the first letter of the local name, so the frequent cell and value tags are
    // settled with one or two character comparisons. Elements not named here are ignored.
    void start(const char *name, const char **atts) override
    {
        const char *local = localName(name);
        switch (local[0]) {
        case 'c':
            if (local[1] == '\0') {
                startCell(atts);
            } else if (std::strcmp(local, "col") == 0) {
                startCol(atts);
            }
            return;
        case 'v':
            if (local[1] == '\0' && _inCell) {
                _inValue = true;
            }
            return;
        case 't':
            // A <t> counts only inside an <is> and outside phonetic readings; the runs of a rich
            // text all append to the same _value.
            if (local[1] == '\0' && _inInline && _phonetic == 0) {
                _inValue = true;
            }
            return;
        case 'i':
            if (std::strcmp(local, "is") == 0 && _inCell) {
                _inInline = true;
            }
            return;
        case 'r':
            if (local[1] == 'o' && std::strcmp(local, "row") == 0) {
                startRow(atts);
            } else if (std::strcmp(local, "rPh") == 0) {
                ++_phonetic;
            }
            return;
        default:
            return;
        }
    }

    void end(const char *name) override
    {
        const char *local = localName(name);
        if (local[0] == 'v' && local[1] == '\0') {
            _inValue = false;
        } else if (local[0] == 't' && local[1] == '\0') {
            _inValue = false;
        } else if (local[0] == 'c' && local[1] == '\0') {
            endCell();
        } else if (std::strcmp(local, "is") == 0) {
            _inInline = false;
        } else if (std::strcmp(local, "rPh") == 0) {
            --_phonetic;
        }
    }

    void text(const char *s, int len) override
    {
        if (_inValue) {
            _value.append(s, static_cast<std::size_t>(len));
        }
    }

private:
    // A malformed entry is skipped rather than refused, as it costs only a width and no data. The
    // file counts columns from 1, so min 2 and max 4 become 1 to 3.
    void startCol(const char **atts)
    {
        qint64 min = 0;
        qint64 max = 0;
        const char *w = attr(atts, "width");
        if (!parseInt(attr(atts, "min"), min) || !parseInt(attr(atts, "max"), max) || !w) {
            return;
        }
        double width = 0;
        const char *end = w + std::strlen(w);
        if (std::from_chars(w, end, width).ec != std::errc() || !std::isfinite(width) ||
            width < 0) {
            return;
        }
        min = std::max<qint64>(1, min);
        max = std::min<qint64>(Sheet::kMaxColumns, max);
        if (min <= max) {
            widths.push_back(
                WidthRange{static_cast<int>(min - 1), static_cast<int>(max - 1), width});
        }
    }

    void startRow(const char **atts)
    {
        // A row without a number follows the previous one: after r="5" (_row 4) it becomes _row 5.
        // Starting at -1, the first such row is 0.
        qint64 r = 0;
        if (parseInt(attr(atts, "r"), r)) {
            if (r < 1 || r > Sheet::kMaxRows) {
                fail(QStringLiteral("linha %1 fora do limite de %2 linhas")
                         .arg(r)
                         .arg(Sheet::kMaxRows));
                return;
            }
            _row = static_cast<int>(r - 1);
        } else {
            ++_row;
            if (_row >= Sheet::kMaxRows) {
                fail(QStringLiteral("a planilha passa de %1 linhas").arg(Sheet::kMaxRows));
                return;
            }
        }
        // One before the first column, so that a first cell without a reference lands in column 0.
        _col = -1;
    }

    void startCell(const char **atts)
    {
        // After a failure no further cell is begun, so the first error stays the one that matters
        // and _inCell is not set again.
        if (!error().isEmpty()) {
            return;
        }
        // One handler serves the whole sheet, so what the previous cell left behind must be
        // cleared before the attributes are read; a cell without "t" is a number, and style -1
        // means that none was given.
        _inCell = true;
        _value.clear();
        _type = 'n';
        _style = -1;
        _ref.clear();
        for (; *atts; atts += 2) {
            const char *a = localName(atts[0]);
            const char *v = atts[1];
            if (a[0] == 'r' && a[1] == '\0') {
                _ref = v;
            } else if (a[0] == 't' && a[1] == '\0') {
                _type = typeCode(v);
            } else if (a[0] == 's' && a[1] == '\0') {
                qint64 s = 0;
                if (!parseInt(v, s) || s < 0) {
                    fail(QStringLiteral("índice de estilo inválido na célula %1").arg(cellName()));
                    return;
                }
                _style = s;
            }
        }
        // The cell's own reference decides its position. "C7" gives column 2 and row 6, and a next
        // cell without a reference then goes to column 3.
        if (!_ref.empty()) {
            int col = 0;
            int row = 0;
            if (!xlsx::parseCellRef(_ref.c_str(), col, row)) {
                fail(QStringLiteral("referência de célula inválida \"%1\"")
                         .arg(QString::fromStdString(_ref)));
                return;
            }
            _col = col;
            // The reference wins over the enclosing row's number, and later cells and rows without
            // a position continue from here.
            if (row != _row) {
                _row = row;
            }
        } else {
            ++_col;
        }
        // Reached when a cell without a reference comes before any row element; a negative row
        // must not get to store(), which uses it as an index.
        if (_row < 0) {
            _row = 0;
        }
        // Matters for counted columns: parseCellRef() has already bounded the referenced ones.
        if (_col >= Sheet::kMaxColumns) {
            fail(QStringLiteral("coluna fora do limite de %1 colunas").arg(Sheet::kMaxColumns));
        }
    }

    // Inline strings and formula strings get different codes because an empty inline string is
    // still stored as text, while an empty formula result leaves no cell. An unknown type is read
    // as a number.
    static char typeCode(const char *t)
    {
        if (std::strcmp(t, "s") == 0) {
            return 's';
        }
        if (std::strcmp(t, "inlineStr") == 0) {
            return 'i';
        }
        if (std::strcmp(t, "str") == 0) {
            return 'f';
        }
        if (std::strcmp(t, "b") == 0) {
            return 'b';
        }
        if (std::strcmp(t, "e") == 0) {
            return 'e';
        }
        if (std::strcmp(t, "d") == 0) {
            return 'd';
        }
        return 'n';
    }

    QString cellName() const
    {
        return columnLetters(std::max(0, _col)) + QString::number(_row + 1);
    }

    void endCell()
    {
        if (!_inCell || !error().isEmpty()) {
            return;
        }
        _inCell = false;
        _inValue = false;
        _inInline = false;
        // With three known styles, index 3 is refused. Index 0 is accepted when the style table is
        // empty, so a workbook that lists no styles can still be read.
        if (_style >= 0 && _style >= static_cast<qint64>(_dateXf.size()) &&
            !(_style == 0 && _dateXf.empty())) {
            fail(QStringLiteral("índice de estilo %1 fora do intervalo na célula %2")
                     .arg(_style)
                     .arg(cellName()));
            return;
        }
        Cell cell;
        switch (_type) {
        case 's': {
            qint64 index = -1;
            // Returning without store() leaves the position blank and does not widen the sheet's
            // extent; the other empty values below do the same.
            if (_value.empty()) {
                return;
            }
            if (!parseInt(_value.c_str(), index) || index < 0 ||
                index >= static_cast<qint64>(_strings.size())) {
                fail(QStringLiteral("índice de texto compartilhado fora do intervalo na célula %1")
                         .arg(cellName()));
                return;
            }
            cell = _strings[static_cast<std::size_t>(index)];
            break;
        }
        case 'i':
        case 'f':
            if (_type == 'f' && _value.empty()) {
                return; // a formula whose result was never calculated
            }
            cell = interned();
            break;
        case 'b':
            if (_value.empty()) {
                return;
            }
            cell = Cell::boolean(_value == "1" || _value == "true");
            break;
        case 'e':
            cell = Cell::error(
                QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size())));
            break;
        case 'd': {
            const QString iso =
                QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size()));
            const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            // Text that is not a valid ISO date is kept as it stands, so the content is not lost.
            cell = dt.isValid() ? Cell::date(dt) : Cell::text(iso);
            break;
        }
        default: {
            if (_value.empty()) {
                return; // a formatted cell without a value
            }
            double v = 0;
            const char *begin = _value.data();
            const char *end = begin + _value.size();
            // from_chars ignores the locale, so the decimal point is read the same on every
            // machine. It also parses "inf" and "nan", which the finite check turns away.
            if (std::from_chars(begin, end, v).ec != std::errc() || !std::isfinite(v)) {
                fail(QStringLiteral("número inválido na célula %1").arg(cellName()));
                return;
            }
            // Dates are tested before whole numbers, since a date without a time is also a whole
            // serial. In the 1904 system serial 0 becomes 1462, the same day in the 1900 system.
            if (_style >= 0 && static_cast<std::size_t>(_style) < _dateXf.size() &&
                _dateXf[static_cast<std::size_t>(_style)]) {
                cell = Cell::dateSerial(_date1904 ? v + k1904Offset : v);
            } else if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) {
                cell = Cell::whole(static_cast<qint64>(v));
            } else {
                cell = Cell::decimal(v);
            }
        }
        }
        store(std::move(cell));
    }

    // Inline texts repeat a lot (units, customers, materials): short ones are shared between
    // cells, as shared strings are.
    Cell interned()
    {
        // The size is in UTF-8 bytes, so accented text reaches it with fewer characters.
        if (_value.size() > 64) {
            return Cell::text(
                QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size())));
        }
        auto it = _interned.find(_value);
        if (it != _interned.end()) {
            return it->second;
        }
        Cell text =
            Cell::text(QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size())));
        // Once full, the table still serves the texts it holds; new ones are just created for each
        // cell.
        if (_interned.size() < 4096) { // a column of distinct codes would only fill it
            _interned.emplace(_value, text);
        }
        return text;
    }

    // The budget is charged by the rectangle reaching the furthest row and column, not by the
    // cells present: a lone value at C7 counts 7 × 3 = 21. The check comes before any resizing, so
    // a far-off reference is refused before memory is taken for it.
    void store(Cell cell)
    {
        const qint64 rows = std::max<qint64>(_extentRows, _row + 1);
        const qint64 cols = std::max<qint64>(_extentCols, _col + 1);
        if (_cellsBefore + rows * cols > _limits.maxCells) {
            if (_cellsBefore == 0) {
                fail(QStringLiteral("a planilha passa de %1 células (%2 linhas × %3 colunas)")
                         .arg(_limits.maxCells)
                         .arg(rows)
                         .arg(cols));
            } else {
                fail(QStringLiteral("as planilhas do arquivo passam juntas de %1 células")
                         .arg(_limits.maxCells));
            }
            return;
        }
        // Updated only after the check, so the extent returned to the caller describes accepted
        // cells alone.
        _extentRows = rows;
        _extentCols = cols;
        const auto r = static_cast<std::size_t>(_row);
        if (r >= _rows.size()) {
            _rows.resize(r + 1);
        }
        // Taken after the resize, which may move the rows and would leave an earlier reference
        // dangling.
        Row &row = _rows[r];
        const auto c = static_cast<std::size_t>(_col);
        if (c >= row.size()) {
            // Reserving the widest extent seen so far lets the rest of a typical row be added
            // without reallocating. The extent already includes this cell.
            if (row.capacity() <= c) {
                row.reserve(std::max<std::size_t>(c + 1, static_cast<std::size_t>(_extentCols)));
            }
            row.resize(c + 1);
        }
        // If a position occurs twice, the later value replaces the earlier one.
        row[c] = std::move(cell);
    }

    Sheet &_sheet;
    std::vector<Row> &_rows;
    const std::vector<Cell> &_strings;
    const std::vector<bool> &_dateXf;
    bool _date1904;
    const XlsxLimits &_limits;
    qint64 _cellsBefore;
    // Zero-based position of the current cell; -1 means nothing has been placed yet.
    int _row = -1;
    int _col = -1;
    qint64 _extentRows = 0;
    qint64 _extentCols = 0;
    bool _inCell = false;
    bool _inValue = false;
    bool _inInline = false;
    // A depth rather than a flag: text is taken again only when each opened <rPh> has been closed.
    int _phonetic = 0;
    char _type = 'n';
    qint64 _style = -1;
    std::string _ref;
    std::string _value;
    std::unordered_map<std::string, Cell> _interned;
};

} // namespace

// cellsBefore must be the sum of what this function returned for the earlier sheets; read() keeps
// that running total.
qint64 readSheet(ZipArchive &zip, const std::string &part, InflateBudget &budget, Sheet &sheet,
                 const SheetContext &context, qint64 cellsBefore)
{
    SheetHandler handler(sheet, context.strings, context.dateXf, context.date1904,
                         budget.limits(), cellsBefore);
    parsePart(zip, part, budget, handler, true, true);
    // The handler wrote straight into the rows through mutableRows(), so this must come before the
    // column count is asked for.
    sheet.invalidateWidth();
    const int width = sheet.columnCount();
    for (const auto &range : handler.widths) {
        // The file stores a width with the cell padding (5 pixels of a 7-pixel digit); the
        // sheet keeps the width in characters, as the spreadsheet shows it and the writer
        // takes it.
        const double characters =
            std::max(0.0, std::round((range.width * 7 - 5) / 7 * 100) / 100);
        // A range often runs far past the data, so it is cut at the sheet's own column count.
        for (int c = range.min; c <= range.max && c < width; ++c) {
            sheet.setColumnWidth(c, characters);
        }
    }
    return handler.extentCells();
}

} // namespace xlsx::detail

namespace xlsx {

// Letters are digits in base 26 with A as 1: "AB3" gives 1 × 26 + 2 = 28, so column 27, and row 2.
// Lower case and "$" are refused, and on failure column and row are left untouched.
bool parseCellRef(const char *ref, int &column, int &row)
{
    const char *p = ref;
    qint64 col = 0;
    int letters = 0;
    while (*p >= 'A' && *p <= 'Z') {
        col = col * 26 + (*p - 'A' + 1);
        ++p;
        if (++letters > 3) {
            return false;
        }
    }
    // The first digit must be 1 to 9, which rules out row 0 and leading zeros.
    if (letters == 0 || *p < '1' || *p > '9') {
        return false;
    }
    qint64 r = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        ++p;
        // Like the limit of three letters, this ends the loop long before the number could
        // overflow.
        if (++digits > 7) {
            return false;
        }
    }
    if (*p != '\0' || col > Sheet::kMaxColumns || r > Sheet::kMaxRows) {
        return false;
    }
    column = static_cast<int>(col - 1);
    row = static_cast<int>(r - 1);
    return true;
}

} // namespace xlsx
