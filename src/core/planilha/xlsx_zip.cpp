/*
 * Streams one zip entry into a PartHandler: the entry is located and opened, then read in chunks
 * that are charged to the inflate budget before a parser sees them. The first chunk decides which
 * parser serves the whole part, FastXmlReader or expat, and both report to the same handler. A
 * handler's failure is only recorded in it, so it surfaces as an XlsxReadError when expat stops or
 * in the check after the loop. Guards release the zip entry and the expat parser on return and on
 * a throw alike.
 */
#include "core/planilha/xlsx_zip.h"

#include "core/planilha/xlsx_fast_xml.h"
#include "core/planilha/xlsx_xml.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace xlsx::detail {

namespace {
// The largest single read. It fits in an int, so the length passed to XML_Parse is never cut by
// its cast.
constexpr int kChunk = 256 * 1024;
} // namespace

// The handler may have received events before a failure is thrown, so what it gathered counts only
// after a normal return. An optional part that is absent also returns normally, with no event
// sent.
void parsePart(ZipArchive &zip, const std::string &name, InflateBudget &budget,
               PartHandler &handler, bool required, bool fast)
{
    const zip_int64_t index = zip.locate(name);
    if (index < 0) {
        if (required) {
            throw XlsxReadError(QStringLiteral("parte \"%1\" ausente no arquivo")
                                    .arg(QString::fromStdString(name)));
        }
        return;
    }
    zip_file_t *file = zip_fopen_index(zip.handle(), static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        throw XlsxReadError(
            QStringLiteral("não foi possível abrir a parte \"%1\": %2")
                .arg(QString::fromStdString(name), QString::fromUtf8(zip_strerror(zip.handle()))));
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> fileGuard(file, zip_fclose);

    XML_Parser parser = XML_ParserCreate("UTF-8");
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parserGuard(
        parser, XML_ParserFree);
    // Gives fail() a parser to stop. The same handler goes in as user data, which is how the
    // captureless callbacks below reach it.
    handler._parser = parser;
    XML_SetUserData(parser, &handler);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // No spreadsheet part has a document type: any DTD (and so any entity declaration) is refused.
    XML_SetStartDoctypeDeclHandler(
        parser, [](void *ud, const XML_Char *, const XML_Char *, const XML_Char *, int) {
            static_cast<PartHandler *>(ud)->fail(QStringLiteral("declarações DTD não são aceitas"));
        });
    XML_SetEntityDeclHandler(parser, [](void *ud, const XML_Char *, int, const XML_Char *, int,
                                        const XML_Char *, const XML_Char *, const XML_Char *,
                                        const XML_Char *) {
        static_cast<PartHandler *>(ud)->fail(
            QStringLiteral("declarações de entidade não são aceitas"));
    });
    XML_SetElementHandler(
        parser,
        [](void *ud, const XML_Char *n, const XML_Char **a) {
            static_cast<PartHandler *>(ud)->start(n, a);
        },
        [](void *ud, const XML_Char *n) { static_cast<PartHandler *>(ud)->end(n); });
    XML_SetCharacterDataHandler(parser, [](void *ud, const XML_Char *s, int len) {
        static_cast<PartHandler *>(ud)->text(s, len);
    });

    // The chunk buffer: as large as the part says it is when that is small (most parts are a few
    // hundred bytes), never more than a chunk. The stated size only sizes the buffer; the limits
    // count the bytes as they are inflated. Not zeroed: zip_fread fills what is read.
    std::size_t chunk = kChunk;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.handle(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0) {
        // A stated 600 bytes gives a buffer of 4096, 10000 gives 10001, and 1000000 gives 262144.
        // A wrong size costs only more or fewer rounds, since the loop reads until the entry ends.
        chunk = static_cast<std::size_t>(
            std::clamp<zip_uint64_t>(stat.size + 1, 4096, static_cast<zip_uint64_t>(kChunk)));
    }
    const std::unique_ptr<char[]> buffer(new char[chunk]);
    qint64 partBytes = 0;
    const QString partName = QString::fromStdString(name);
    bool first = true;
    std::optional<FastXmlReader> reader;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.get(), chunk);
        if (n < 0) {
            throw XlsxReadError(QStringLiteral("arquivo compactado danificado na parte \"%1\": %2")
                                    .arg(partName, QString::fromUtf8(zip_error_strerror(
                                                       zip_file_get_error(file)))));
        }
        budget.charge(partName, partBytes, n);
        // The end shows as a read of 0 bytes, so a 600-byte part takes two rounds: 600, then 0
        // with last true. That final empty call is where expat reports a document left unclosed.
        const bool last = n == 0;
        if (first) {
            first = false;
            // Decided once, because neither reader could take over in mid-document. An empty entry
            // arrives here with n at 0 and last already true.
            if (fast && FastXmlReader::accepts(buffer.get(), static_cast<std::size_t>(n))) {
                handler._parser = nullptr;
                reader.emplace(handler, partName);
                std::size_t skip = 0;
                if (n >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0) {
                    skip = 3; // the byte order mark
                }
                reader->feed(buffer.get() + skip, static_cast<std::size_t>(n) - skip, last);
                if (last) {
                    break;
                }
                continue;
            }
        }
        if (reader) {
            reader->feed(buffer.get(), static_cast<std::size_t>(n), last);
            if (last) {
                break;
            }
            continue;
        }
        if (XML_Parse(parser, buffer.get(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            // The handler's own reason goes first: after fail() expat would only say that parsing
            // was aborted.
            if (!handler.error().isEmpty()) {
                throw XlsxReadError(handler.error());
            }
            throw XlsxReadError(
                QStringLiteral("XML inválido na parte \"%1\" (linha %2): %3")
                    .arg(partName)
                    .arg(XML_GetCurrentLineNumber(parser))
                    .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)))));
        }
        if (last) {
            break;
        }
    }
    // Needed for the fast path, where fail() has no expat parser to stop and only records its
    // reason.
    if (!handler.error().isEmpty()) {
        throw XlsxReadError(handler.error());
    }
}

} // namespace xlsx::detail
