#include "core/planilha/xlsx_reader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <expat.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <zip.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kChunk = 256 * 1024;
// Days between the 1904 and the 1900 date systems.
constexpr double k1904Offset = 1462.0;

QString mib(qint64 bytes)
{
    return QString::number(bytes / kMiB);
}

// ---- zip access --------------------------------------------------------------------------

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

// ---- XML parsing -------------------------------------------------------------------------

// The local name of an element or attribute ("x:c" → "c").
inline const char *localName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

inline bool is(const char *name, const char *expected)
{
    return std::strcmp(localName(name), expected) == 0;
}

inline const char *attr(const char **atts, const char *name)
{
    for (; atts && *atts; atts += 2) {
        if (std::strcmp(localName(atts[0]), name) == 0) {
            return atts[1];
        }
    }
    return nullptr;
}

// A handler of one part's XML events. A handler never throws (expat is C code): it records its
// failure with fail(), which stops the parser.
class PartHandler {
public:
    virtual ~PartHandler() = default;
    virtual void start(const char *name, const char **atts) = 0;
    virtual void end(const char *name) = 0;
    virtual void text(const char *s, int len) = 0;

    void fail(QString reason)
    {
        if (_error.isEmpty()) {
            _error = std::move(reason);
        }
        if (_parser) {
            XML_StopParser(_parser, XML_FALSE);
        }
    }
    [[nodiscard]] const QString &error() const { return _error; }
    XML_Parser _parser = nullptr;

private:
    QString _error;
};

// A small XML reader for the large parts (worksheets, shared strings): UTF-8 documents without a
// document type, which is what spreadsheet programs write. It hands the same events to the same
// handlers as expat, several times faster, because it does only what these parts need: elements,
// attributes, text with the predefined and numeric character references, CDATA sections,
// comments and processing instructions. Well-formedness is checked as far as the handlers rely on
// it (tags nest and match, one root, nothing but blanks outside it); anything else, a document
// type above all, is refused. Input arrives in chunks; an incomplete tag or reference waits for
// the next one.
class FastXmlReader {
public:
    FastXmlReader(PartHandler &handler, QString partName)
        : _handler(handler), _partName(std::move(partName))
    {
    }

    // Whether a part can go through this reader: UTF-8 (or ASCII) by its first bytes and its
    // declaration. Other encodings go to expat.
    static bool accepts(const char *data, std::size_t n)
    {
        if (n >= 2 && (data[0] == '\0' || data[1] == '\0' ||
                       (static_cast<unsigned char>(data[0]) == 0xFE &&
                        static_cast<unsigned char>(data[1]) == 0xFF) ||
                       (static_cast<unsigned char>(data[0]) == 0xFF &&
                        static_cast<unsigned char>(data[1]) == 0xFE))) {
            return false;
        }
        const std::string_view head(data, std::min<std::size_t>(n, 200));
        if (head.substr(0, 5) != "<?xml" && head.substr(0, 8) != "\xEF\xBB\xBF<?xml") {
            return true;
        }
        const std::size_t end = head.find("?>");
        const std::string_view decl = head.substr(0, end);
        const std::size_t at = decl.find("encoding");
        if (at == std::string_view::npos) {
            return true;
        }
        const std::size_t quote = decl.find_first_of("\"'", at);
        if (quote == std::string_view::npos || quote + 6 > decl.size()) {
            return false;
        }
        std::string enc(decl.substr(quote + 1, 5));
        for (char &c : enc) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return enc == "utf-8" && quote + 6 < decl.size() && decl[quote + 6] == decl[quote];
    }

    void feed(const char *data, std::size_t n, bool last)
    {
        _buf.append(data, n);
        std::size_t p = parse(last);
        if (last) {
            if (p < _buf.size()) {
                invalid(p, "documento incompleto");
            }
            if (!_rootClosed) {
                invalid(p, "documento incompleto");
            }
        }
        _line += std::count(_buf.data(), _buf.data() + p, '\n');
        _buf.erase(0, p);
        if (_buf.size() > kMaxToken) {
            invalid(0, "marcação longa demais");
        }
    }

private:
    static constexpr std::size_t kMaxToken = 16 * 1024 * 1024;

