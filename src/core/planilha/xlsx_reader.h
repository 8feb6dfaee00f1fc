#pragma once

#include "core/helper/errors.h"
#include "core/planilha/workbook.h"

#include <QByteArray>
#include <QString>

// A spreadsheet file that cannot be read; text() is the reason in Portuguese, shown after
// "Erro ao ler arquivo: ".
class XlsxReadError : public OrvantoError {
public:
    explicit XlsxReadError(QString reason) : _reason(std::move(reason)) {}
    [[nodiscard]] QString text() const override { return _reason; }

private:
    QString _reason;
};

// What the reader accepts at most. Bytes are counted while inflating, never taken from the zip
// headers; the cell limit applies to the sheets' extents (rows × columns) added up over the whole
// workbook, which is what showing, filling and saving them will touch. Two sheets naming one
// part of the file are refused before any is read.
struct XlsxLimits {
    qint64 maxFileBytes = 256LL * 1024 * 1024;
    qint64 maxPartBytes = 1024LL * 1024 * 1024;  // one inflated part (a sheet, the shared strings)
    qint64 maxTotalBytes = 2048LL * 1024 * 1024; // all inflated parts together
    qint64 maxCells = 20'000'000;
    int maxSheets = 1024;
};

// Reads xlsx workbooks (Office Open XML spreadsheets) from memory: sheets in the workbook's
// order with their names, shared and inline strings (rich text included), numbers, booleans,
// dates by the cell's number format (1900 and 1904 date systems), the cached values of formulas,
// error cells, sparse and ragged rows, and the column widths. Throws XlsxReadError.
// Thread-safe: it touches nothing but its arguments, so it runs in a worker thread.
namespace xlsx {

[[nodiscard]] Workbook read(const QByteArray &bytes, const XlsxLimits &limits = {});
// Reads a file from disk (its size is checked before it is loaded).
[[nodiscard]] Workbook readFile(const QString &path, const XlsxLimits &limits = {});
// The bytes of a file: XlsxReadError beyond the size limit, AppException when it cannot be read.
[[nodiscard]] QByteArray loadFile(const QString &path, const XlsxLimits &limits = {});

// Whether a number format (built-in id, or the custom format code) shows a date or a time.
[[nodiscard]] bool isDateFormat(int numFmtId, const QString &code);
// "C7" → column 2, row 6; false for a malformed reference.
[[nodiscard]] bool parseCellRef(const char *ref, int &column, int &row);

} // namespace xlsx
