// The xlsx reader on well-formed zip files whose XML parts are the input: the fuzzer mutates the
// XML (workbook, relationships, styles, shared strings, sheets) and never has to rebuild a zip
// container. The input is the parts' texts in a fixed order, separated by a line "@@@"; the
// parts present go into a zip (stored, not deflated: the container is not what is tested
// here) under their fixed names.
#include "core/planilha/xlsx_reader.h"
#include "fuzz_support.h"

#include <array>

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

void put16(QByteArray &out, quint32 v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> kTable = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFU;
    for (const char ch : data) {
        c = kTable[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

// A zip file holding the parts stored, written directly (a library writing it would cost more
// than the reading): local headers with the data, the central directory, its end record.
QByteArray makeZip(const QList<QByteArray> &parts)
{
    QByteArray out;
    QByteArray central;
    quint32 count = 0;
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(kPartNames.size()); ++i) {
        const QByteArray &data = parts.at(i);
        const QByteArray name(kPartNames.at(static_cast<std::size_t>(i)));
        const auto size = static_cast<quint32>(data.size());
        const quint32 crc = crc32(data);
        const auto offset = static_cast<quint32>(out.size());
        // Version 2.0, no flags, stored, 1980-01-01 00:00.
        put32(out, 0x04034B50);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<quint32>(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<quint32>(name.size()));
        put16(central, 0); // extra field
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += name;
        ++count;
    }
    const auto centralOffset = static_cast<quint32>(out.size());
    out += central;
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, static_cast<quint32>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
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
