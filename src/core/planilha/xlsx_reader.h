#pragma once

#include "core/planilha/workbook.h"
#include "core/planilha/xlsx_limits.h"

#include <QByteArray>
#include <QString>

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
