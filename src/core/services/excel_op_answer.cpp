#include "core/services/excel_op_service.h"

#include "core/helper/errors.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <simdjson.h>
#include <string>
#include <string_view>

// The batch lookup answer read with simdjson's on-demand parser: tens of thousands of results
// decoded into their records without building a document first (which took most of the lookup's
// time and, at its peak, several times the answer's size in memory). The rules are those of the
// general member readers: a required member missing, null or of another type, or an optional
// one of another type, fails naming the member; unknown members are skipped; for a member given
// twice the last one counts. Anything that is not well-formed JSON fails as a whole.
//
// On-demand parsing only checks what it is asked for, so every value is walked, skipped ones
// included: numbers are checked against JSON's grammar here, literals and strings by simdjson.
// A member error is kept and reported only once the walk reached the end of the answer.
namespace {

namespace od = simdjson::ondemand;
using std::string_view_literals::operator""sv;

const QString kInteger = QStringLiteral("um inteiro");
const QString kWholeNumber = QStringLiteral("um número inteiro");
const QString kText = QStringLiteral("um texto");
const QString kBool = QStringLiteral("um booleano");
const QString kObject = QStringLiteral("um objeto");
const QString kList = QStringLiteral("uma lista");
// Nesting deeper than this in skipped members is refused rather than followed.
constexpr int kMaxDepth = 512;
// Whole numbers are exact in a double up to 2^53 - 1.
constexpr qint64 kMaxExactWhole = 9007199254740991LL;

struct BadJson {
    const char *what;
};

const char *detailOf(simdjson::error_code e)
{
    switch (e) {
    case simdjson::EMPTY:
        return "resposta vazia";
    case simdjson::UNCLOSED_STRING:
        return "texto sem fim";
    case simdjson::UTF8_ERROR:
        return "texto com UTF-8 inválido";
    case simdjson::STRING_ERROR:
    case simdjson::UNESCAPED_CHARS: // a backslash followed by a control character
        return "escape inválido";
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
        return "número inválido";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
    case simdjson::INCORRECT_TYPE:
        return "valor inválido";
    case simdjson::DEPTH_ERROR:
        return "aninhamento profundo demais";
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
        return "fim inesperado";
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        return "resposta grande demais";
    default:
        return "estrutura inválida";
    }
}

void check(simdjson::error_code e)
{
    if (e != simdjson::SUCCESS) {
        throw BadJson{detailOf(e)};
    }
}

template<typename T> T take(simdjson::simdjson_result<T> &&result)
{
    T v;
    check(std::move(result).get(v));
    return v;
}

// Control characters inside strings are taken as they stand (as the general JSON reading
// does); simdjson refuses them, so a body that has them is read again with each written as a
// \u00XX escape. Outside strings nothing changes: there they are either whitespace or an error.
simdjson::padded_string withControlsEscaped(QByteArrayView body)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(body.size()) + 64);
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body.at(i);
        if (inString) {
            if (c == '\\' && i + 1 < body.size()) {
                out += c;
                out += body.at(++i); // the escaped byte unchanged, whatever it is
                continue;
            }
            if (c == '"') {
                inString = false;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00"sv;
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
                continue;
            }
        } else if (c == '"') {
            inString = true;
        }
        out += c;
    }
    return simdjson::padded_string(out);
}

char32_t hex4(const char *s, const char *stop)
{
    if (stop - s < 4) {
        throw BadJson{"escape inválido"};
    }
    char32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9') {
            v |= static_cast<char32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v |= static_cast<char32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v |= static_cast<char32_t>(c - 'A' + 10);
        } else {
            throw BadJson{"escape inválido"};
        }
    }
    return v;
}

