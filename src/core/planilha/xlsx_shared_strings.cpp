#include "core/planilha/xlsx_shared_strings.h"

#include "core/planilha/xlsx_xml.h"
#include "core/planilha/xlsx_zip.h"

#include <cstring>

namespace xlsx::detail {

namespace {

// Shared strings: the text of each <si>, from its <t> elements (rich text runs included),
// leaving out phonetic readings (<rPh>).
class SharedStringsHandler : public PartHandler {
public:
    // Text cells, one per shared string: the sheet's cells are copies of these.
    std::vector<Cell> strings;
    void start(const char *name, const char **) override
    {
        const char *local = localName(name);
        if (std::strcmp(local, "si") == 0) {
            _buf.clear();
        } else if (std::strcmp(local, "t") == 0) {
            _inT = _phonetic == 0;
        } else if (std::strcmp(local, "rPh") == 0) {
            ++_phonetic;
        }
    }
    void end(const char *name) override
    {
        const char *local = localName(name);
        if (std::strcmp(local, "si") == 0) {
            strings.push_back(
                Cell::text(QString::fromUtf8(_buf.data(), static_cast<qsizetype>(_buf.size()))));
        } else if (std::strcmp(local, "t") == 0) {
            _inT = false;
        } else if (std::strcmp(local, "rPh") == 0) {
            --_phonetic;
        }
    }
    void text(const char *s, int len) override
    {
        if (_inT) {
            _buf.append(s, static_cast<std::size_t>(len));
        }
    }

private:
    std::string _buf;
    bool _inT = false;
    int _phonetic = 0;
};

} // namespace

std::vector<Cell> readSharedStrings(ZipArchive &zip, const std::string &part,
                                    InflateBudget &budget)
{
    SharedStringsHandler handler;
    parsePart(zip, part, budget, handler, false, true);
    return std::move(handler.strings);
}

} // namespace xlsx::detail