    [[noreturn]] void invalid(std::size_t at, const char *why) const
    {
        const qint64 line =
            _line + std::count(_buf.data(), _buf.data() + std::min(at, _buf.size()), '\n');
        throw XlsxReadError(QStringLiteral("XML inválido na parte \"%1\" (linha %2): %3")
                                .arg(_partName)
                                .arg(line)
                                .arg(QString::fromUtf8(why)));
    }

    void checkHandler() const
    {
        if (!_handler.error().isEmpty()) {
            throw XlsxReadError(_handler.error());
        }
    }

    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    static void appendUtf8(char *&out, std::uint32_t cp)
    {
        if (cp < 0x80) {
            *out++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out++ = static_cast<char>(0xC0 | (cp >> 6));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (cp >> 12));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (cp >> 18));
            *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Replaces the character references in [begin, end) in place (the result is never longer)
    // and answers the new end. `at` is the offset for error messages.
    char *decode(char *begin, char *end, std::size_t at) const
    {
        char *amp =
            static_cast<char *>(std::memchr(begin, '&', static_cast<std::size_t>(end - begin)));
        if (!amp) {
            return end;
        }
        char *out = amp;
        const char *in = amp;
        while (in < end) {
            if (*in != '&') {
                *out++ = *in++;
                continue;
            }
            const char *semi = static_cast<const char *>(std::memchr(
                in, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - in, 12))));
            if (!semi) {
                invalid(at, "referência de caractere malformada");
            }
            const std::string_view ref(in + 1, static_cast<std::size_t>(semi - in - 1));
            if (ref == "lt") {
                *out++ = '<';
            } else if (ref == "gt") {
                *out++ = '>';
            } else if (ref == "amp") {
                *out++ = '&';
            } else if (ref == "quot") {
                *out++ = '"';
            } else if (ref == "apos") {
                *out++ = '\'';
            } else if (ref.size() >= 2 && ref[0] == '#') {
                std::uint32_t cp = 0;
                const bool hex = ref[1] == 'x';
                const char *digits = ref.data() + (hex ? 2 : 1);
                const char *stop = ref.data() + ref.size();
                const auto r = std::from_chars(digits, stop, cp, hex ? 16 : 10);
                if (r.ec != std::errc() || r.ptr != stop || digits == stop || cp == 0 ||
                    cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
                    (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE ||
                    cp == 0xFFFF) {
                    invalid(at, "referência de caractere inválida");
                }
                appendUtf8(out, cp);
            } else {
                invalid(at, "entidade indefinida");
            }
            in = semi + 1;
        }
        return out;
    }

    void text(std::size_t at, char *begin, char *end, bool raw)
    {
        if (_stack.empty()) {
            for (const char *c = begin; c < end; ++c) {
                if (!isSpace(*c)) {
                    invalid(at, "texto fora do elemento raiz");
                }
            }
            return;
        }
        if (!raw) {
            end = decode(begin, end, at);
        }
        if (end > begin) {
            _handler.text(begin, static_cast<int>(end - begin));
            checkHandler();
        }
    }

    // Answers the offset up to which the buffer was consumed.
    std::size_t parse(bool last)
    {
        char *b = _buf.data();
        const std::size_t n = _buf.size();
        std::size_t p = 0;
        while (p < n) {
            if (b[p] != '<') {
                const char *lt = static_cast<const char *>(std::memchr(b + p, '<', n - p));
                std::size_t end = lt ? static_cast<std::size_t>(lt - b) : n;
                if (!lt && !last) {
                    // A reference cut by the chunk's end waits for the rest.
                    std::size_t amp = end;
                    while (amp > p && b[amp - 1] != '&' && b[amp - 1] != ';') {
                        --amp;
                    }
                    if (amp > p && b[amp - 1] == '&') {
                        end = amp - 1;
                    }
                    if (end == p) {
                        return p;
                    }
                }
                text(p, b + p, b + end, false);
                p = end;
                continue;
            }
            if (p + 1 >= n) {
                return p;
            }
            const char c = b[p + 1];
            if (c == '?' || c == '!') {
                const std::string_view rest(b + p, n - p);
                std::string_view close;
                std::size_t skip = 0;
                if (c == '?') {
                    close = "?>";
                    skip = 2;
                } else if (rest.substr(0, 4) == "<!--") {
                    close = "-->";
                    skip = 4;
                } else if (rest.substr(0, 9) == "<![CDATA[") {
                    close = "]]>";
                    skip = 9;
                } else if (rest.size() < 9 && !last) {
                    return p;
                } else if (rest.substr(0, 9) == "<!DOCTYPE") {
                    throw XlsxReadError(QStringLiteral("declarações DTD não são aceitas"));
                } else {
                    invalid(p, "marcação não aceita");
                }
                const std::size_t found = rest.find(close, skip);
                if (found == std::string_view::npos) {
                    return p;
                }
                if (skip == 9) {
                    text(p, b + p + 9, b + p + found, true);
                }
                p += found + close.size();
                continue;
            }
            // A tag: up to the '>' outside quoted attribute values.
            std::size_t q = p + 1;
            char quote = 0;
            for (; q < n; ++q) {
                const char ch = b[q];
                if (quote) {
                    if (ch == quote) {
                        quote = 0;
                    }
                } else if (ch == '"' || ch == '\'') {
                    quote = ch;
                } else if (ch == '>') {
                    break;
                }
            }
            if (q >= n) {
                return p;
            }
            if (c == '/') {
                endTag(p, b + p + 2, b + q);
            } else {
                startTag(p, b + p + 1, b + q);
            }
            p = q + 1;
        }
        return p;
    }

    void endTag(std::size_t at, char *begin, char *end)
    {
        while (end > begin && isSpace(end[-1])) {
            --end;
        }
        const std::string_view name(begin, static_cast<std::size_t>(end - begin));
        if (_stack.empty() || _stack.back() != name) {
            invalid(at, "marca de fechamento sem abertura");
        }
        *end = '\0';
        _handler.end(begin);
        checkHandler();
        _stack.pop_back();
        if (_stack.empty()) {
            _rootClosed = true;
        }
    }

    static bool isNameChar(char c)
    {
        return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
    }

    void startTag(std::size_t at, char *begin, char *end)
    {
        const bool empty = end > begin && end[-1] == '/';
        if (empty) {
            --end;
        }
        char *p = begin;
        while (p < end && isNameChar(*p)) {
            ++p;
        }
        if (p == begin) {
            invalid(at, "marca sem nome");
        }
        if (_rootClosed) {
            invalid(at, "conteúdo depois do elemento raiz");
        }
        const std::string_view name(begin, static_cast<std::size_t>(p - begin));
        _atts.clear();
        while (p < end) {
            if (!isSpace(*p)) {
                invalid(at, "atributo malformado");
            }
            while (p < end && isSpace(*p)) {
                ++p;
            }
            if (p == end) {
                break;
            }
            char *attrName = p;
            while (p < end && isNameChar(*p)) {
                ++p;
            }
            char *attrEnd = p;
            while (p < end && isSpace(*p)) {
                ++p;
            }
            if (attrEnd == attrName || p == end || *p != '=') {
                invalid(at, "atributo malformado");
            }
            ++p;
            while (p < end && isSpace(*p)) {
                ++p;
            }
            if (p == end || (*p != '"' && *p != '\'')) {
                invalid(at, "atributo malformado");
            }
            const char quote = *p++;
            char *value = p;
            char *close =
                static_cast<char *>(std::memchr(p, quote, static_cast<std::size_t>(end - p)));
            if (!close || std::memchr(value, '<', static_cast<std::size_t>(close - value))) {
                invalid(at, "atributo malformado");
            }
            p = close + 1;
            *attrEnd = '\0';
            *decode(value, close, at) = '\0';
            _atts.push_back(attrName);
            _atts.push_back(value);
        }
        _atts.push_back(nullptr);
        _stack.emplace_back(name);
        begin[name.size()] = '\0';
        _handler.start(begin, _atts.data());
        checkHandler();
        if (empty) {
            _handler.end(begin);
            checkHandler();
            _stack.pop_back();
            if (_stack.empty()) {
                _rootClosed = true;
            }
        }
    }

    PartHandler &_handler;
    QString _partName;
    std::string _buf;
    std::vector<std::string> _stack;
    std::vector<const char *> _atts;
    qint64 _line = 1;
    bool _rootClosed = false;
};