// A string from its opening quote, for the strings simdjson refuses to decode: an escaped
// surrogate without its pair, which is taken as U+FFFD; any other fault fails. The closing quote
// is the first one not escaped (simdjson has made sure that there is one; the zeros of the
// buffer's padding would stop the search in any case).
QString decodeRaw(const char *quote)
{
    const char *start = quote + 1;
    const char *stop = start;
    while (*stop != '"' && *stop != '\0') {
        stop += *stop == '\\' && stop[1] != '\0' ? 2 : 1;
    }
    QByteArray utf8;
    utf8.reserve(stop - start);
    for (const char *s = start; s < stop; ++s) {
        if (*s != '\\') {
            utf8 += *s;
            continue;
        }
        ++s;
        switch (*s) {
        case '"':
        case '\\':
        case '/':
            utf8 += *s;
            break;
        case 'b':
            utf8 += '\b';
            break;
        case 'f':
            utf8 += '\f';
            break;
        case 'n':
            utf8 += '\n';
            break;
        case 'r':
            utf8 += '\r';
            break;
        case 't':
            utf8 += '\t';
            break;
        case 'u': {
            char32_t cp = hex4(s + 1, stop);
            s += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF && stop - s > 6 && s[1] == '\\' && s[2] == 'u') {
                const char32_t low = hex4(s + 3, stop);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    s += 6;
                }
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = 0xFFFD; // a lone surrogate
            }
            utf8 += QString::fromUcs4(&cp, 1).toUtf8();
            break;
        }
        default:
            throw BadJson{"escape inválido"};
        }
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decode(utf8);
    if (decode.hasError()) {
        throw BadJson{"texto com UTF-8 inválido"};
    }
    return out;
}

// A member's value as far as the records need it.
struct Value {
    enum Kind : std::uint8_t { Absent, Null, String, Number, Bool, Array, Object } kind = Absent;
    QString text;
    double number = 0;
    bool integral = false; // the number is whole and within +-(2^53 - 1)
    qint64 whole = 0;
    bool flag = false;
};

