#pragma once

#include <QString>
#include <functional>
#include <optional>

class MyApp;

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

class ProdutoFormPage;
namespace th::e2e {

// From the home to product registration with `codigo` chosen on the first tab and "Salvar e
// Avançar" pressed (no subproduct type): answers the page once it shows the BOM tab, or null
// (with a QTest failure message recorded).
ProdutoFormPage *openProduct(MyApp &app, const QString &codigo);

} // namespace th::e2e
