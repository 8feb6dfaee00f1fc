#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The kinds of value a spreadsheet cell holds.
enum class CellKind : std::uint8_t { Empty, Text, Whole, Decimal, Date, Bool, Error };

// One cell: a kind and its value in 16 bytes. Texts (and error codes such as "#N/A") live in a
// shared, reference-counted block: copying a text cell copies a pointer, and every cell made from
// the same shared string of a file (or the same status of a lookup) points to one block.
class Cell {
public:
    Cell() noexcept = default;
    Cell(const Cell &other) noexcept : _num(other._num), _kind(other._kind)
    {
        if (hasText()) {
            _num.t->refs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    Cell(Cell &&other) noexcept : _num(other._num), _kind(other._kind)
    {
        other._num.i = 0;
        other._kind = CellKind::Empty;
    }
    Cell &operator=(const Cell &other) noexcept
    {
        Cell copy(other);
        swap(copy);
        return *this;
    }
    Cell &operator=(Cell &&other) noexcept
    {
        Cell moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Cell() { release(); }
    void swap(Cell &other) noexcept
    {
        std::swap(_num, other._num);
        std::swap(_kind, other._kind);
    }

    static Cell text(QString t);
    static Cell whole(qint64 v);
    static Cell decimal(double v);
    // A date as a spreadsheet serial day number in the 1900 date system (1 = 1900-01-01,
    // fractions are the time of day).
    static Cell dateSerial(double serial);
    static Cell date(const QDateTime &local);
    static Cell boolean(bool v);
    static Cell error(QString code);

    [[nodiscard]] CellKind kind() const { return _kind; }
    [[nodiscard]] bool isEmpty() const { return _kind == CellKind::Empty; }
    [[nodiscard]] qint64 wholeValue() const { return _num.i; }
    [[nodiscard]] double decimalValue() const { return _num.d; }
    [[nodiscard]] double serialValue() const { return _num.d; }
    [[nodiscard]] bool boolValue() const { return _num.i != 0; }
    // The stored text of a text or error cell (empty for other kinds).
    [[nodiscard]] const QString &rawText() const;
    // The date and time of a date cell (no time zone: a wall-clock reading).
    [[nodiscard]] QDateTime dateTime() const;
    [[nodiscard]] bool hasTimeOfDay() const;

    // The text form of the value: texts as they are, whole numbers in digits ("4500012345"),
    // decimals in fixed-point form ("12.5"), dates as ISO 8601 ("2025-03-05", or
    // "2025-03-05T10:30:00" with a time of day), booleans "true"/"false", errors by their code,
    // and "" for an empty cell.
    [[nodiscard]] QString toText() const;

    friend bool operator==(const Cell &a, const Cell &b);

private:
    struct Text {
        explicit Text(QString s) : value(std::move(s)) {}
        std::atomic<int> refs{1};
        const QString value;
    };
    static Text *emptyText();
    [[nodiscard]] bool hasText() const
    {
        return _kind == CellKind::Text || _kind == CellKind::Error;
    }
    void release() noexcept
    {
        if (hasText() && _num.t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete _num.t;
        }
    }

    union {
        qint64 i;
        double d;
        Text *t;
    } _num{0};
    CellKind _kind = CellKind::Empty;
};
static_assert(sizeof(Cell) == 16);

using Row = std::vector<Cell>;

// A sheet: rows of cells (rows may be shorter than the sheet's width: missing cells are empty)
// and the column widths in the spreadsheet's character units.
class Sheet {
public:
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    [[nodiscard]] int rowCount() const { return static_cast<int>(_rows.size()); }
    // The number of columns: the length of the longest row.
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] const Cell &cell(int column, int row) const;
    // Text form of a cell; "" for an empty or missing one.
    [[nodiscard]] QString text(int column, int row) const { return cell(column, row).toText(); }
    // Sets a cell, growing the sheet (rows and the row's length) as needed.
    void setCell(int column, int row, Cell value);

    [[nodiscard]] const std::vector<Row> &rows() const { return _rows; }
    // Direct access for bulk work (reader, processing); callers keep columnCount() right by
    // calling invalidateWidth() after changing row lengths.
    [[nodiscard]] std::vector<Row> &mutableRows() { return _rows; }
    void invalidateWidth() { _width = -1; }

    // Inserts `n` empty columns at the left of every row (linear in the number of cells).
    void insertColumnsAtStart(int n);

    // Column widths (character units) by column index; absent columns use the default width.
    [[nodiscard]] const std::map<int, double> &columnWidths() const { return _widths; }
    void setColumnWidth(int column, double width) { _widths[column] = width; }
    void clearColumnWidths() { _widths.clear(); }

private:
    std::vector<Row> _rows;
    std::map<int, double> _widths;
    mutable int _width = -1;
};

// A workbook: sheets by name, in the workbook's own order.
class Workbook {
public:
    Workbook() = default;
    Workbook(Workbook &&) noexcept = default;
    Workbook &operator=(Workbook &&) noexcept = default;
    // A copy of every sheet (texts are shared, not duplicated): a snapshot for a worker thread.
    [[nodiscard]] Workbook clone() const;

    [[nodiscard]] bool isEmpty() const { return _order.empty(); }
    [[nodiscard]] const QStringList &sheetNames() const { return _order; }
    [[nodiscard]] bool contains(const QString &name) const;
    // The sheet of that name, or null.
    [[nodiscard]] Sheet *sheet(const QString &name);
    [[nodiscard]] const Sheet *sheet(const QString &name) const;
    // Appends a sheet (or answers the existing one of that name).
    Sheet &addSheet(const QString &name);

private:
    QStringList _order;
    std::map<QString, std::unique_ptr<Sheet>> _sheets;
};

// "A", "B", ... "XFD" for column indices from 0.
[[nodiscard]] QString columnLetters(int column);
