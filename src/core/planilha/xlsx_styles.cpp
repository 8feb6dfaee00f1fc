/*
 * Turns the styles part into one flag for each cell format, true when its number format shows a
 * date or a time. readDateStyles feeds the part through StylesHandler, which collects the custom
 * format codes by id and then asks isDateFormat about each xf of cellXfs as it arrives. Nothing is
 * revisited, so a custom code counts only if its numFmt comes before the xf that uses it.
 * isDateFormat decides by id first and otherwise scans the code text.
 */
#include "core/planilha/xlsx_styles.h"

#include "core/planilha/xlsx_reader.h"
#include "core/planilha/xlsx_xml.h"
#include "core/planilha/xlsx_zip.h"

#include <cstring>
#include <unordered_map>

namespace xlsx::detail {

namespace {

class StylesHandler : public PartHandler {
public:
    std::vector<bool> dateXf;
    void start(const char *name, const char **atts) override
    {
        const char *local = localName(name);
        if (std::strcmp(local, "numFmt") == 0) {
            qint64 id = 0;
            const char *code = attr(atts, "formatCode");
            if (parseInt(attr(atts, "numFmtId"), id) && code) {
                _custom[id] = QString::fromUtf8(code);
            }
        } else if (std::strcmp(local, "cellXfs") == 0) {
            // The xf elements of cellStyleXfs must stay out: counting them would shift the indices
            // that cells use.
            _inCellXfs = true;
        } else if (_inCellXfs && std::strcmp(local, "xf") == 0) {
            qint64 id = 0;
            parseInt(attr(atts, "numFmtId"), id);
            const auto it = _custom.find(id);
            // Every xf adds an entry, date or not, so that positions match the cells' style index.
            dateXf.push_back(xlsx::isDateFormat(static_cast<int>(id),
                                                it == _custom.end() ? QString() : it->second));
        }
    }
    void end(const char *name) override
    {
        if (is(name, "cellXfs")) {
            _inCellXfs = false;
        }
    }
    void text(const char *, int) override {}

private:
    std::unordered_map<qint64, QString> _custom;
    bool _inCellXfs = false;
};

} // namespace

std::vector<bool> readDateStyles(ZipArchive &zip, const std::string &part, InflateBudget &budget)
{
    StylesHandler handler;
    parsePart(zip, part, budget, handler, false);
    // The result is a member, not a local, so without the move it would be copied.
    return std::move(handler.dateXf);
}

} // namespace xlsx::detail

namespace xlsx {

bool isDateFormat(int numFmtId, const QString &code)
{
    // Ids in these ranges count as dates whatever the code says.
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36) ||
        (numFmtId >= 45 && numFmtId <= 47) || (numFmtId >= 50 && numFmtId <= 58)) {
        return true;
    }
    if (code.isEmpty()) {
        return false;
    }
    // A custom format shows a date or time when it has a date or time token outside quoted
    // texts, escaped characters and bracketed parts (colours, conditions; [h] elapsed hours do
    // count). Only the first section (positive numbers) matters.
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            // A quote left open swallows the rest of the code, which then has no date token.
            quoted = c != u'"';
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            quoted = true;
            break;
        case u'\\':
        case u'_':
        case u'*':
            // Skips the character that follows too: in "0\d" the d is literal, so the result is
            // false.
            ++i;
            break;
        case u'[': {
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0) {
                return false;
            }
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" ||
                inner == u"s" || inner == u"ss") {
                return true;
            }
            // Jumps past the bracket, so the d of "[Red]0" is not taken for a day.
            i = close;
            break;
        }
        case u';':
            return false;
        default: {
            const char16_t l = QChar::toLower(c.unicode());
            if (l == u'y' || l == u'd' || l == u'h' || l == u's' || l == u'm') {
                return true;
            }
            if (l == u'e' && i + 1 < code.size() &&
                (code.at(i + 1) == u'+' || code.at(i + 1) == u'-')) {
                ++i; // "E+" / "E-": a number in scientific notation, not a year
                break;
            }
            if (l == u'e' || l == u'g') {
                // "General" has no date token; "e" alone (era year) is one.
                if (code.mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
                    // With the loop's own increment this passes all seven letters; otherwise the
                    // first e of "General" would count as a year.
                    i += 6;
                    break;
                }
                if (l == u'e') {
                    return true;
                }
            }
            break;
        }
        }
    }
    return false;
}

} // namespace xlsx
