/*
 * Builds zip archives, and small xlsx workbooks on top of them, in memory through libzip. zipParts
 * writes the parts into a buffer source, closes the archive and reads the finished bytes back from
 * that same source. xlsxWithSheetsOnOnePart only puts XML strings together and leaves the packing
 * to zipParts.
 */
#include "support/zip_parts.h"

#include <zip.h>

namespace th {

QByteArray zipParts(const QList<QPair<QString, QByteArray>> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive gives up the reference it took over, so this extra one keeps the buffer
    // alive for reading; zip_source_free below returns it.
    zip_source_keep(src);
    zip_t *z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    for (const auto &[name, data] : parts) {
        // The last argument 0 leaves ownership of the bytes with `parts`: libzip does not copy
        // them and reads them during zip_close, so they must stay in place until then.
        zip_source_t *s =
            zip_source_buffer(z, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
    }
    // Compression and writing happen here, so the source holds the archive only after this call.
    zip_close(z);
    QByteArray out;
    zip_source_open(src);
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<qsizetype>(n));
    }
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&error);
    return out;
}

QByteArray xlsxWithSheetsOnOnePart(int sheets, int rows)
{
    const QByteArray relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    // Ends in a slash so that a type name can be appended; chopped(1) removes it where the plain
    // namespace is needed.
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    QByteArray entries;
    for (int i = 1; i <= sheets; ++i) {
        // With `sheets` 2 this gives P1 and P2 with sheetId 1 and 2, both pointing at rId1, the
        // one relationship declared below.
        entries += "<sheet name=\"P" + QByteArray::number(i) + "\" sheetId=\"" +
                   QByteArray::number(i) + "\" r:id=\"rId1\"/>";
    }
    QByteArray data;
    for (int r = 1; r <= rows; ++r) {
        data += "<row r=\"" + QByteArray::number(r) +
                "\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
    }
    return zipParts(
        {{"_rels/.rels", "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"r1\" Type=\"" +
                             relType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<workbook xmlns=\"" + mainNs + "\" xmlns:r=\"" + relType.chopped(1) +
                                 "\"><sheets>" + entries + "</sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" + relType +
              "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml",
          "<worksheet xmlns=\"" + mainNs + "\"><sheetData>" + data + "</sheetData></worksheet>"}});
}

} // namespace th
