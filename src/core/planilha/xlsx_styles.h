#pragma once

#include "core/planilha/xlsx_limits.h"

#include <string>
#include <vector>

// The styles part, as far as reading values goes: which cell formats show dates.
namespace xlsx::detail {

class ZipArchive;

// For each cell format (the cells' "s" index), whether its number format shows a date or a
// time. A missing part has no formats.
[[nodiscard]] std::vector<bool> readDateStyles(ZipArchive &zip, const std::string &part,
                                               InflateBudget &budget);

} // namespace xlsx::detail
