#pragma once

#include "domain/models/auth_records.h"

#include <QCoro/QCoroTask>

class GraphQLService;
class StateContainer;

// Checks a user name and password against the backend with one GraphQL query. One instance per
// root state container (container.get<AuthService>()); keeps no login state. Never raises:
// every outcome, transport failures included, comes back as an AuthResponse.
class AuthService {
public:
    explicit AuthService(StateContainer &container);
    explicit AuthService(GraphQLService &graphQL) : _graphQL(&graphQL) {}

    QCoro::Task<AuthResponse> authenticate(QString username, QString password);

    // The login result in the `data` object of the answer; a failure response when the result
    // is missing, JsonReadError when it is malformed.
    [[nodiscard]] static AuthResponse readAnswer(const QJsonObject &data);

private:
    GraphQLService *_graphQL;
};
