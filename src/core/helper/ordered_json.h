#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class JObject;
class JArray;

// A JSON value whose objects keep their members in insertion order. Requests, WebSocket
// messages and stored records are written member by member in a fixed order; QJsonObject would
// sort them alphabetically.
class JValue {
public:
    JValue();                        // null
    JValue(std::nullptr_t);          // null
    JValue(bool b);
    JValue(int i);
    JValue(qint64 i);
    JValue(double d);
    JValue(const QString &s);
    JValue(const char *s);
    JValue(const JObject &o);
    JValue(const JArray &a);
    JValue(const QJsonValue &v);     // taken over as is (objects lose nothing but their order)
    template<typename T>
    JValue(const std::optional<T> &v) : JValue() { if (v) { *this = JValue(*v); } }

    [[nodiscard]] bool isNull() const;
    [[nodiscard]] const JObject *object() const;
    [[nodiscard]] JObject *object();
    [[nodiscard]] const JArray *array() const;

    [[nodiscard]] QJsonValue toQJson() const;
    void write(QByteArray &out) const;

private:
    enum class Kind { Null, Bool, Int, Double, String, Object, Array };
    Kind _kind = Kind::Null;
    bool _b = false;
    qint64 _i = 0;
    double _d = 0;
    QString _s;
    std::shared_ptr<JObject> _o;
    std::shared_ptr<JArray> _a;
};

class JObject {
public:
    JObject() = default;
    JObject(std::initializer_list<std::pair<QString, JValue>> members);

    // Sets a member: replaces it in place when it exists, appends it otherwise.
    JObject &insert(const QString &key, const JValue &value);
    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] const JValue *find(const QString &key) const;
    [[nodiscard]] JValue *find(const QString &key);
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] bool isEmpty() const { return _members.empty(); }
    [[nodiscard]] const std::vector<std::pair<QString, JValue>> &members() const { return _members; }

    [[nodiscard]] QJsonObject toQJson() const;
    // Compact JSON text, members in insertion order.
    [[nodiscard]] QByteArray toJson() const;
    static JObject fromQJson(const QJsonObject &o);

private:
    std::vector<std::pair<QString, JValue>> _members;
};

class JArray {
public:
    JArray() = default;
    JArray(std::initializer_list<JValue> items) : _items(items) {}
    void append(const JValue &v) { _items.push_back(v); }
    [[nodiscard]] const std::vector<JValue> &items() const { return _items; }
    [[nodiscard]] QJsonArray toQJson() const;

private:
    std::vector<JValue> _items;
};

// Compact JSON text of any Qt JSON value (null, scalars, arrays and objects).
[[nodiscard]] QByteArray jsonText(const QJsonValue &v);

// A copy with the value of every member named "password", at any depth, replaced by a mask.
[[nodiscard]] JValue maskPasswords(const JValue &v);
[[nodiscard]] QJsonValue maskPasswords(const QJsonValue &v);
inline constexpr auto kPasswordMask = "********";
