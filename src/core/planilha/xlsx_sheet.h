#pragma once

#include "core/planilha/workbook.h"
#include "core/planilha/xlsx_limits.h"

#include <string>
#include <vector>

namespace xlsx::detail {

class ZipArchive;

// What a worksheet's cells refer to: the shared strings, which cell formats are dates, and the
// workbook's date system.
struct SheetContext {
    const std::vector<Cell> &strings;
    const std::vector<bool> &dateXf;
    bool date1904;
};

// Reads a worksheet part (required) into `sheet`: its rows and cells and its column widths.
// `cellsBefore` are the cells of the workbook's earlier sheets, which share one cell budget with
// this one; returns the sheet's extent (rows × columns), what it takes of that budget.
qint64 readSheet(ZipArchive &zip, const std::string &part, InflateBudget &budget, Sheet &sheet,
                 const SheetContext &context, qint64 cellsBefore);

} // namespace xlsx::detail