struct Budget {
    const XlsxLimits *limits;
    qint64 total = 0;
};

// Inflates a part chunk by chunk into an XML parser, counting the inflated bytes. `fast` parts
// (the big ones) go through FastXmlReader when they are UTF-8, the others through expat.
void parsePart(ZipArchive &zip, const std::string &name, Budget &budget, PartHandler &handler,
               bool required, bool fast = false)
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

    const XlsxLimits &limits = *budget.limits;
    // The chunk buffer: as large as the part says it is when that is small (most parts are a few
    // hundred bytes), never more than a chunk. The stated size only sizes the buffer; the limits
    // count the bytes as they are inflated. Not zeroed: zip_fread fills what is read.
    std::size_t chunk = kChunk;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.handle(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0) {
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
        partBytes += n;
        budget.total += n;
        if (partBytes > limits.maxPartBytes) {
            throw XlsxReadError(QStringLiteral("a parte \"%1\" passa de %2 MB descompactada")
                                    .arg(partName, mib(limits.maxPartBytes)));
        }
        if (budget.total > limits.maxTotalBytes) {
            throw XlsxReadError(QStringLiteral("o conteúdo descompactado passa de %1 MB")
                                    .arg(mib(limits.maxTotalBytes)));
        }
        const bool last = n == 0;
        if (first) {
            first = false;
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
    if (!handler.error().isEmpty()) {
        throw XlsxReadError(handler.error());
    }
}

// ---- package parts -----------------------------------------------------------------------

// A relationship target resolved against the folder of the part that names it.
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

struct Relationship {
    std::string type;
    std::string target;
};

class RelsHandler : public PartHandler {
public:
    std::unordered_map<std::string, Relationship> byId;
    void start(const char *name, const char **atts) override
    {
        if (!is(name, "Relationship")) {
            return;
        }
        const char *id = attr(atts, "Id");
        const char *type = attr(atts, "Type");
        const char *target = attr(atts, "Target");
        const char *mode = attr(atts, "TargetMode");
        if (id && target && !(mode && std::strcmp(mode, "External") == 0)) {
            byId[id] = Relationship{type ? type : "", target};
        }
    }
    void end(const char *) override {}
    void text(const char *, int) override {}

    [[nodiscard]] std::string targetOfType(const char *suffix) const
    {
        const std::size_t n = std::strlen(suffix);
        for (const auto &[id, rel] : byId) {
            if (rel.type.size() >= n && rel.type.compare(rel.type.size() - n, n, suffix) == 0) {
                return rel.target;
            }
        }
        return {};
    }
};

struct SheetEntry {
    QString name;
    std::string relId;
};

class WorkbookHandler : public PartHandler {
public:
    std::vector<SheetEntry> sheets;
    bool date1904 = false;
    int maxSheets = 0;
    void start(const char *name, const char **atts) override
    {
        if (is(name, "workbookPr")) {
            const char *v = attr(atts, "date1904");
            date1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
        } else if (is(name, "sheet")) {
            const char *n = attr(atts, "name");
            const char *id = attr(atts, "id"); // r:id
            if (!n || !id) {
                fail(QStringLiteral("planilha sem nome ou sem referência no livro"));
                return;
            }
            if (static_cast<int>(sheets.size()) >= maxSheets) {
                fail(QStringLiteral("o arquivo tem mais de %1 planilhas").arg(maxSheets));
                return;
            }
            sheets.push_back(SheetEntry{QString::fromUtf8(n), id});
        }
    }
    void end(const char *) override {}
    void text(const char *, int) override {}
};

bool parseInt(const char *s, qint64 &out)
{
    if (!s) {
        return false;
    }
    const char *end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end;
}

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
            _inCellXfs = true;
        } else if (_inCellXfs && std::strcmp(local, "xf") == 0) {
            qint64 id = 0;
            parseInt(attr(atts, "numFmtId"), id);
            const auto it = _custom.find(id);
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

// One worksheet: <cols> widths and <sheetData> rows and cells.
class SheetHandler : public PartHandler {
public:
    // `cellsBefore`: the cells of the workbook's earlier sheets, which share one budget with
    // this one.
    SheetHandler(Sheet &sheet, const std::vector<Cell> &strings, const std::vector<bool> &dateXf,
                 bool date1904, const XlsxLimits &limits, qint64 cellsBefore = 0)
        : _sheet(sheet), _rows(sheet.mutableRows()), _strings(strings), _dateXf(dateXf),
          _date1904(date1904), _limits(limits), _cellsBefore(cellsBefore)
    {
    }
    // The sheet's extent (rows × columns), what it takes of the budget.
    [[nodiscard]] qint64 extentCells() const { return _extentRows * _extentCols; }

    struct WidthRange {
        int min;
        int max;
        double width;
    };
    std::vector<WidthRange> widths;

    void start(const char *name, const char **atts) override
    {
        const char *local = localName(name);
        switch (local[0]) {
        case 'c':
            if (local[1] == '\0') {
                startCell(atts);
            } else if (std::strcmp(local, "col") == 0) {
                startCol(atts);
            }
            return;
        case 'v':
            if (local[1] == '\0' && _inCell) {
                _inValue = true;
            }
            return;
        case 't':
            if (local[1] == '\0' && _inInline && _phonetic == 0) {
                _inValue = true;
            }
            return;
        case 'i':
            if (std::strcmp(local, "is") == 0 && _inCell) {
                _inInline = true;
            }
            return;
        case 'r':
            if (local[1] == 'o' && std::strcmp(local, "row") == 0) {
                startRow(atts);
            } else if (std::strcmp(local, "rPh") == 0) {
                ++_phonetic;
            }
            return;
        default:
            return;
        }
    }

    void end(const char *name) override
    {
        const char *local = localName(name);
        if (local[0] == 'v' && local[1] == '\0') {
            _inValue = false;
        } else if (local[0] == 't' && local[1] == '\0') {
            _inValue = false;
        } else if (local[0] == 'c' && local[1] == '\0') {
            endCell();
        } else if (std::strcmp(local, "is") == 0) {
            _inInline = false;
        } else if (std::strcmp(local, "rPh") == 0) {
            --_phonetic;
        }
    }

    void text(const char *s, int len) override
    {
        if (_inValue) {
            _value.append(s, static_cast<std::size_t>(len));
        }
    }

private:
    void startCol(const char **atts)
    {
        qint64 min = 0;
        qint64 max = 0;
        const char *w = attr(atts, "width");
        if (!parseInt(attr(atts, "min"), min) || !parseInt(attr(atts, "max"), max) || !w) {
            return;
        }
        double width = 0;
        const char *end = w + std::strlen(w);
        if (std::from_chars(w, end, width).ec != std::errc() || !std::isfinite(width) ||
            width < 0) {
            return;
        }
        min = std::max<qint64>(1, min);
        max = std::min<qint64>(Sheet::kMaxColumns, max);
        if (min <= max) {
            widths.push_back(
                WidthRange{static_cast<int>(min - 1), static_cast<int>(max - 1), width});
        }
    }

    void startRow(const char **atts)
    {
        qint64 r = 0;
        if (parseInt(attr(atts, "r"), r)) {
            if (r < 1 || r > Sheet::kMaxRows) {
                fail(QStringLiteral("linha %1 fora do limite de %2 linhas")
                         .arg(r)
                         .arg(Sheet::kMaxRows));
                return;
            }
            _row = static_cast<int>(r - 1);
        } else {
            ++_row;
            if (_row >= Sheet::kMaxRows) {
                fail(QStringLiteral("a planilha passa de %1 linhas").arg(Sheet::kMaxRows));
                return;
            }
        }
        _col = -1;
    }

    void startCell(const char **atts)
    {
        if (!error().isEmpty()) {
            return;
        }
        _inCell = true;
        _value.clear();
        _type = 'n';
        _style = -1;
        _ref.clear();
        for (; *atts; atts += 2) {
            const char *a = localName(atts[0]);
            const char *v = atts[1];
            if (a[0] == 'r' && a[1] == '\0') {
                _ref = v;
            } else if (a[0] == 't' && a[1] == '\0') {
                _type = typeCode(v);
            } else if (a[0] == 's' && a[1] == '\0') {
                qint64 s = 0;
                if (!parseInt(v, s) || s < 0) {
                    fail(QStringLiteral("índice de estilo inválido na célula %1").arg(cellName()));
                    return;
                }
                _style = s;
            }
        }
        if (!_ref.empty()) {
            int col = 0;
            int row = 0;
            if (!xlsx::parseCellRef(_ref.c_str(), col, row)) {
                fail(QStringLiteral("referência de célula inválida \"%1\"")
                         .arg(QString::fromStdString(_ref)));
                return;
            }
            _col = col;
            if (row != _row) {
                _row = row;
            }
        } else {
            ++_col;
        }
        if (_row < 0) {
            _row = 0;
        }
        if (_col >= Sheet::kMaxColumns) {
            fail(QStringLiteral("coluna fora do limite de %1 colunas").arg(Sheet::kMaxColumns));
        }
    }

    static char typeCode(const char *t)
    {
        if (std::strcmp(t, "s") == 0) {
            return 's';
        }
        if (std::strcmp(t, "inlineStr") == 0) {
            return 'i';
        }
        if (std::strcmp(t, "str") == 0) {
            return 'f';
        }
        if (std::strcmp(t, "b") == 0) {
            return 'b';
        }
        if (std::strcmp(t, "e") == 0) {
            return 'e';
        }
        if (std::strcmp(t, "d") == 0) {
            return 'd';
        }
        return 'n';
    }

    QString cellName() const
    {
        return columnLetters(std::max(0, _col)) + QString::number(_row + 1);
    }

    void endCell()
    {
        if (!_inCell || !error().isEmpty()) {
            return;
        }
        _inCell = false;
        _inValue = false;
        _inInline = false;
        if (_style >= 0 && _style >= static_cast<qint64>(_dateXf.size()) &&
            !(_style == 0 && _dateXf.empty())) {
            fail(QStringLiteral("índice de estilo %1 fora do intervalo na célula %2")
                     .arg(_style)
                     .arg(cellName()));
            return;
        }
        Cell cell;
        switch (_type) {
        case 's': {
            qint64 index = -1;
            if (_value.empty()) {
                return;
            }
            if (!parseInt(_value.c_str(), index) || index < 0 ||
                index >= static_cast<qint64>(_strings.size())) {
                fail(QStringLiteral("índice de texto compartilhado fora do intervalo na célula %1")
                         .arg(cellName()));
                return;
            }
            cell = _strings[static_cast<std::size_t>(index)];
            break;
        }
        case 'i':
        case 'f':
            if (_type == 'f' && _value.empty()) {
                return; // a formula whose result was never calculated
            }
            cell = interned();
            break;
        case 'b':
            if (_value.empty()) {
                return;
            }
            cell = Cell::boolean(_value == "1" || _value == "true");
            break;
        case 'e':
            cell = Cell::error(
                QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size())));
            break;
        case 'd': {
            const QString iso =
                QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size()));
            const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            cell = dt.isValid() ? Cell::date(dt) : Cell::text(iso);
            break;
        }
        default: {
            if (_value.empty()) {
                return; // a formatted cell without a value
            }
            double v = 0;
            const char *begin = _value.data();
            const char *end = begin + _value.size();
            if (std::from_chars(begin, end, v).ec != std::errc() || !std::isfinite(v)) {
                fail(QStringLiteral("número inválido na célula %1").arg(cellName()));
                return;
            }
            if (_style >= 0 && static_cast<std::size_t>(_style) < _dateXf.size() &&
                _dateXf[static_cast<std::size_t>(_style)]) {
                cell = Cell::dateSerial(_date1904 ? v + k1904Offset : v);
            } else if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0) {
                cell = Cell::whole(static_cast<qint64>(v));
            } else {
                cell = Cell::decimal(v);
            }
        }
        }
        store(std::move(cell));
    }

    // Inline texts repeat a lot (units, customers, materials): short ones are shared between
    // cells, as shared strings are.
    Cell interned()
    {
        if (_value.size() > 64) {
            return Cell::text(
                QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size())));
        }
        auto it = _interned.find(_value);
        if (it != _interned.end()) {
            return it->second;
        }
        Cell text =
            Cell::text(QString::fromUtf8(_value.data(), static_cast<qsizetype>(_value.size())));
        if (_interned.size() < 4096) { // a column of distinct codes would only fill it
            _interned.emplace(_value, text);
        }
        return text;
    }

    void store(Cell cell)
    {
        const qint64 rows = std::max<qint64>(_extentRows, _row + 1);
        const qint64 cols = std::max<qint64>(_extentCols, _col + 1);
        if (_cellsBefore + rows * cols > _limits.maxCells) {
            if (_cellsBefore == 0) {
                fail(QStringLiteral("a planilha passa de %1 células (%2 linhas × %3 colunas)")
                         .arg(_limits.maxCells)
                         .arg(rows)
                         .arg(cols));
            } else {
                fail(QStringLiteral("as planilhas do arquivo passam juntas de %1 células")
                         .arg(_limits.maxCells));
            }
            return;
        }
        _extentRows = rows;
        _extentCols = cols;
        const auto r = static_cast<std::size_t>(_row);
        if (r >= _rows.size()) {
            _rows.resize(r + 1);
        }
        Row &row = _rows[r];
        const auto c = static_cast<std::size_t>(_col);
        if (c >= row.size()) {
            if (row.capacity() <= c) {
                row.reserve(std::max<std::size_t>(c + 1, static_cast<std::size_t>(_extentCols)));
            }
            row.resize(c + 1);
        }
        row[c] = std::move(cell);
    }

    Sheet &_sheet;
    std::vector<Row> &_rows;
    const std::vector<Cell> &_strings;
    const std::vector<bool> &_dateXf;
    bool _date1904;
    const XlsxLimits &_limits;
    qint64 _cellsBefore;
    int _row = -1;
    int _col = -1;
    qint64 _extentRows = 0;
    qint64 _extentCols = 0;
    bool _inCell = false;
    bool _inValue = false;
    bool _inInline = false;
    int _phonetic = 0;
    char _type = 'n';
    qint64 _style = -1;
    std::string _ref;
    std::string _value;
    std::unordered_map<std::string, Cell> _interned;
};

