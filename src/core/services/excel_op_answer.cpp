#include "core/services/excel_op_service.h"

#include "core/helper/errors.h"

#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <cstring>

// The batch lookup answer read straight from its bytes: tens of thousands of results decoded
// into their records without building a document first (which took most of the lookup's time
// and, at its peak, several times the answer's size in memory). The rules are those of the
// general member readers: a required member missing, null or of another type, or an optional
// one of another type, fails naming the member; unknown members are skipped; for a member given
// twice the last one counts. Anything that is not well-formed JSON fails as a whole.
namespace {

const QString kInteger = QStringLiteral("um inteiro");
const QString kWholeNumber = QStringLiteral("um número inteiro");
const QString kText = QStringLiteral("um texto");
const QString kBool = QStringLiteral("um booleano");
const QString kObject = QStringLiteral("um objeto");
const QString kList = QStringLiteral("uma lista");
// Nesting deeper than this in skipped members is refused rather than followed.
constexpr int kMaxDepth = 512;

struct BadJson {
    const char *what;
};

// A member's value as far as the records need it.
struct Value {
    enum Kind : std::uint8_t { Absent, Null, String, Number, Bool, Array, Object } kind = Absent;
    QString text;
    double number = 0;
    bool integral = false; // the number is whole and within +-(2^53 - 1)
    qint64 whole = 0;
    bool flag = false;
};

class AnswerParser {
public:
    explicit AnswerParser(const QByteArray &body)
        : _p(body.constData()), _end(body.constData() + body.size())
    {
    }

