/*
 * Turns the login answer into records and writes users and groups back to JSON.
 * AuthResponse::fromJson passes the nested user and group objects to the readers of those records,
 * while failure fills the same type without any JSON. Both paths therefore give a value of one
 * shape, and hasPermission searches the groups it holds.
 */
#include "domain/models/auth_records.h"

#include "core/helper/json_read.h"

using namespace json;

SegUser SegUser::fromJson(const QJsonObject &json)
{
    SegUser u;
    u.login = reqString(json, QStringLiteral("login"));
    u.name = optString(json, QStringLiteral("name"));
    u.email = optString(json, QStringLiteral("email"));
    u.active = optString(json, QStringLiteral("active"));
    return u;
}

JObject SegUser::toJson() const
{
    return JObject{{QStringLiteral("login"), login},
                   {QStringLiteral("name"), name},
                   {QStringLiteral("email"), email},
                   {QStringLiteral("active"), active}};
}

SegGroup SegGroup::fromJson(const QJsonObject &json)
{
    SegGroup g;
    g.groupId = reqInt(json, QStringLiteral("groupId"));
    g.description = optString(json, QStringLiteral("description"));
    return g;
}

JObject SegGroup::toJson() const
{
    return JObject{{QStringLiteral("groupId"), groupId},
                   {QStringLiteral("description"), description}};
}

AuthResponse AuthResponse::fromJson(const QJsonObject &json)
{
    AuthResponse r;
    r.success = reqBool(json, QStringLiteral("success"));
    r.message = optString(json, QStringLiteral("message"));
    if (const auto user = optObject(json, QStringLiteral("user"))) {
        r.user = SegUser::fromJson(*user);
    }
    if (const auto groups = optArray(json, QStringLiteral("groups"))) {
        r.groups = readList<SegGroup>(*groups, QStringLiteral("groups"), SegGroup::fromJson);
    }
    return r;
}

AuthResponse AuthResponse::failure(const QString &message)
{
    AuthResponse r;
    r.success = false;
    r.message = message;
    return r;
}

bool AuthResponse::hasPermission(const QString &permission) const
{
    for (const SegGroup &g : groups) {
        // The description is optional, so its presence is tested before it is dereferenced. A
        // group without one grants nothing, and an empty group list, as in a response made by
        // failure, gives false.
        if (g.description && *g.description == permission) {
            return true;
        }
    }
    return false;
}
