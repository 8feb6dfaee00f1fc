#pragma once

#include "core/planilha/xlsx_limits.h"

#include <QByteArray>
#include <string>
#include <zip.h>

// The workbook's zip container and the reading of one part out of it: inflated chunk by chunk,
// counted against the byte budget, into an XML handler.
namespace xlsx::detail {

class PartHandler;

class ZipArchive {
public:
    explicit ZipArchive(const QByteArray &bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *src = zip_source_buffer_create(
            bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        if (src) {
            _zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            if (!_zip) {
                zip_source_free(src);
            }
        }
        zip_error_fini(&error);
        if (!_zip) {
            throw XlsxReadError(QStringLiteral("o arquivo não é uma planilha xlsx válida (arquivo "
                                               "compactado danificado ou incompleto)"));
        }
    }
    ~ZipArchive() { zip_discard(_zip); }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // The index of a part, or -1.
    [[nodiscard]] zip_int64_t locate(const std::string &name) const
    {
        zip_int64_t i = zip_name_locate(_zip, name.c_str(), 0);
        if (i < 0) {
            i = zip_name_locate(_zip, name.c_str(), ZIP_FL_NOCASE);
        }
        return i;
    }
    [[nodiscard]] zip_t *handle() const { return _zip; }

private:
    zip_t *_zip = nullptr;
};

// Inflates a part chunk by chunk into an XML parser, counting the inflated bytes. `fast` parts
// (the big ones) go through FastXmlReader when they are UTF-8, the others through expat. A
// missing part is refused when `required` and skipped otherwise.
void parsePart(ZipArchive &zip, const std::string &name, InflateBudget &budget,
               PartHandler &handler, bool required, bool fast = false);

} // namespace xlsx::detail
