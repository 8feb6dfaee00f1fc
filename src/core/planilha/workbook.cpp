/*
 * Holds a spreadsheet in memory: cells tagged with a kind, sheets made of rows of uneven length,
 * and a workbook that keeps its sheets in order. The static functions of Cell set the kind and the
 * matching union member, and toText and the comparison choose the member by that kind. Text blocks
 * are reference-counted, so copying cells or cloning a workbook shares them. A sheet grows as
 * cells are set and caches its width, where -1 means that the width must be counted again.
 */
#include "core/planilha/workbook.h"

#include "core/helper/number_text.h"

#include <cmath>
#include <iterator>

namespace {
// Serial day 0 of the 1900 date system, for serials from 61 on (after the system's fictitious
// 29 February 1900); earlier serials count from 1899-12-31.
const QDate kEpochAfterLeapBug(1899, 12, 30);
const QDate kEpochBeforeLeapBug(1899, 12, 31);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

// The count starts at 1 for the block itself. One cell raises it to 2, and releasing that cell
// brings it back to 1, so release() does not reach the delete, which would be invalid for a static
// object.
Cell::Text *Cell::emptyText()
{
    // Shared by every empty text cell (a sheet whose blanks were filled has thousands); the
    // reference held here keeps it alive.
    static Text empty{QString()};
    return &empty;
}

Cell Cell::text(QString t)
{
    Cell c;
    c._kind = CellKind::Text;
    if (t.isEmpty()) {
        c._num.t = emptyText();
        c._num.t->refs.fetch_add(1, std::memory_order_relaxed);
    } else {
        // A new block starts with a count of 1, which is this cell's own reference, so nothing is
        // added here.
        c._num.t = new Text(std::move(t));
    }
    return c;
}

// Returns a reference into the shared block, or to one static empty string for kinds without text;
// a caller that outlives the cell needs a copy.
const QString &Cell::rawText() const
{
    static const QString none;
    return hasText() ? _num.t->value : none;
}

Cell Cell::whole(qint64 v)
{
    Cell c;
    c._kind = CellKind::Whole;
    c._num.i = v;
    return c;
}

Cell Cell::decimal(double v)
{
    Cell c;
    c._kind = CellKind::Decimal;
    c._num.d = v;
    return c;
}

Cell Cell::dateSerial(double serial)
{
    Cell c;
    c._kind = CellKind::Date;
    c._num.d = serial;
    return c;
}

// Counts from the later epoch first and falls back for dates before 1 March 1900. That day gives
// 61 and is kept; 28 February gives 60, is counted again and becomes 59, so serial 60 is not
// produced. The time is added as a fraction: 06:00 adds 0.25.
Cell Cell::date(const QDateTime &local)
{
    const QDate d = local.date();
    const qint64 ms = local.time().msecsSinceStartOfDay();
    qint64 days = kEpochAfterLeapBug.daysTo(d);
    if (days < 61) {
        days = kEpochBeforeLeapBug.daysTo(d);
    }
    return dateSerial(static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay);
}

Cell Cell::boolean(bool v)
{
    Cell c;
    c._kind = CellKind::Bool;
    c._num.i = v ? 1 : 0;
    return c;
}

Cell Cell::error(QString code)
{
    Cell c = text(std::move(code));
    // Changing just the kind is enough, because hasText() treats both kinds as owners of a text
    // block.
    c._kind = CellKind::Error;
    return c;
}

QDateTime Cell::dateTime() const
{
    if (_kind != CellKind::Date) {
        return {};
    }
    // Rounded to the millisecond: serials carry binary fractions of a day.
    const auto totalMs = static_cast<qint64>(std::llround(_num.d * kMsPerDay));
    qint64 days = totalMs / kMsPerDay;
    qint64 ms = totalMs % kMsPerDay;
    // Division truncates toward zero, so a negative serial needs a borrow: -0.25 gives day 0 and
    // -21600000 ms, which becomes day -1 at 18:00.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    // Chosen after rounding, so a serial a hair below 61 counts as 61. Serials 60 and 61 both read
    // as 1 March 1900.
    const QDate epoch = days < 61 ? kEpochBeforeLeapBug : kEpochAfterLeapBug;
    return QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Rounds exactly as dateTime() does, so both agree on whether a serial falls on midnight.
bool Cell::hasTimeOfDay() const
{
    return _kind == CellKind::Date &&
           static_cast<qint64>(std::llround(_num.d * kMsPerDay)) % kMsPerDay != 0;
}

QString Cell::toText() const
{
    switch (_kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Text:
    case CellKind::Error:
        return _num.t->value;
    case CellKind::Whole:
        return QString::number(_num.i);
    case CellKind::Decimal:
        return numtext::decimal(_num.d);
    case CellKind::Date: {
        const QDateTime dt = dateTime();
        // A serial outside the range of QDate is shown as its plain number.
        if (!dt.isValid()) {
            return numtext::decimal(_num.d);
        }
        if (dt.time().msecsSinceStartOfDay() == 0) {
            return dt.date().toString(Qt::ISODate);
        }
        return dt.toString(dt.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
    }
    case CellKind::Bool:
        return _num.i ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

// Kinds must match first: a whole 1 and a decimal 1.0 are different cells. For texts, equal
// pointers settle the matter without comparing characters.
bool operator==(const Cell &a, const Cell &b)
{
    if (a._kind != b._kind) {
        return false;
    }
    switch (a._kind) {
    case CellKind::Empty:
        return true;
    case CellKind::Text:
    case CellKind::Error:
        return a._num.t == b._num.t || a._num.t->value == b._num.t->value;
    case CellKind::Decimal:
    case CellKind::Date:
        return a._num.d == b._num.d;
    default:
        return a._num.i == b._num.i;
    }
}

int Sheet::columnCount() const
{
    if (_width < 0) {
        std::size_t w = 0;
        for (const Row &r : _rows) {
            w = std::max(w, r.size());
        }
        _width = static_cast<int>(w);
    }
    return _width;
}

// Positions outside the sheet or past a short row give a shared empty cell, so callers need no
// bounds check. The reference lasts until the rows change.
const Cell &Sheet::cell(int column, int row) const
{
    static const Cell empty;
    if (row < 0 || column < 0 || row >= rowCount()) {
        return empty;
    }
    const Row &r = _rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < r.size() ? r[static_cast<std::size_t>(column)]
                                                       : empty;
}

// Negative positions are ignored.
void Sheet::setCell(int column, int row, Cell value)
{
    if (row < 0 || column < 0) {
        return;
    }
    if (static_cast<std::size_t>(row) >= _rows.size()) {
        _rows.resize(static_cast<std::size_t>(row) + 1);
    }
    Row &r = _rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= r.size()) {
        r.resize(static_cast<std::size_t>(column) + 1);
        // A known width is raised in place; an unknown one stays at -1 for columnCount() to work
        // out.
        if (_width >= 0 && column + 1 > _width) {
            _width = column + 1;
        }
    }
    r[static_cast<std::size_t>(column)] = std::move(value);
}

void Sheet::insertColumnsAtStart(int n)
{
    if (n <= 0) {
        return;
    }
    for (Row &r : _rows) {
        if (!r.empty()) { // an empty row stays empty: its missing cells are empty ones
            // A new row of exactly the needed size (inserting in place would double capacity).
            Row moved;
            moved.reserve(r.size() + static_cast<std::size_t>(n));
            moved.resize(static_cast<std::size_t>(n));
            std::move(r.begin(), r.end(), std::back_inserter(moved));
            r = std::move(moved);
        }
    }
    _width = -1;
    // Widths move with their columns.
    std::map<int, double> shifted;
    for (const auto &[column, width] : _widths) {
        // With n = 3, the width of column 0 moves to column 3; a width pushed past the last
        // allowed column is dropped.
        if (column + n < kMaxColumns) {
            shifted.emplace(column + n, width);
        }
    }
    _widths = std::move(shifted);
}

Workbook Workbook::clone() const
{
    Workbook copy;
    for (const QString &name : _order) {
        // The assignment copies rows and widths, while text cells just raise the atomic counts of
        // their blocks.
        copy.addSheet(name) = *sheet(name);
    }
    return copy;
}

bool Workbook::contains(const QString &name) const
{
    return _sheets.count(name) != 0;
}

Sheet *Workbook::sheet(const QString &name)
{
    auto it = _sheets.find(name);
    return it == _sheets.end() ? nullptr : it->second.get();
}

const Sheet *Workbook::sheet(const QString &name) const
{
    auto it = _sheets.find(name);
    return it == _sheets.end() ? nullptr : it->second.get();
}

// Adds to _order and _sheets together, which is why each listed name has a sheet. Sheets are held
// by pointer, so the returned reference stays valid when others are added.
Sheet &Workbook::addSheet(const QString &name)
{
    if (Sheet *s = sheet(name)) {
        return *s;
    }
    _order.append(name);
    return *_sheets.emplace(name, std::make_unique<Sheet>()).first->second;
}

// Base 26 without a zero digit, hence the n - 1 in each step. Column 25 gives n = 26, remainder 25
// and "Z"; column 26 gives n = 27, remainder 0 for "A", then n = 1 for another "A", so "AA".
QString columnLetters(int column)
{
    QString out;
    int n = column + 1;
    while (n > 0) {
        const int rem = (n - 1) % 26;
        out.prepend(QChar(u'A' + rem));
        n = (n - 1) / 26;
    }
    return out;
}
