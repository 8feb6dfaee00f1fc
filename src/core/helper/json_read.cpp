#include "core/helper/json_read.h"

#include <cmath>

namespace json {

namespace {
// The expected types, worded to follow "não é" in JsonReadError::text().
const QString kInteger = QStringLiteral("um inteiro");
const QString kNumber = QStringLiteral("um número");
const QString kText = QStringLiteral("um texto");
const QString kBool = QStringLiteral("um booleano");
const QString kObject = QStringLiteral("um objeto");
const QString kList = QStringLiteral("uma lista");

// value() gives Undefined for a missing key and Null for an explicit null; both count as absent.
bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }
} // namespace

bool isInteger(const QJsonValue &v)
{
    if (!v.isDouble()) {
        return false;
    }
    const double d = v.toDouble();
    // The bound is 2^53 - 1, up to which a double holds every whole number exactly. 5.0 passes as
    // an integer; 5.5 fails because trunc gives 5.
    return std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= 9007199254740991.0;
}

int reqInt(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    // The range is checked on the double, before the cast, because casting a value that int cannot
    // hold is undefined. 3000000000 passes isInteger() but is refused here.
    if (!isInteger(v) || std::abs(v.toDouble()) > 2147483647.0) {
        throw JsonReadError(key, kInteger);
    }
    return static_cast<int>(v.toDouble());
}

std::optional<int> optInt(const QJsonObject &o, const QString &key)
{
    if (absent(o.value(key))) {
        return std::nullopt;
    }
    // The member is present from here on, so a text such as "5" throws instead of giving nullopt.
    return reqInt(o, key);
}

qint64 reqInt64(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!isInteger(v)) {
        throw JsonReadError(key, kInteger);
    }
    // The cast is exact, as isInteger() has kept the value within 2^53 - 1.
    return static_cast<qint64>(v.toDouble());
}

double reqNumber(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) {
        throw JsonReadError(key, kNumber);
    }
    return v.toDouble();
}

std::optional<double> optNumber(const QJsonObject &o, const QString &key)
{
    if (absent(o.value(key))) {
        return std::nullopt;
    }
    return reqNumber(o, key);
}

QString reqString(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isString()) {
        throw JsonReadError(key, kText);
    }
    return v.toString();
}

std::optional<QString> optString(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key); // one lookup: large answers read thousands of these
    if (absent(v)) {
        return std::nullopt;
    }
    if (!v.isString()) {
        throw JsonReadError(key, kText);
    }
    return v.toString();
}

bool reqBool(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isBool()) {
        throw JsonReadError(key, kBool);
    }
    return v.toBool();
}

std::optional<bool> optBool(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (absent(v)) {
        return std::nullopt;
    }
    if (!v.isBool()) {
        throw JsonReadError(key, kBool);
    }
    return v.toBool();
}

QJsonObject reqObject(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isObject()) {
        throw JsonReadError(key, kObject);
    }
    return v.toObject();
}

std::optional<QJsonObject> optObject(const QJsonObject &o, const QString &key)
{
    if (absent(o.value(key))) {
        return std::nullopt;
    }
    return reqObject(o, key);
}

QJsonArray reqArray(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isArray()) {
        throw JsonReadError(key, kList);
    }
    return v.toArray();
}

std::optional<QJsonArray> optArray(const QJsonObject &o, const QString &key)
{
    if (absent(o.value(key))) {
        return std::nullopt;
    }
    return reqArray(o, key);
}

// For values without a key of their own. The caller's name for the value goes into the error, so
// readList() reports a bad element under the name of its list.
QJsonObject asObject(const QJsonValue &v, const QString &what)
{
    if (!v.isObject()) {
        throw JsonReadError(what, kObject);
    }
    return v.toObject();
}

} // namespace json
