/*
 * Builds and writes JSON with members in the order they were inserted, and masks passwords in it.
 * A JValue holds a scalar or a shared pointer to a JObject or JArray, and copies share that
 * container until the non-const object() separates them. Writing recurses between JValue::write()
 * and JObject::toJson(), with string escaping left to Qt. Converting to Qt's own types gives up
 * the order, because QJsonObject sorts its keys.
 */
#include "core/helper/ordered_json.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace {

void writeString(QByteArray &out, const QString &s)
{
    // Let QJsonDocument do the escaping: a one-element array, brackets stripped.
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // For a"b the array text is ["a\"b"]; dropping its first and last byte leaves "a\"b", quotes
    // included.
    out.append(a.constData() + 1, a.size() - 2);
}

void writeDouble(QByteArray &out, double d)
{
    const QByteArray a = QJsonDocument(QJsonArray{d}).toJson(QJsonDocument::Compact);
    out.append(a.constData() + 1, a.size() - 2);
}

} // namespace

JValue::JValue() = default;
JValue::JValue(std::nullptr_t) {}
JValue::JValue(bool b) : _kind(Kind::Bool), _b(b) {}
JValue::JValue(int i) : _kind(Kind::Int), _i(i) {}
JValue::JValue(qint64 i) : _kind(Kind::Int), _i(i) {}
JValue::JValue(double d) : _kind(Kind::Double), _d(d) {}
JValue::JValue(const QString &s) : _kind(Kind::String), _s(s) {}
// Needed for literals: without this overload a const char * would convert to bool rather than to
// QString.
JValue::JValue(const char *s) : _kind(Kind::String), _s(QString::fromUtf8(s)) {}
JValue::JValue(const JObject &o) : _kind(Kind::Object), _o(std::make_shared<JObject>(o)) {}
JValue::JValue(const JArray &a) : _kind(Kind::Array), _a(std::make_shared<JArray>(a)) {}

JValue::JValue(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool: *this = JValue(v.toBool()); break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 9.0e15 become Int and are written as plain digits: 3.0 gives 3,
        // while 2.5 stays a Double. The bound keeps the cast exact and within qint64, and sends
        // infinities to the other branch.
        if (std::trunc(d) == d && std::abs(d) < 9.0e15) {
            *this = JValue(static_cast<qint64>(d));
        } else {
            *this = JValue(d);
        }
        break;
    }
    case QJsonValue::String: *this = JValue(v.toString()); break;
    case QJsonValue::Object: *this = JValue(JObject::fromQJson(v.toObject())); break;
    case QJsonValue::Array: {
        JArray a;
        for (const auto &item : v.toArray()) {
            a.append(JValue(item));
        }
        *this = JValue(a);
        break;
    }
    // Null and Undefined both stay at the initial Kind::Null.
    default: break;
    }
}

bool JValue::isNull() const { return _kind == Kind::Null; }
const JObject *JValue::object() const { return _kind == Kind::Object ? _o.get() : nullptr; }
JObject *JValue::object()
{
    if (_kind != Kind::Object) {
        return nullptr;
    }
    // The caller may write through the pointer, so a container shared with copies is cloned first.
    // Objects nested in the clone stay shared until they are reached through object() themselves.
    if (_o.use_count() > 1) {
        _o = std::make_shared<JObject>(*_o); // copy on write
    }
    return _o.get();
}
const JArray *JValue::array() const { return _kind == Kind::Array ? _a.get() : nullptr; }

QJsonValue JValue::toQJson() const
{
    switch (_kind) {
    case Kind::Null: return QJsonValue(QJsonValue::Null);
    case Kind::Bool: return _b;
    case Kind::Int: return _i;
    case Kind::Double: return _d;
    case Kind::String: return _s;
    case Kind::Object: return _o->toQJson();
    case Kind::Array: return _a->toQJson();
    }
    return {};
}

void JValue::write(QByteArray &out) const
{
    switch (_kind) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += _b ? "true" : "false"; break;
    case Kind::Int: out += QByteArray::number(_i); break;
    case Kind::Double: writeDouble(out, _d); break;
    case Kind::String: writeString(out, _s); break;
    case Kind::Object: out += _o->toJson(); break;
    case Kind::Array: {
        out += '[';
        bool first = true;
        for (const auto &item : _a->items()) {
            if (!first) {
                out += ',';
            }
            first = false;
            item.write(out);
        }
        out += ']';
        break;
    }
    }
}

JObject::JObject(std::initializer_list<std::pair<QString, JValue>> members)
{
    // Goes through insert(), so a repeated key keeps its first place and takes the last value:
    // a=1, b=2, a=3 gives {"a":3,"b":2}.
    for (const auto &[k, v] : members) {
        insert(k, v);
    }
}

JObject &JObject::insert(const QString &key, const JValue &value)
{
    if (auto *existing = find(key)) {
        *existing = value;
    } else {
        _members.emplace_back(key, value);
    }
    return *this;
}

bool JObject::contains(const QString &key) const { return find(key) != nullptr; }

const JValue *JObject::find(const QString &key) const
{
    for (const auto &[k, v] : _members) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// Lets insert() overwrite a value in place. The pointer may go stale once a later insert()
// appends, since the vector can move its members.
JValue *JObject::find(const QString &key)
{
    for (auto &[k, v] : _members) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

QStringList JObject::keys() const
{
    QStringList out;
    for (const auto &m : _members) {
        out << m.first;
    }
    return out;
}

QJsonObject JObject::toQJson() const
{
    QJsonObject o;
    for (const auto &[k, v] : _members) {
        o.insert(k, v.toQJson());
    }
    return o;
}

QByteArray JObject::toJson() const
{
    QByteArray out;
    out += '{';
    bool first = true;
    for (const auto &[k, v] : _members) {
        if (!first) {
            out += ',';
        }
        first = false;
        writeString(out, k);
        out += ':';
        v.write(out);
    }
    out += '}';
    return out;
}

JObject JObject::fromQJson(const QJsonObject &o)
{
    JObject out;
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Appends without a lookup, as a QJsonObject holds a key just once.
        out._members.emplace_back(it.key(), JValue(it.value()));
    }
    return out;
}

QJsonArray JArray::toQJson() const
{
    QJsonArray a;
    for (const auto &item : _items) {
        a.append(item.toQJson());
    }
    return a;
}

QByteArray jsonText(const QJsonValue &v)
{
    QByteArray out;
    // Goes through JValue because a QJsonDocument is built from an array or object, not from a
    // bare scalar.
    JValue(v).write(out);
    return out;
}

// Rebuilds objects and arrays in the same order and leaves v untouched. The key must be exactly
// "password"; its value is masked whatever its type, even an object or null.
JValue maskPasswords(const JValue &v)
{
    if (const auto *o = v.object()) {
        JObject masked;
        for (const auto &[k, member] : o->members()) {
            if (k == QLatin1String("password")) {
                masked.insert(k, JValue(kPasswordMask));
            } else {
                masked.insert(k, maskPasswords(member));
            }
        }
        return masked;
    }
    if (const auto *a = v.array()) {
        JArray masked;
        for (const auto &item : a->items()) {
            masked.append(maskPasswords(item));
        }
        return masked;
    }
    return v;
}

QJsonValue maskPasswords(const QJsonValue &v)
{
    // The explicit JValue selects the other overload; passing v itself would call this function
    // again without end.
    return maskPasswords(JValue(v)).toQJson();
}
