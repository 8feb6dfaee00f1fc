/*
 * Logs a user in by sending one GraphQL query and turning the reply into an AuthResponse. The
 * credentials travel as query variables, the reply's data object goes through readAnswer, and
 * exceptions raised on the way become failure responses with a readable message.
 */
#include "data/services/auth_service.h"

#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/helper/logging.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"

namespace {

const QString kAuthenticateUser =
    QStringLiteral("query AuthenticateUser($username: String!, $password: String!) {\n"
                   "  authenticateUser(username: $username, password: $password) {\n"
                   "    success\n"
                   "    message\n"
                   "    user {\n"
                   "      login\n"
                   "      name\n"
                   "      email\n"
                   "      active\n"
                   "    }\n"
                   "    groups {\n"
                   "      groupId\n"
                   "      description\n"
                   "    }\n"
                   "  }\n"
                   "}");

} // namespace

// Only a pointer to the container's client is kept, so the container must outlive this service.
AuthService::AuthService(StateContainer &container) : _graphQL(&container.graphQL()) {}

AuthResponse AuthService::readAnswer(const QJsonObject &data)
{
    // Tests presence only: a key present with a null value still goes on to asObject.
    if (!data.contains(QStringLiteral("authenticateUser"))) {
        return AuthResponse::failure(QStringLiteral("Resposta inválida do servidor"));
    }
    return AuthResponse::fromJson(json::asObject(data.value(QStringLiteral("authenticateUser")),
                                                 QStringLiteral("authenticateUser")));
}

QCoro::Task<AuthResponse> AuthService::authenticate(QString username, QString password)
{
    // The password is never written here; the GraphQL client masks it in its own trace.
    OLOG(lcApp) << QStringLiteral("🔐 Iniciando autenticação para usuário: ") + username;
    // These keys must match the $username and $password declared in the query.
    JObject variables;
    variables.insert(QStringLiteral("username"), username);
    variables.insert(QStringLiteral("password"), password);
    // Declared outside the try so the text outlives the caught exception.
    QString failure;
    try {
        // readAnswer runs inside the try, so a malformed result is reported like a transport
        // failure.
        co_return readAnswer(co_await _graphQL->query(kAuthenticateUser, std::move(variables)));
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    OLOG(lcApp) << QStringLiteral("🔴 Erro na autenticação: ") + failure;
    co_return AuthResponse::failure(QStringLiteral("Erro ao autenticar: ") + failure);
}
