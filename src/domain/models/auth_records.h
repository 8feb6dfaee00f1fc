#pragma once

#include "core/helper/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// The records of the login answer (`authenticateUser`). `fromJson` throws JsonReadError naming
// the member when a required member is missing, null or of another type.

// A user of the access control. The server sends `active` as text.
struct SegUser {
    QString login;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> active;

    static SegUser fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const; // "login", "name", "email", "active"
};

// An access group; its description names the permission it grants.
struct SegGroup {
    int groupId = 0;
    std::optional<QString> description;

    static SegGroup fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const; // "groupId", "description"
};

// The outcome of a login: whether the credentials were accepted, the server's explanation, the
// user and the groups he belongs to (empty when absent or null).
struct AuthResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<SegUser> user;
    QList<SegGroup> groups;

    static AuthResponse fromJson(const QJsonObject &json);
    // A refusal built by the client itself (no answer, or an answer it cannot read).
    static AuthResponse failure(const QString &message);

    // True when a group's description equals `permission` exactly (case and blanks count).
    [[nodiscard]] bool hasPermission(const QString &permission) const;
};

Q_DECLARE_METATYPE(AuthResponse)
