#pragma once

#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/helper/number_text.h"
#include "core/helper/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <optional>
#include <tuple>
#include <type_traits>

// Records described by one member table. A record lists its members once, in wire order, each
// with its JSON key, its kind and its rule (required, optional, or a default when absent):
//
//     static const auto &members()
//     {
//         static const auto table = std::make_tuple(
//             rec::required(&Cor::codigo, "codigo"),
//             rec::required(&Cor::descricao, "descricao"),
//             rec::optional(&Cor::hexColor, "hexColor"));
//         return table;
//     }
//
// and reading (rec::read), the ordered writing (rec::write), copying members from another
// record (rec::copyWith) and the record tests are all derived from that table.
namespace rec {

// How a member's JSON value is read and written.
enum class Kind {
    Text,        // a JSON string
    Integer,     // a JSON number without a fraction part, within 32 bits
    Number,      // any JSON number, kept as a floating-point value
    DecimalText, // a JSON number or a JSON string read as a number; unreadable gives absent;
                 // written as the decimal text form ("12.0")
    Boolean,
    Object, // a JSON object kept as it is
    List,   // a JSON list of records
    Record, // a nested record
};

enum class Rule {
    Required, // missing, null or another type fails the whole reading
    Optional, // missing or null is absent; another type fails
    Default,  // missing or null takes the default; another type fails
};

// One row of a member table.
template<typename R, typename T> struct Member {
    using Record = R;
    using Type = T;
    const char *key;
    T R::*field;
    Kind kind;
    Rule rule;
    T fallback{}; // the default (Rule::Default only)

    [[nodiscard]] QString name() const { return QString::fromLatin1(key); }
};

// What a test or a log needs to know of a member, without its type.
struct MemberInfo {
    QString key;
    Kind kind;
    Rule rule;
    QJsonValue fallback; // the default as JSON (Rule::Default only)
};

namespace detail {

template<typename T> struct IsOptional : std::false_type {
};
template<typename T> struct IsOptional<std::optional<T>> : std::true_type {
};
template<typename T> struct IsList : std::false_type {
};
template<typename T> struct IsList<QList<T>> : std::true_type {
};

template<typename T> constexpr Kind kindOf()
{
    if constexpr (std::is_same_v<T, QString>) {
        return Kind::Text;
    } else if constexpr (std::is_same_v<T, int>) {
        return Kind::Integer;
    } else if constexpr (std::is_same_v<T, double>) {
        return Kind::Number;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Kind::Boolean;
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        return Kind::Object;
    } else if constexpr (IsList<T>::value) {
        return Kind::List;
    } else {
        return Kind::Record;
    }
}

[[nodiscard]] QString expectedText(Kind kind);
[[nodiscard]] int readInteger(const QJsonValue &v, const char *key);

// Reads a present (not null) value of type T.
template<typename T> T readValue(const QJsonValue &v, const char *key, Kind kind)
{
    const auto fail = [&] { return JsonReadError(QString::fromLatin1(key), expectedText(kind)); };
    if constexpr (std::is_same_v<T, QString>) {
        if (!v.isString()) {
            throw fail();
        }
        return v.toString();
    } else if constexpr (std::is_same_v<T, int>) {
        return readInteger(v, key);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!v.isDouble()) {
            throw fail();
        }
        return v.toDouble();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.isBool()) {
            throw fail();
        }
        return v.toBool();
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        if (!v.isObject()) {
            throw fail();
        }
        return v.toObject();
    } else if constexpr (IsList<T>::value) {
        using Item = typename T::value_type;
        return json::readList<Item>(v, QString::fromLatin1(key),
                                    [](const QJsonObject &o) { return Item::fromJson(o); });
    } else {
        return T::fromJson(json::asObject(v, QString::fromLatin1(key)));
    }
}

template<typename T> JValue writeValue(const T &v, Kind kind)
{
    if constexpr (IsOptional<T>::value) {
        return v ? writeValue(*v, kind) : JValue();
    } else if constexpr (std::is_same_v<T, double>) {
        return kind == Kind::DecimalText ? JValue(numtext::decimal(v)) : JValue(v);
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        return JValue(QJsonValue(v));
    } else if constexpr (IsList<T>::value) {
        JArray a;
        for (const auto &item : v) {
            a.append(item.toJson());
        }
        return a;
    } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, int> ||
                         std::is_same_v<T, bool>) {
        return JValue(v);
    } else {
        return v.toJson();
    }
}

