#include "core/planilha/xlsx_reader.h"

#include "core/planilha/xlsx_package.h"
#include "core/planilha/xlsx_shared_strings.h"
#include "core/planilha/xlsx_sheet.h"
#include "core/planilha/xlsx_styles.h"
#include "core/planilha/xlsx_zip.h"

#include <QFile>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// The reading of a workbook as a whole: what the package says, in which order the parts are
// read, and the checks that need more than one part. Each part has its reader beside this file
// (xlsx_package, xlsx_styles, xlsx_shared_strings, xlsx_sheet); xlsx_zip takes them out of the
// container and xlsx_limits holds what is accepted at most.

namespace {

bool looksLikeLegacyXls(const QByteArray &bytes)
{
    static const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    return bytes.size() >= 8 && std::memcmp(bytes.constData(), kOle, 8) == 0;
}

} // namespace

namespace xlsx {

using namespace detail;

Workbook read(const QByteArray &bytes, const XlsxLimits &limits)
{
    if (looksLikeLegacyXls(bytes)) {
        throw XlsxReadError(QStringLiteral(
            "formato .xls (Excel 97-2003) não suportado; salve a planilha como .xlsx"));
    }
    checkFileSize(bytes.size(), limits);
    ZipArchive zip(bytes);
    InflateBudget budget(limits);

    const Relationships rootRels = readRelationships(zip, "_rels/.rels", budget);
    std::string workbookPart = resolveTarget({}, rootRels.targetOfType("/officeDocument"));
    if (workbookPart.empty()) {
        workbookPart = "xl/workbook.xml";
    }
    if (zip.locate(workbookPart) < 0) {
        throw XlsxReadError(QStringLiteral("o arquivo não é uma planilha xlsx (livro ausente)"));
    }

    const WorkbookInfo wb = readWorkbook(zip, workbookPart, budget);
    const Relationships wbRels = readRelationships(zip, relsOf(workbookPart), budget);
    const std::string base = dirOf(workbookPart);

    auto partOf = [&](const char *typeSuffix, const char *fallback) {
        const std::string t = wbRels.targetOfType(typeSuffix);
        return t.empty() ? std::string(fallback) : resolveTarget(base, t);
    };

    const std::vector<bool> dateXf =
        readDateStyles(zip, partOf("/styles", "xl/styles.xml"), budget);
    const std::vector<Cell> strings =
        readSharedStrings(zip, partOf("/sharedStrings", "xl/sharedStrings.xml"), budget);

    // Each worksheet entry must name a part of its own, checked before any is read: entries
    // sharing one part would read its cells again for each, a small file multiplying itself.
    std::unordered_map<zip_int64_t, QString> sheetOfPart;
    for (const SheetEntry &entry : wb.sheets) {
        const auto rel = wbRels.byId.find(entry.relId);
        if (rel == wbRels.byId.end()) {
            continue; // refused below, in the workbook's order
        }
        const zip_int64_t part = zip.locate(resolveTarget(base, rel->second.target));
        if (part < 0) {
            continue;
        }
        const auto [first, added] = sheetOfPart.emplace(part, entry.name);
        if (!added) {
            throw XlsxReadError(
                QStringLiteral("as planilhas \"%1\" e \"%2\" apontam para a mesma parte do arquivo")
                    .arg(first->second, entry.name));
        }
    }

    Workbook out;
    qint64 cells = 0; // one budget for the whole workbook
    for (const SheetEntry &entry : wb.sheets) {
        const auto rel = wbRels.byId.find(entry.relId);
        if (rel == wbRels.byId.end()) {
            throw XlsxReadError(
                QStringLiteral("a planilha \"%1\" não tem parte no arquivo").arg(entry.name));
        }
        const std::string &type = rel->second.type;
        if (type.size() < 10 || type.compare(type.size() - 10, 10, "/worksheet") != 0) {
            continue; // chart sheets and dialog sheets hold no cells
        }
        if (out.contains(entry.name)) {
            throw XlsxReadError(
                QStringLiteral("nome de planilha repetido: \"%1\"").arg(entry.name));
        }
        Sheet &sheet = out.addSheet(entry.name);
        cells += readSheet(zip, resolveTarget(base, rel->second.target), budget, sheet,
                           {strings, dateXf, wb.date1904}, cells);
    }
    return out;
}

QByteArray loadFile(const QString &path, const XlsxLimits &limits)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw AppException(QStringLiteral("não foi possível abrir o arquivo: ") + f.errorString());
    }
    checkFileSize(f.size(), limits);
    QByteArray bytes = f.read(limits.maxFileBytes + 1);
    checkFileSize(bytes.size(), limits);
    return bytes;
}

Workbook readFile(const QString &path, const XlsxLimits &limits)
{
    return read(loadFile(path, limits), limits);
}

} // namespace xlsx
