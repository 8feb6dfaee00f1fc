// The GraphQL client's reading of an HTTP 200 answer body: the `data` object, or the failure
// built from "errors" (whose text joins the errors' messages of any JSON kind), and then the
// login result read from that `data`.
#include "core/helper/errors.h"
#include "core/services/graphql_service.h"
#include "data/services/auth_service.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::quietLogs();
    try {
        const QJsonObject answer = GraphQLService::readAnswer(200, fuzzsupport::bytes(data, size));
        const AuthResponse login = AuthService::readAnswer(answer);
        (void)login;
    } catch (const GraphQLException &e) {
        (void)e.text();
    } catch (const OrvantoError &e) {
        (void)e.text();
    }
    return 0;
}
