/*
 * Parses XML that arrives in chunks and passes elements and text on to a PartHandler. feed appends
 * a chunk to a buffer, parse consumes as many complete pieces as it finds, and the unconsumed rest
 * stays for the next call. Names, attribute values and text are decoded and terminated inside that
 * buffer, so the pointers a handler receives are valid just during the call. accepts is meant to
 * be asked first, with the part's first bytes; then feed is called for each chunk, with last set
 * on the final one. Errors of the parser and of the handler both leave as XlsxReadError.
 */
#pragma once

#include "core/planilha/xlsx_limits.h"
#include "core/planilha/xlsx_xml.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx::detail {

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
    // Keeps a reference to the handler, which must outlive the reader. The part name is used in
    // error messages.
    FastXmlReader(PartHandler &handler, QString partName)
        : _handler(handler), _partName(std::move(partName))
    {
    }

    // Whether a part can go through this reader: UTF-8 (or ASCII) by its first bytes and its
    // declaration. Other encodings go to expat.
    static bool accepts(const char *data, std::size_t n)
    {
        // A zero among the first two bytes, or the byte pairs FE FF and FF FE, point to an
        // encoding with units wider than a byte.
        if (n >= 2 && (data[0] == '\0' || data[1] == '\0' ||
                       (static_cast<unsigned char>(data[0]) == 0xFE &&
                        static_cast<unsigned char>(data[1]) == 0xFF) ||
                       (static_cast<unsigned char>(data[0]) == 0xFF &&
                        static_cast<unsigned char>(data[1]) == 0xFE))) {
            return false;
        }
        const std::string_view head(data, std::min<std::size_t>(n, 200));
        if (head.substr(0, 5) != "<?xml" && head.substr(0, 8) != "\xEF\xBB\xBF<?xml") {
            // XML without a declaration is UTF-8 by default, and so is a declaration that names no
            // encoding.
            return true;
        }
        const std::size_t end = head.find("?>");
        const std::string_view decl = head.substr(0, end);
        const std::size_t at = decl.find("encoding");
        if (at == std::string_view::npos) {
            return true;
        }
        // The name must be exactly five characters: with the opening quote at position q, it fills
        // q+1 to q+5 and the same quote must close it at q+6. A longer name starting with "utf-8"
        // therefore fails, and a declaration too short to tell is refused.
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

    // Must be called once with last set, since the checks for a complete document run just then.
    void feed(const char *data, std::size_t n, bool last)
    {
        _buf.append(data, n);
        std::size_t p = parse(last);
        if (last) {
            // Whatever parse left over at the end is an unfinished tag, comment, section or
            // reference.
            if (p < _buf.size()) {
                invalid(p, "documento incompleto");
            }
            // Catches input that ends with elements still open, or that has no element at all.
            if (!_rootClosed) {
                invalid(p, "documento incompleto");
            }
        }
        // Must come before the erase: _line covers the consumed part, and invalid() adds the line
        // breaks still in the buffer.
        _line += std::count(_buf.data(), _buf.data() + p, '\n');
        _buf.erase(0, p);
        // What remains is one unfinished piece, which is scanned again with each chunk; the limit
        // stops it from growing without end.
        if (_buf.size() > kMaxToken) {
            invalid(0, "marcação longa demais");
        }
    }

private:
    static constexpr std::size_t kMaxToken = 16 * 1024 * 1024;

    // The argument at is an offset into the current buffer, turned into a line number of the whole
    // part.
    [[noreturn]] void invalid(std::size_t at, const char *why) const
    {
        const qint64 line =
            _line + std::count(_buf.data(), _buf.data() + std::min(at, _buf.size()), '\n');
        throw XlsxReadError(QStringLiteral("XML inválido na parte \"%1\" (linha %2): %3")
                                .arg(_partName)
                                .arg(line)
                                .arg(QString::fromUtf8(why)));
    }

    // A handler reports a failure through error(). This is checked after each event, so parsing
    // stops at the event that caused it.
    void checkHandler() const
    {
        if (!_handler.error().isEmpty()) {
            throw XlsxReadError(_handler.error());
        }
    }

    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    // Advances out past the bytes written. The code point 0xE9 takes the two-byte branch: 0xC0 | 3
    // gives C3 and 0x80 | 0x29 gives A9. The caller has already ruled out values that UTF-8 cannot
    // carry.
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
        // Text before the first '&' is already in place, so copying starts there. In "a&lt;b" the
        // 'a' stays, '<' and 'b' move forward, and the new end lies three bytes earlier.
        char *out = amp;
        const char *in = amp;
        while (in < end) {
            if (*in != '&') {
                *out++ = *in++;
                continue;
            }
            // The search covers 12 bytes from the '&', which is enough for the longest code point,
            // "&#x10FFFF;" with 10, and keeps a stray '&' from scanning the whole text.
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
                // Requires every digit to be used and refuses what XML does not allow as a
                // character: zero, surrogates, most control characters, FFFE, FFFF and values
                // above 10FFFF.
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

    // raw is set for CDATA, where '&' is an ordinary character. One run of text can reach the
    // handler in several calls, and a chunk may end inside a UTF-8 sequence, so a handler has to
    // join the pieces before converting them. The text is passed by length, without a terminator.
    void text(std::size_t at, char *begin, char *end, bool raw)
    {
        // Outside the root, blanks are dropped without an event.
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
        // The buffer keeps its size while parsing, so this pointer stays valid throughout the
        // loop.
        char *b = _buf.data();
        const std::size_t n = _buf.size();
        std::size_t p = 0;
        while (p < n) {
            if (b[p] != '<') {
                const char *lt = static_cast<const char *>(std::memchr(b + p, '<', n - p));
                std::size_t end = lt ? static_cast<std::size_t>(lt - b) : n;
                // Without a '<' the text may go on in the next chunk, but what is here can already
                // be passed on.
                if (!lt && !last) {
                    // A reference cut by the chunk's end waits for the rest.
                    std::size_t amp = end;
                    // Looks back for the last '&' or ';'. A ';' means that the last reference is
                    // complete. For "5 &am" the search stops at the '&', so "5 " is passed on and
                    // "&am" waits; the next round finds nothing before the '&' and returns.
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
            // The byte after '<' decides the kind of markup, so a lone '<' waits.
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
                // Searching from skip keeps the opening from serving as its own end, as in
                // "<!-->". Nothing has been altered yet, so an unclosed piece can wait and be read
                // again.
                const std::size_t found = rest.find(close, skip);
                if (found == std::string_view::npos) {
                    return p;
                }
                // A skip of 9 marks CDATA. For "<![CDATA[a&b]]>" the end is found at 12, bytes 9
                // to 11 are passed on as "a&b", and p moves on by 15.
                if (skip == 9) {
                    text(p, b + p + 9, b + p + found, true);
                }
                p += found + close.size();
                continue;
            }
            // A tag: up to the '>' outside quoted attribute values.
            std::size_t q = p + 1;
            char quote = 0;
            // A '>' inside a quoted value does not end the tag.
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
            // The tag functions overwrite bytes of the buffer, so they run just for a tag that is
            // here in full; an incomplete one is scanned again from its '<'.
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
        // Names must match exactly and in nesting order.
        if (_stack.empty() || _stack.back() != name) {
            invalid(at, "marca de fechamento sem abertura");
        }
        *end = '\0';
        _handler.end(begin);
        checkHandler();
        // Popped after the handler has run; an empty stack means that the root has just closed.
        _stack.pop_back();
        if (_stack.empty()) {
            _rootClosed = true;
        }
    }

    // Ends a name at a blank or at a character with a role in the tag; other characters are
    // accepted without a check against XML's naming rules.
    static bool isNameChar(char c)
    {
        return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
    }

    // Checks the tag, collects its attributes and sends the start event, followed at once by the
    // end event for a self-closing tag.
    void startTag(std::size_t at, char *begin, char *end)
    {
        const bool empty = end > begin && end[-1] == '/';
        if (empty) {
            // Leaves the '/' out, so the attribute loop sees the same form for both kinds of tag.
            --end;
        }
        char *p = begin;
        while (p < end && isNameChar(*p)) {
            ++p;
        }
        if (p == begin) {
            invalid(at, "marca sem nome");
        }
        // An empty stack alone would not tell a second root from the first.
        if (_rootClosed) {
            invalid(at, "conteúdo depois do elemento raiz");
        }
        const std::string_view name(begin, static_cast<std::size_t>(p - begin));
        // Reused for each tag, which keeps its memory.
        _atts.clear();
        while (p < end) {
            // Each attribute needs a blank before it, so a="1"b="2" is refused; blanks before the
            // tag's end are fine.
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
            // XML forbids a bare '<' in a value. The check runs before decoding, so "&lt;" is
            // still accepted.
            if (!close || std::memchr(value, '<', static_cast<std::size_t>(close - value))) {
                invalid(at, "atributo malformado");
            }
            // Moves past the closing quote before the terminators are written, since they may
            // replace the '=' and that quote.
            p = close + 1;
            *attrEnd = '\0';
            *decode(value, close, at) = '\0';
            _atts.push_back(attrName);
            _atts.push_back(value);
        }
        // The list has expat's form, with names and values in turn and a null at the end: <c
        // r="A1" t="s"> gives r, A1, t, s, null.
        _atts.push_back(nullptr);
        // Stored as a copy, because the opening tag will have left the buffer when its closing tag
        // arrives.
        _stack.emplace_back(name);
        // Done after the attributes: the byte overwritten here may be the blank that the loop
        // requires before the first one.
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
    // Input not consumed yet; after each feed it begins at the first unfinished piece.
    std::string _buf;
    // Names of the open elements, outermost first.
    std::vector<std::string> _stack;
    std::vector<const char *> _atts;
    qint64 _line = 1;
    bool _rootClosed = false;
};

} // namespace xlsx::detail
