/*
 * Finds out which part of the package holds what. Two event handlers collect the relationships of
 * a part and the workbook's sheet list, and the path functions turn the targets found there into
 * part names inside the archive. The workbook yields only sheet names and relationship ids, so a
 * sheet's part is reached by looking its id up in the workbook's relationships and resolving that
 * target against the workbook's folder.
 */
#include "core/planilha/xlsx_package.h"

#include "core/planilha/xlsx_xml.h"
#include "core/planilha/xlsx_zip.h"

#include <cstring>

namespace xlsx::detail {

namespace {

class RelsHandler : public PartHandler {
public:
    Relationships result;
    void start(const char *name, const char **atts) override
    {
        if (!is(name, "Relationship")) {
            return;
        }
        const char *id = attr(atts, "Id");
        const char *type = attr(atts, "Type");
        const char *target = attr(atts, "Target");
        const char *mode = attr(atts, "TargetMode");
        // A relationship needs an id and a target to be of use; without a type it is kept with an
        // empty one. A repeated id replaces the earlier entry.
        if (id && target && !(mode && std::strcmp(mode, "External") == 0)) {
            result.byId[id] = Relationship{type ? type : "", target};
        }
    }
    void end(const char *) override {}
    void text(const char *, int) override {}
};

class WorkbookHandler : public PartHandler {
public:
    WorkbookInfo result;
    // With the default of 0 any sheet is refused, so readWorkbook() sets the limit before parsing.
    int maxSheets = 0;
    void start(const char *name, const char **atts) override
    {
        if (is(name, "workbookPr")) {
            const char *v = attr(atts, "date1904");
            result.date1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
        } else if (is(name, "sheet")) {
            const char *n = attr(atts, "name");
            const char *id = attr(atts, "id"); // r:id
            if (!n || !id) {
                fail(QStringLiteral("planilha sem nome ou sem referência no livro"));
                return;
            }
            if (static_cast<int>(result.sheets.size()) >= maxSheets) {
                fail(QStringLiteral("o arquivo tem mais de %1 planilhas").arg(maxSheets));
                return;
            }
            result.sheets.push_back(SheetEntry{QString::fromUtf8(n), id});
        }
    }
    void end(const char *) override {}
    void text(const char *, int) override {}
};

} // namespace

// Example: "xl/" with "../docProps/app.xml" gives "docProps/app.xml", while "/xl/styles.xml" drops
// its slash and ignores the base folder. An empty base and target give an empty path, which read()
// takes as no workbook relationship.
std::string resolveTarget(const std::string &baseDir, const std::string &target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string seg =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            // A ".." at the root is dropped and the rest of the path still counts.
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto &p : parts) {
        if (!out.empty()) {
            out += '/';
        }
        out += p;
    }
    return out;
}

std::string dirOf(const std::string &part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relsOf(const std::string &part)
{
    const std::size_t slash = part.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// The map has no fixed order, so if several types end the same way, which target is returned is
// unspecified.
std::string Relationships::targetOfType(const char *suffix) const
{
    const std::size_t n = std::strlen(suffix);
    for (const auto &[id, rel] : byId) {
        if (rel.type.size() >= n && rel.type.compare(rel.type.size() - n, n, suffix) == 0) {
            return rel.target;
        }
    }
    return {};
}

Relationships readRelationships(ZipArchive &zip, const std::string &part, InflateBudget &budget)
{
    RelsHandler handler;
    parsePart(zip, part, budget, handler, false);
    // A member is not moved implicitly on return; without std::move the whole map would be copied.
    return std::move(handler.result);
}

WorkbookInfo readWorkbook(ZipArchive &zip, const std::string &part, InflateBudget &budget)
{
    WorkbookHandler handler;
    handler.maxSheets = budget.limits().maxSheets;
    parsePart(zip, part, budget, handler, true);
    return std::move(handler.result);
}

} // namespace xlsx::detail