    ExcelOpBatchResponse answer()
    {
        ws();
        if (_p == _end || *_p != '{') {
            throw BadJson{"a resposta não começa por um objeto"};
        }
        ++_p;
        std::optional<QList<ExcelOpResponseItem>> resultados;
        // A member error is reported only once the whole answer is known to be JSON.
        std::optional<JsonReadError> failure;
        members([&](const char *key, std::size_t len) {
            if (!is(key, len, "resultados")) {
                skipValue(0);
                return;
            }
            resultados.reset();
            failure.reset();
            if (peek() != '[') {
                skipValue(0);
                failure = JsonReadError(QStringLiteral("resultados"), kList);
                return;
            }
            resultados = items(failure);
        });
        ws();
        if (_p != _end) {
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

private:
    static bool is(const char *key, std::size_t len, const char *name)
    {
        return std::strlen(name) == len && std::memcmp(key, name, len) == 0;
    }

    void ws()
    {
        while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) {
            ++_p;
        }
    }

    char peek()
    {
        ws();
        if (_p == _end) {
            throw BadJson{"fim inesperado"};
        }
        return *_p;
    }

    void expect(char c)
    {
        if (peek() != c) {
            throw BadJson{"caractere inesperado"};
        }
        ++_p;
    }

    // The members of an object whose '{' was read: `onMember(key, length)` reads each value.
    // Keys without escapes are handed over as they stand; others are decoded first.
    template<typename OnMember> void members(OnMember &&onMember)
    {
        if (peek() == '}') {
            ++_p;
            return;
        }
        for (;;) {
            if (peek() != '"') {
                throw BadJson{"nome de campo esperado"};
            }
            const char *start = _p + 1;
            const char *q = start;
            while (q != _end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20 &&
                   static_cast<unsigned char>(*q) < 0x80) {
                ++q;
            }
            if (q != _end && *q == '"') {
                _p = q + 1;
                expect(':');
                onMember(start, static_cast<std::size_t>(q - start));
            } else {
                const QByteArray key = string().toUtf8();
                expect(':');
                onMember(key.constData(), static_cast<std::size_t>(key.size()));
            }
            const char c = peek();
            ++_p;
            if (c == '}') {
                return;
            }
            if (c != ',') {
                throw BadJson{"',' ou '}' esperado"};
            }
        }
    }

    // A string whose opening quote is next.
    QString string()
    {
        expect('"');
        const char *start = _p;
        bool plain = true; // ASCII without escapes: the common case, converted in one go
        while (_p != _end && *_p != '"') {
            const auto c = static_cast<unsigned char>(*_p);
            // Control characters are taken as they stand (as the general JSON reading does).
            if (c == '\\') {
                plain = false;
                ++_p;
                if (_p == _end) {
                    break;
                }
            } else if (c >= 0x80) {
                plain = false;
            }
            ++_p;
        }
        if (_p == _end) {
            throw BadJson{"texto sem fim"};
        }
        const char *stop = _p++;
        if (plain) {
            return QString::fromLatin1(start, stop - start);
        }
        QByteArray utf8;
        utf8.reserve(stop - start);
        for (const char *s = start; s != stop; ++s) {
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

    static char32_t hex4(const char *s, const char *stop)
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

    // A number in JSON's own grammar.
    void number(Value &v)
    {
        const char *start = _p;
        bool fraction = false;
        if (_p != _end && *_p == '-') {
            ++_p;
        }
        if (_p == _end || *_p < '0' || *_p > '9') {
            throw BadJson{"número inválido"};
        }
        if (*_p == '0') {
            ++_p;
        } else {
            while (_p != _end && *_p >= '0' && *_p <= '9') {
                ++_p;
            }
        }
        if (_p != _end && *_p == '.') {
            fraction = true;
            ++_p;
            if (_p == _end || *_p < '0' || *_p > '9') {
                throw BadJson{"número inválido"};
            }
            while (_p != _end && *_p >= '0' && *_p <= '9') {
                ++_p;
            }
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            fraction = true;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-')) {
                ++_p;
            }
            if (_p == _end || *_p < '0' || *_p > '9') {
                throw BadJson{"número inválido"};
            }
            while (_p != _end && *_p >= '0' && *_p <= '9') {
                ++_p;
            }
        }
        v.kind = Value::Number;
        constexpr double kMaxExact = 9007199254740991.0;
        qint64 whole = 0;
        if (!fraction && std::from_chars(start, _p, whole).ec == std::errc()) {
            v.number = static_cast<double>(whole);
            v.integral = whole >= -9007199254740991LL && whole <= 9007199254740991LL;
            v.whole = whole;
            return;
        }
        double d = 0;
        const auto r = std::from_chars(start, _p, d);
        if (r.ec == std::errc::result_out_of_range) {
            d = start[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        }
        v.number = d;
        v.integral = std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= kMaxExact;
        v.whole = v.integral ? static_cast<qint64>(d) : 0;
    }

    void literal(const char *word)
    {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(_end - _p) < n || std::memcmp(_p, word, n) != 0) {
            throw BadJson{"valor inválido"};
        }
        _p += n;
    }

    // A scalar member kept; an array or object member skipped (its kind kept).
    Value value()
    {
        Value v;
        switch (peek()) {
        case '"':
            v.kind = Value::String;
            v.text = string();
            break;
        case 't':
            literal("true");
            v.kind = Value::Bool;
            v.flag = true;
            break;
        case 'f':
            literal("false");
            v.kind = Value::Bool;
            break;
        case 'n':
            literal("null");
            v.kind = Value::Null;
            break;
        case '[':
            v.kind = Value::Array;
            skipValue(0);
            break;
        case '{':
            v.kind = Value::Object;
            skipValue(0);
            break;
        default:
            number(v);
        }
        return v;
    }

    void skipValue(int depth)
    {
        if (depth > kMaxDepth) {
            throw BadJson{"aninhamento profundo demais"};
        }
        const char c = peek();
        if (c == '{') {
            ++_p;
            members([&](const char *, std::size_t) { skipValue(depth + 1); });
        } else if (c == '[') {
            ++_p;
            elements([&] { skipValue(depth + 1); });
        } else {
            (void)value();
        }
    }

    // The elements of an array whose '[' was read.
    template<typename OnElement> void elements(OnElement &&onElement)
    {
        if (peek() == ']') {
            ++_p;
            return;
        }
        for (;;) {
            onElement();
            const char c = peek();
            ++_p;
            if (c == ']') {
                return;
            }
            if (c != ',') {
                throw BadJson{"',' ou ']' esperado"};
            }
        }
    }

    // The results; the first failing one is kept in `failure` and the list read to its end.
    QList<ExcelOpResponseItem> items(std::optional<JsonReadError> &failure)
    {
        expect('[');
        QList<ExcelOpResponseItem> out;
        elements([&] {
            if (peek() != '{') {
                skipValue(0);
                if (!failure) {
                    failure = JsonReadError(QStringLiteral("resultados"), kObject);
                }
                return;
            }
            ++_p;
            try {
                ExcelOpResponseItem r = item();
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

    static std::optional<qint64> optWhole(const Value &v, const QString &key)
    {
        if (v.kind == Value::Absent || v.kind == Value::Null) {
            return std::nullopt;
        }
        if (v.kind != Value::Number || !v.integral) {
            throw JsonReadError(key, kWholeNumber);
        }
        return v.whole;
    }

    static QString reqText(const Value &v, const QString &key)
    {
        if (v.kind != Value::String) {
            throw JsonReadError(key, kText);
        }
        return v.text;
    }

    static std::optional<QString> optText(const Value &v, const QString &key)
    {
        if (v.kind == Value::Absent || v.kind == Value::Null) {
            return std::nullopt;
        }
        return reqText(v, key);
    }

    static std::optional<bool> optFlag(const Value &v, const QString &key)
    {
        if (v.kind == Value::Absent || v.kind == Value::Null) {
            return std::nullopt;
        }
        if (v.kind != Value::Bool) {
            throw JsonReadError(key, kBool);
        }
        return v.flag;
    }

    // One result whose '{' was read. A member error is thrown only after the whole object was
    // read, checking the members in a fixed order.
    ExcelOpResponseItem item()
    {
        Value pedido, linha, material, codOp, codOpSub, status, statusSub, dataEntrega, encontrado,
            temSub;
        Value::Kind subOpsKind = Value::Absent;
        std::optional<QList<SubOpData>> subOps;
        std::optional<JsonReadError> subOpsFailure;
        members([&](const char *key, std::size_t len) {
            Value *target = nullptr;
            switch (len) {
            case 5:
                target = is(key, len, "linha") ? &linha : nullptr;
                if (!target && is(key, len, "codOp")) {
                    target = &codOp;
                }
                break;
            case 6:
                target = is(key, len, "pedido")   ? &pedido
                         : is(key, len, "status") ? &status
                                                  : nullptr;
                if (!target && is(key, len, "subOps")) {
                    subOps.reset();
                    subOpsFailure.reset();
                    subOpsKind = Value::Absent;
                    if (peek() == '[') {
                        subOpsKind = Value::Array;
                        subOps = subOpList(subOpsFailure);
                    } else {
                        const Value v = value();
                        subOpsKind = v.kind;
                    }
                    return;
                }
                break;
            case 8:
                target = is(key, len, "material") ? &material : nullptr;
                break;
            case 10:
                target = is(key, len, "encontrado") ? &encontrado : nullptr;
                break;
            case 11:
                target = is(key, len, "dataEntrega") ? &dataEntrega : nullptr;
                break;
            case 13:
                target = is(key, len, "temSubproduto") ? &temSub : nullptr;
                break;
            case 15:
                target = is(key, len, "codOpSubproduto") ? &codOpSub : nullptr;
                break;
            case 16:
                target = is(key, len, "statusSubproduto") ? &statusSub : nullptr;
                break;
            default:
                break;
            }
            if (target) {
                *target = value();
            } else {
                skipValue(0);
            }
        });

        ExcelOpResponseItem r;
        r.pedido = reqText(pedido, QStringLiteral("pedido"));
        if (linha.kind != Value::Number || !linha.integral ||
            std::abs(linha.number) > 2147483647.0) {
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

    QList<SubOpData> subOpList(std::optional<JsonReadError> &failure)
    {
        expect('[');
        QList<SubOpData> out;
        elements([&] {
            if (peek() != '{') {
                skipValue(0);
                if (!failure) {
                    failure = JsonReadError(QStringLiteral("subOps"), kObject);
                }
                return;
            }
            ++_p;
            Value codOp;
            Value status;
            members([&](const char *key, std::size_t len) {
                if (is(key, len, "codOp")) {
                    codOp = value();
                } else if (is(key, len, "status")) {
                    status = value();
                } else {
                    skipValue(0);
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

    const char *_p;
    const char *_end;
};

} // namespace

ExcelOpBatchResponse ExcelOpBatchResponse::fromBody(const QByteArray &body)
{
    try {
        return AnswerParser(body).answer();
    } catch (const BadJson &e) {
        throw AppException(
            QStringLiteral("resposta não é um objeto JSON (%1)").arg(QString::fromUtf8(e.what)));
    }
}
