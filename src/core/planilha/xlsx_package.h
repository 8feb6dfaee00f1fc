#pragma once

#include "core/planilha/xlsx_limits.h"

#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

// The package parts that say where everything is: the relationships of a part (which part plays
// which role) and the workbook (its sheets in order, its date system).
namespace xlsx::detail {

class ZipArchive;

// A relationship target resolved against the folder of the part that names it.
[[nodiscard]] std::string resolveTarget(const std::string &baseDir, const std::string &target);
// The folder of a part ("xl/workbook.xml" → "xl/").
[[nodiscard]] std::string dirOf(const std::string &part);
// The relationships part of a part ("xl/workbook.xml" → "xl/_rels/workbook.xml.rels").
[[nodiscard]] std::string relsOf(const std::string &part);

struct Relationship {
    std::string type;
    std::string target;
};

// The internal relationships of a part, by id (external targets are left out).
struct Relationships {
    std::unordered_map<std::string, Relationship> byId;
    // The target of a relationship whose type ends with `suffix`; empty when there is none.
    [[nodiscard]] std::string targetOfType(const char *suffix) const;
};

struct SheetEntry {
    QString name;
    std::string relId;
};

struct WorkbookInfo {
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
};

// Reads a relationships part; a missing one has no relationships.
[[nodiscard]] Relationships readRelationships(ZipArchive &zip, const std::string &part,
                                              InflateBudget &budget);
// Reads the workbook part (required), refusing more sheets than the limit allows.
[[nodiscard]] WorkbookInfo readWorkbook(ZipArchive &zip, const std::string &part,
                                        InflateBudget &budget);

} // namespace xlsx::detail
