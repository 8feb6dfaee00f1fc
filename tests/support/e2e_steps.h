#pragma once

#include <QString>
#include <functional>
#include <optional>

class MyApp;
class ProdutoFormPage;

// Steps of the real screens that several end-to-end tests walk through.
namespace th::e2e {

// From the logging page's badge step to the logging screen: the badge typed key by key and
// Enter, "NOVO APONTAMENTO", the OP searched and chosen, the department chip `codDepto` and the
// first machine. Answers the chosen machine's code, or nullopt (with a QTest failure message
// already recorded) when a step did not come. `shot` is called at each step with its name.
struct LoggingEntry {
    QString cracha;
    QString operadorNome; // as the identification notice names them
    int codOp = 0;
    int codDepto = 0;
};
std::optional<int> enterLogging(MyApp &app, const LoggingEntry &entry,
                                const std::function<void(const QString &)> &shot = {});

} // namespace th::e2e

namespace th::e2e {

// The application's window shown at the size of the run (th::windowSize()), active, on `route`.
// False (with a QTest failure message already recorded) when it did not come.
bool showApp(MyApp &app, const QString &route);

// From the home: "Acesso ao Sistema", the user and password typed and "Entrar", up to product
// registration. False (with a QTest failure message recorded) when a step did not come.
bool logIn(MyApp &app, const QString &usuario, const QString &senha);

// From any page, product registration: `codigo` typed into the product search of the first tab,
// chosen from the list and linked with "Salvar". Answers the page once it shows the BOM tab, or
// nullptr (with a QTest failure message recorded) when a step did not come.
ProdutoFormPage *openProduto(MyApp &app, const QString &codigo);

} // namespace th::e2e