template<typename R, typename T>
void readMember(R &out, const QJsonObject &o, const Member<R, T> &m)
{
    const QJsonValue v = o.value(QLatin1String(m.key));
    if constexpr (std::is_same_v<T, std::optional<double>>) {
        if (m.kind == Kind::DecimalText) {
            out.*m.field = numtext::lenientDecimal(v);
            return;
        }
    }
    const bool absent = v.isUndefined() || v.isNull();
    if constexpr (IsOptional<T>::value) {
        if (absent) {
            out.*m.field = std::nullopt;
        } else {
            out.*m.field = readValue<typename T::value_type>(v, m.key, m.kind);
        }
    } else {
        if (absent) {
            if (m.rule == Rule::Required) {
                throw JsonReadError(m.name(), expectedText(m.kind));
            }
            out.*m.field = m.fallback;
        } else {
            out.*m.field = readValue<T>(v, m.key, m.kind);
        }
    }
}

template<typename T> QJsonValue fallbackJson(const T &v, Kind kind)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, int> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, double>) {
        return writeValue(v, kind).toQJson();
    } else {
        return QJsonValue();
    }
}

} // namespace detail

// --- table rows ------------------------------------------------------------------------------

// A member that must be present (text, integer, number, boolean or JSON object).
template<typename R, typename T> Member<R, T> required(T R::*field, const char *key)
{
    static_assert(!detail::IsOptional<T>::value, "a required member is not optional");
    return Member<R, T>{key, field, detail::kindOf<T>(), Rule::Required, {}};
}

// A member that may be missing or null (std::optional of a text, integer, number, boolean,
// JSON object, list of records or nested record).
template<typename R, typename T>
Member<R, std::optional<T>> optional(std::optional<T> R::*field, const char *key)
{
    return Member<R, std::optional<T>>{key, field, detail::kindOf<T>(), Rule::Optional, {}};
}

// A member that takes `fallback` when missing or null.
template<typename R, typename T, typename V>
Member<R, T> withDefault(T R::*field, const char *key, V fallback)
{
    static_assert(!detail::IsOptional<T>::value, "a member with a default is not optional");
    return Member<R, T>{key, field, detail::kindOf<T>(), Rule::Default, T(fallback)};
}

// An optional number kept as text or number on the wire (see Kind::DecimalText).
template<typename R>
Member<R, std::optional<double>> decimalText(std::optional<double> R::*field, const char *key)
{
    return Member<R, std::optional<double>>{key, field, Kind::DecimalText, Rule::Optional, {}};
}

// --- what the table gives --------------------------------------------------------------------

// Reads a record from a JSON object; JsonReadError names the first member that does not fit.
template<typename R> R read(const QJsonObject &o)
{
    R out{};
    std::apply([&](const auto &...m) { (detail::readMember(out, o, m), ...); }, R::members());
    return out;
}

// Every member in table order, absent values as null.
template<typename R> JObject write(const R &r)
{
    JObject out;
    std::apply(
        [&](const auto &...m) {
            (out.insert(m.name(), detail::writeValue(r.*m.field, m.kind)), ...);
        },
        R::members());
    return out;
}

// A copy of `base` with the given members taken from `from`: an edit sends the stored record
// with only the form's fields replaced.
template<typename R, typename... Ts> R copyWith(const R &base, const R &from, Ts R::*...fields)
{
    R out = base;
    ((out.*fields = from.*fields), ...);
    return out;
}

// The table without its types, in order.
template<typename R> QList<MemberInfo> describe()
{
    QList<MemberInfo> out;
    std::apply(
        [&](const auto &...m) {
            (out.append(
                 MemberInfo{m.name(), m.kind, m.rule, detail::fallbackJson(m.fallback, m.kind)}),
             ...);
        },
        R::members());
    return out;
}

// Calls fn(member) for every row of the table, in order (tests iterate the typed rows).
template<typename R, typename Fn> void forEachMember(Fn &&fn)
{
    std::apply([&](const auto &...m) { (fn(m), ...); }, R::members());
}

} // namespace rec

// The derived operations of a record type, declared inside its struct.
#define REC_DERIVED_OPERATIONS(Type)                                                               \
    static Type fromJson(const QJsonObject &json)                                                  \
    {                                                                                              \
        return rec::read<Type>(json);                                                              \
    }                                                                                              \
    [[nodiscard]] JObject toJson() const                                                           \
    {                                                                                              \
        return rec::write(*this);                                                                  \
    }                                                                                              \
    template<typename... Ts>                                                                       \
    [[nodiscard]] Type copyWith(const Type &from, Ts Type::*...fields) const                       \
    {                                                                                              \
        return rec::copyWith(*this, from, fields...);                                              \
    }                                                                                              \
    bool operator==(const Type &) const = default;
