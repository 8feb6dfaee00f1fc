// The xlsx reader on well-formed zip files whose XML parts are the input: the fuzzer mutates the
// XML (workbook, relationships, styles, shared strings, sheets) and never has to rebuild a zip
// container. The input is the parts' texts in a fixed order, separated by a line "@@@"; the
// parts present go into a zip (stored, not deflated: the container is not what is tested
// here) under their fixed names.
#include "core/planilha/xlsx_reader.h"
#include "fuzz_support.h"

#include <array>
#include <zip.h>

namespace {

constexpr std::array kPartNames = {
    "[Content_Types].xml",
    "_rels/.rels",
    "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels",
    "xl/styles.xml",
    "xl/sharedStrings.xml",
    "xl/worksheets/sheet1.xml",
    "xl/worksheets/sheet2.xml",
};

QByteArray makeZip(const QList<QByteArray> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &error);
    QByteArray out;
    if (src == nullptr) {
        return out;
    }
    zip_source_keep(src);
    zip_t *z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    if (z != nullptr) {
        for (qsizetype i = 0; i < parts.size() && i < qsizetype(kPartNames.size()); ++i) {
            zip_source_t *s = zip_source_buffer(z, parts.at(i).constData(),
                                                static_cast<zip_uint64_t>(parts.at(i).size()), 0);
            const zip_int64_t index = zip_file_add(z, kPartNames.at(i), s, ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(s);
                continue;
            }
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        zip_close(z);
        if (zip_source_open(src) == 0) {
            char buf[65536];
            zip_int64_t n;
            while ((n = zip_source_read(src, buf, sizeof buf)) > 0) {
                out.append(buf, static_cast<qsizetype>(n));
            }
            zip_source_close(src);
        }
    }
    zip_source_free(src);
    zip_error_fini(&error);
    return out;
}

// The parts' texts: the input cut at each separator line, at most one text per part name.
QList<QByteArray> splitParts(const QByteArray &all)
{
    static const QByteArray kSeparator = QByteArrayLiteral("\n@@@\n");
    QList<QByteArray> out;
    qsizetype from = 0;
    while (out.size() < qsizetype(kPartNames.size())) {
        const qsizetype at = all.indexOf(kSeparator, from);
        if (at < 0) {
            out.append(all.mid(from));
            break;
        }
        out.append(all.mid(from, at - from));
        from = at + kSeparator.size();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::quietLogs();
    try {
        fuzzsupport::touchCells(xlsx::read(makeZip(splitParts(fuzzsupport::bytes(data, size)))));
    } catch (const OrvantoError &) {
        // Not a workbook the reader accepts.
    }
    return 0;
}
