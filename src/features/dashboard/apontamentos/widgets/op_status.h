#pragma once

#include <QColor>
#include <QString>

struct OrdemProducao;

// The display of an OP status code ("A" Aberta, "P" Produzindo, "F" Finalizada; any other code
// is shown as it comes).
namespace OpStatus {

// "Aberta", "Produzindo", "Finalizada", or the code itself.
[[nodiscard]] QString texto(const QString &code);
// Badge colours: #2980B9, #F39C12, #27AE60, others #62757E (status badge, OP child card).
[[nodiscard]] QColor cor(const QString &code);
// Avatar colours of the OP list: blue, orange, green, grey.
[[nodiscard]] QColor corAvatar(const QString &code);
// Circle colours of the compact child-OP row: #2196F3, #FF9800, #4CAF50, #9E9E9E.
[[nodiscard]] QColor corCirculo(const QString &code);
// What a screen reader says for a row that chooses the OP: "OP 26001 – " + its description, or
// "OP 26001" without one.
[[nodiscard]] QString nomeAcessivel(const OrdemProducao &op);

} // namespace OpStatus
