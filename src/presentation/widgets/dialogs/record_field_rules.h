#pragma once

#include <QString>
#include <optional>

// The rules the product form's record editors share for their text fields, on top of the number
// input rules of core/helper/number_text.h.
namespace formfield {

// The error under a number field holding something that is not a number.
inline const QString kNumeroInvalido = QStringLiteral("Digite um número válido");

// Errors of an optional number field: none when empty or a number of the kind (a decimal takes
// the point as separator), "Digite um número válido" otherwise.
[[nodiscard]] std::optional<QString> wholeError(const QString &typed);
[[nodiscard]] std::optional<QString> decimalError(const QString &typed);

// A free-text field as sent: null when empty, anything else as typed (blanks included).
[[nodiscard]] std::optional<QString> textOrNull(const QString &typed);

// A stored number as the field shows it: empty when absent, decimals in their text form.
[[nodiscard]] QString wholeText(const std::optional<int> &value);
[[nodiscard]] QString decimalText(const std::optional<double> &value);

} // namespace formfield