// A number token in JSON's own grammar (simdjson leaves numbers it is not asked for unchecked,
// and refuses some that are well-formed, such as 1e400).
void number(std::string_view token, Value &v)
{
    const char *p = token.data();
    const char *end = p + token.size();
    while (end != p && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\r' || end[-1] == '\t')) {
        --end;
    }
    const char *start = p;
    bool fraction = false;
    auto digits = [&] {
        if (p == end || *p < '0' || *p > '9') {
            throw BadJson{"número inválido"};
        }
        while (p != end && *p >= '0' && *p <= '9') {
            ++p;
        }
    };
    if (p != end && *p == '-') {
        ++p;
    }
    if (p != end && *p == '0') {
        ++p;
    } else {
        digits();
    }
    if (p != end && *p == '.') {
        fraction = true;
        ++p;
        digits();
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        fraction = true;
        ++p;
        if (p != end && (*p == '+' || *p == '-')) {
            ++p;
        }
        digits();
    }
    if (p != end) {
        throw BadJson{"número inválido"};
    }
    v.kind = Value::Number;
    constexpr auto kMaxExact = static_cast<double>(kMaxExactWhole);
    qint64 whole = 0;
    if (!fraction && std::from_chars(start, end, whole).ec == std::errc()) {
        v.number = static_cast<double>(whole);
        v.integral = whole >= -kMaxExactWhole && whole <= kMaxExactWhole;
        v.whole = whole;
        return;
    }
    double d = 0;
    const auto r = std::from_chars(start, end, d);
    if (r.ec == std::errc::result_out_of_range) {
        d = start[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    v.number = d;
    v.integral = std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= kMaxExact;
    v.whole = v.integral ? static_cast<qint64>(d) : 0;
}

// The last text read for one member. Answers repeat the same order number, material, status
// and date over many results: those then share one string instead of each holding a copy.
struct Recent {
    std::string utf8;
    QString text;
};

struct RecentTexts {
    Recent pedido, material, status, statusSub, dataEntrega, subOpStatus;
};

// The text between a string's opening quote and its closing one when it has no escapes (the
// common case: taken as it stands in the body), or nothing.
std::optional<std::string_view> plain(const char *quote)
{
    const char *end = quote + 1;
    while (*end != '"' && *end != '\\') {
        ++end;
    }
    if (*end == '\\') {
        return std::nullopt;
    }
    return std::string_view(quote + 1, static_cast<std::size_t>(end - quote - 1));
}

// A string value's opening quote. Reading it consumes the value: one left unread would be
// skipped by the parser, which takes a string followed by ':' for a member name.
const char *rawString(od::value &v)
{
    return take(v.get_raw_json_string()).raw() - 1;
}

// A string with escapes, unescaped.
QString unescaped(od::value &v)
{
    std::string_view s;
    if (v.get_string().get(s) != simdjson::SUCCESS) {
        return decodeRaw(v.raw_json_token().data());
    }
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString text(od::value &v, Recent *recent)
{
    const std::optional<std::string_view> found = plain(rawString(v));
    if (!found) {
        return unescaped(v);
    }
    const std::string_view s = *found;
    if (!recent) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    if (s != recent->utf8) {
        recent->utf8.assign(s);
        recent->text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    return recent->text;
}

// The members of an object: `onMember(key, value)` reads or skips each value.
template<typename OnMember> void members(od::object object, OnMember &&onMember)
{
    for (auto member : object) {
        check(member.error());
        od::field &field = member.value_unsafe();
        // A key without escapes is taken as it stands in the body (the common case); others
        // are unescaped first.
        const char *quote = field.key().raw() - 1;
        if (const std::optional<std::string_view> key = plain(quote)) {
            onMember(*key, field.value());
            continue;
        }
        std::string_view key;
        if (field.unescaped_key().get(key) == simdjson::SUCCESS) {
            onMember(key, field.value());
        } else {
            const QByteArray decoded = decodeRaw(quote).toUtf8();
            onMember(
                std::string_view(decoded.constData(), static_cast<std::size_t>(decoded.size())),
                field.value());
        }
    }
}

template<typename OnElement> void elements(od::array array, OnElement &&onElement)
{
    for (auto element : array) {
        check(element.error());
        onElement(element.value_unsafe());
    }
}

void skipValue(od::value &v, int depth);

// A scalar kept (the text of a string only when `keepText`, shared with the one before it when
// `recent` has the same); an array or object skipped, its kind kept.
Value value(od::value &v, Recent *recent = nullptr, bool keepText = true)
{
    Value out;
    switch (take(v.type())) {
    case od::json_type::string:
        out.kind = Value::String;
        if (keepText) {
            out.text = text(v, recent);
        } else if (!plain(rawString(v))) {
            (void)unescaped(v); // checks the escapes
        }
        break;
    case od::json_type::boolean:
        out.kind = Value::Bool;
        out.flag = take(v.get_bool());
        break;
    case od::json_type::null:
        if (!take(v.is_null())) {
            throw BadJson{"valor inválido"};
        }
        out.kind = Value::Null;
        break;
    case od::json_type::number: {
        // A plain integer in one step; anything else (a fraction, an exponent, past 64 bits,
        // malformed) through JSON's grammar.
        std::int64_t whole = 0;
        if (v.get_int64().get(whole) == simdjson::SUCCESS) {
            out.kind = Value::Number;
            out.number = static_cast<double>(whole);
            out.integral = whole >= -kMaxExactWhole && whole <= kMaxExactWhole;
            out.whole = whole;
        } else {
            number(v.raw_json_token(), out);
        }
        break;
    }
    case od::json_type::array:
        out.kind = Value::Array;
        skipValue(v, 0);
        break;
    case od::json_type::object:
        out.kind = Value::Object;
        skipValue(v, 0);
        break;
    }
    return out;
}

void skipValue(od::value &v, int depth)
{
    if (depth > kMaxDepth) {
        throw BadJson{"aninhamento profundo demais"};
    }
    switch (take(v.type())) {
    case od::json_type::object:
        members(take(v.get_object()),
                [&](std::string_view, od::value &m) { skipValue(m, depth + 1); });
        break;
    case od::json_type::array:
        elements(take(v.get_array()), [&](od::value &e) { skipValue(e, depth + 1); });
        break;
    default:
        (void)value(v, nullptr, false);
    }
}

std::optional<qint64> optWhole(const Value &v, const QString &key)
{
    if (v.kind == Value::Absent || v.kind == Value::Null) {
        return std::nullopt;
    }
    if (v.kind != Value::Number || !v.integral) {
        throw JsonReadError(key, kWholeNumber);
    }
    return v.whole;
}

// The text is moved out of the value (each is read once).
QString reqText(Value &v, const QString &key)
{
    if (v.kind != Value::String) {
        throw JsonReadError(key, kText);
    }
    return std::move(v.text);
}

std::optional<QString> optText(Value &v, const QString &key)
{
    if (v.kind == Value::Absent || v.kind == Value::Null) {
        return std::nullopt;
    }
    return reqText(v, key);
}

std::optional<bool> optFlag(const Value &v, const QString &key)
{
    if (v.kind == Value::Absent || v.kind == Value::Null) {
        return std::nullopt;
    }
    if (v.kind != Value::Bool) {
        throw JsonReadError(key, kBool);
    }
    return v.flag;
}

// The sub-OPs of a result; the first failing one is kept in `failure` and the list read to its
// end.
QList<SubOpData> subOpList(od::array list, std::optional<JsonReadError> &failure,
                           RecentTexts &recent)
{
    QList<SubOpData> out;
    elements(list, [&](od::value &element) {
        if (take(element.type()) != od::json_type::object) {
            skipValue(element, 0);
            if (!failure) {
                failure = JsonReadError(QStringLiteral("subOps"), kObject);
            }
            return;
        }
        Value codOp;
        Value status;
        members(take(element.get_object()), [&](std::string_view key, od::value &v) {
            if (key == "codOp"sv) {
                codOp = value(v);
            } else if (key == "status"sv) {
                status = value(v, &recent.subOpStatus);
            } else {
                skipValue(v, 0);
            }
        });
        if (failure) {
            return;
        }
        try {
            const std::optional<qint64> cod = optWhole(codOp, QStringLiteral("codOp"));
            if (!cod) {
                throw JsonReadError(QStringLiteral("codOp"), kWholeNumber);
            }
            out.append(SubOpData{*cod, optText(status, QStringLiteral("status"))});
        } catch (const JsonReadError &e) {
            failure = e;
        }
    });
    return out;
}

// One result. A member error is thrown only after the whole object was read, checking the
// members in a fixed order.
ExcelOpResponseItem item(od::object object, RecentTexts &recent)
{
    Value pedido, linha, material, codOp, codOpSub, status, statusSub, dataEntrega, encontrado,
        temSub;
    Value::Kind subOpsKind = Value::Absent;
    std::optional<QList<SubOpData>> subOps;
    std::optional<JsonReadError> subOpsFailure;
    members(object, [&](std::string_view key, od::value &v) {
        Value *target = nullptr;
        Recent *last = nullptr;
        switch (key.size()) {
        case 5:
            target = key == "linha"sv ? &linha : key == "codOp"sv ? &codOp : nullptr;
            break;
        case 6:
            if (key == "subOps"sv) {
                subOps.reset();
                subOpsFailure.reset();
                if (take(v.type()) == od::json_type::array) {
                    subOpsKind = Value::Array;
                    subOps = subOpList(take(v.get_array()), subOpsFailure, recent);
                } else {
                    subOpsKind = value(v, nullptr, false).kind;
                }
                return;
            }
            if (key == "pedido"sv) {
                target = &pedido;
                last = &recent.pedido;
            } else if (key == "status"sv) {
                target = &status;
                last = &recent.status;
            }
            break;
        case 8:
            if (key == "material"sv) {
                target = &material;
                last = &recent.material;
            }
            break;
        case 10:
            target = key == "encontrado"sv ? &encontrado : nullptr;
            break;
        case 11:
            if (key == "dataEntrega"sv) {
                target = &dataEntrega;
                last = &recent.dataEntrega;
            }
            break;
        case 13:
            target = key == "temSubproduto"sv ? &temSub : nullptr;
            break;
        case 15:
            target = key == "codOpSubproduto"sv ? &codOpSub : nullptr;
            break;
        case 16:
            if (key == "statusSubproduto"sv) {
                target = &statusSub;
                last = &recent.statusSub;
            }
            break;
        default:
            break;
        }
        if (target) {
            *target = value(v, last);
        } else {
            skipValue(v, 0);
        }
    });

    ExcelOpResponseItem r;
    r.pedido = reqText(pedido, QStringLiteral("pedido"));
    if (linha.kind != Value::Number || !linha.integral || std::abs(linha.number) > 2147483647.0) {
        throw JsonReadError(QStringLiteral("linha"), kInteger);
    }
    r.linha = static_cast<int>(linha.whole);
    r.material = reqText(material, QStringLiteral("material"));
    r.codOp = optWhole(codOp, QStringLiteral("codOp"));
    r.codOpSubproduto = optWhole(codOpSub, QStringLiteral("codOpSubproduto"));
    r.status = optText(status, QStringLiteral("status"));
    r.statusSubproduto = optText(statusSub, QStringLiteral("statusSubproduto"));
    if (subOpsKind != Value::Absent && subOpsKind != Value::Null) {
        if (subOpsKind != Value::Array) {
            throw JsonReadError(QStringLiteral("subOps"), kList);
        }
        if (subOpsFailure) {
            throw *subOpsFailure;
        }
        r.subOps = std::move(subOps);
    }
    r.dataEntrega = optText(dataEntrega, QStringLiteral("dataEntrega"));
    r.encontrado = optFlag(encontrado, QStringLiteral("encontrado")).value_or(false);
    r.temSubproduto = optFlag(temSub, QStringLiteral("temSubproduto")).value_or(false);
    return r;
}

// The results; the first failing one is kept in `failure` and the list read to its end.
QList<ExcelOpResponseItem> items(od::array list, std::optional<JsonReadError> &failure,
                                 qsizetype expected)
{
    QList<ExcelOpResponseItem> out;
    // Sized once when the count is known: growing the list moves every record to memory that is
    // new each time (what costs most in decoding a large answer the first time).
    out.reserve(expected);
    RecentTexts recent;
    elements(list, [&](od::value &element) {
        if (take(element.type()) != od::json_type::object) {
            skipValue(element, 0);
            if (!failure) {
                failure = JsonReadError(QStringLiteral("resultados"), kObject);
            }
            return;
        }
        try {
            ExcelOpResponseItem r = item(take(element.get_object()), recent);
            if (!failure) {
                out.append(std::move(r));
            }
        } catch (const JsonReadError &e) {
            if (!failure) {
                failure = e;
            }
        }
    });
    return out;
}

ExcelOpBatchResponse answer(od::document &doc, qsizetype expected)
{
    od::object root;
    if (const simdjson::error_code e = doc.get_object().get(root)) {
        throw BadJson{e == simdjson::INCORRECT_TYPE ? "a resposta não começa por um objeto"
                                                    : detailOf(e)};
    }
    std::optional<QList<ExcelOpResponseItem>> resultados;
    // A member error is reported only once the whole answer is known to be JSON.
    std::optional<JsonReadError> failure;
    members(root, [&](std::string_view key, od::value &v) {
        if (key != "resultados"sv) {
            skipValue(v, 0);
            return;
        }
        resultados.reset();
        failure.reset();
        if (take(v.type()) != od::json_type::array) {
            skipValue(v, 0);
            failure = JsonReadError(QStringLiteral("resultados"), kList);
            return;
        }
        resultados = items(take(v.get_array()), failure, expected);
    });
    const char *rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
        throw BadJson{"conteúdo depois do objeto"};
    }
    if (failure) {
        throw *failure;
    }
    if (!resultados) {
        throw JsonReadError(QStringLiteral("resultados"), kList);
    }
    return ExcelOpBatchResponse{std::move(*resultados)};
}

} // namespace

ExcelOpBatchResponse ExcelOpBatchResponse::fromBody(QByteArray body, qsizetype expectedResults)
{
    try {
        // simdjson reads up to SIMDJSON_PADDING bytes past the end: zeros are appended (in place
        // when the caller moved the body in and its allocation can grow).
        const qsizetype length = body.size();
        body.append(static_cast<qsizetype>(simdjson::SIMDJSON_PADDING), '\0');
        od::parser parser;
        od::document doc;
        simdjson::error_code e = parser
                                     .iterate(body.constData(), static_cast<std::size_t>(length),
                                              static_cast<std::size_t>(body.size()))
                                     .get(doc);
        simdjson::padded_string escaped;
        if (e == simdjson::UNESCAPED_CHARS) {
            escaped = withControlsEscaped(QByteArrayView(body.constData(), length));
            e = parser.iterate(escaped).get(doc);
        }
        check(e);
        // A result takes a few dozen bytes at the least: a count beyond that is not believed.
        return answer(doc, std::clamp<qsizetype>(expectedResults, 0, length / 32));
    } catch (const BadJson &e) {
        throw AppException(
            QStringLiteral("resposta não é um objeto JSON (%1)").arg(QString::fromUtf8(e.what)));
    }
}