bool looksLikeLegacyXls(const QByteArray &bytes)
{
    static const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    return bytes.size() >= 8 && std::memcmp(bytes.constData(), kOle, 8) == 0;
}

} // namespace

namespace xlsx {

bool parseCellRef(const char *ref, int &column, int &row)
{
    const char *p = ref;
    qint64 col = 0;
    int letters = 0;
    while (*p >= 'A' && *p <= 'Z') {
        col = col * 26 + (*p - 'A' + 1);
        ++p;
        if (++letters > 3) {
            return false;
        }
    }
    if (letters == 0 || *p < '1' || *p > '9') {
        return false;
    }
    qint64 r = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        ++p;
        if (++digits > 7) {
            return false;
        }
    }
    if (*p != '\0' || col > Sheet::kMaxColumns || r > Sheet::kMaxRows) {
        return false;
    }
    column = static_cast<int>(col - 1);
    row = static_cast<int>(r - 1);
    return true;
}

bool isDateFormat(int numFmtId, const QString &code)
{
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

Workbook read(const QByteArray &bytes, const XlsxLimits &limits)
{
    if (looksLikeLegacyXls(bytes)) {
        throw XlsxReadError(QStringLiteral(
            "formato .xls (Excel 97-2003) não suportado; salve a planilha como .xlsx"));
    }
    if (bytes.size() > limits.maxFileBytes) {
        throw XlsxReadError(
            QStringLiteral("o arquivo passa de %1 MB").arg(mib(limits.maxFileBytes)));
    }
    ZipArchive zip(bytes);
    Budget budget{&limits};

    RelsHandler rootRels;
    parsePart(zip, "_rels/.rels", budget, rootRels, false);
    std::string workbookPart = resolveTarget({}, rootRels.targetOfType("/officeDocument"));
    if (workbookPart.empty()) {
        workbookPart = "xl/workbook.xml";
    }
    if (zip.locate(workbookPart) < 0) {
        throw XlsxReadError(QStringLiteral("o arquivo não é uma planilha xlsx (livro ausente)"));
    }

    WorkbookHandler wb;
    wb.maxSheets = limits.maxSheets;
    parsePart(zip, workbookPart, budget, wb, true);
    RelsHandler wbRels;
    parsePart(zip, relsOf(workbookPart), budget, wbRels, false);
    const std::string base = dirOf(workbookPart);

    auto partOf = [&](const char *typeSuffix, const char *fallback) {
        const std::string t = wbRels.targetOfType(typeSuffix);
        return t.empty() ? std::string(fallback) : resolveTarget(base, t);
    };

    StylesHandler styles;
    parsePart(zip, partOf("/styles", "xl/styles.xml"), budget, styles, false);
    SharedStringsHandler sst;
    parsePart(zip, partOf("/sharedStrings", "xl/sharedStrings.xml"), budget, sst, false, true);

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
        SheetHandler handler(sheet, sst.strings, styles.dateXf, wb.date1904, limits, cells);
        parsePart(zip, resolveTarget(base, rel->second.target), budget, handler, true, true);
        cells += handler.extentCells();
        sheet.invalidateWidth();
        const int width = sheet.columnCount();
        for (const auto &range : handler.widths) {
            // The file stores a width with the cell padding (5 pixels of a 7-pixel digit); the
            // sheet keeps the width in characters, as the spreadsheet shows it and the writer
            // takes it.
            const double characters =
                std::max(0.0, std::round((range.width * 7 - 5) / 7 * 100) / 100);
            for (int c = range.min; c <= range.max && c < width; ++c) {
                sheet.setColumnWidth(c, characters);
            }
        }
    }
    return out;
}

QByteArray loadFile(const QString &path, const XlsxLimits &limits)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw AppException(QStringLiteral("não foi possível abrir o arquivo: ") + f.errorString());
    }
    if (f.size() > limits.maxFileBytes) {
        throw XlsxReadError(
            QStringLiteral("o arquivo passa de %1 MB").arg(mib(limits.maxFileBytes)));
    }
    QByteArray bytes = f.read(limits.maxFileBytes + 1);
    if (bytes.size() > limits.maxFileBytes) {
        throw XlsxReadError(
            QStringLiteral("o arquivo passa de %1 MB").arg(mib(limits.maxFileBytes)));
    }
    return bytes;
}

Workbook readFile(const QString &path, const XlsxLimits &limits)
{
    return read(loadFile(path, limits), limits);
}

} // namespace xlsx
