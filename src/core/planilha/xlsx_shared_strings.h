#pragma once

#include "core/planilha/workbook.h"
#include "core/planilha/xlsx_limits.h"

#include <string>
#include <vector>

namespace xlsx::detail {

class ZipArchive;

// The shared strings part: one text cell per string, in order (the sheets' "s" cells copy them).
// A missing part has none.
[[nodiscard]] std::vector<Cell> readSharedStrings(ZipArchive &zip, const std::string &part,
                                                  InflateBudget &budget);

} // namespace xlsx::detail
