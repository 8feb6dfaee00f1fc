/*
 * Converts between the text of form fields and optional values: errors for typed numbers, null for
 * an empty text, and stored numbers back to text.
 */
#include "presentation/widgets/dialogs/record_field_rules.h"

#include "core/helper/number_text.h"

namespace formfield {

std::optional<QString> wholeError(const QString &typed)
{
    return numtext::parseWhole(typed).valid() ? std::nullopt
                                              : std::optional<QString>(kNumeroInvalido);
}

std::optional<QString> decimalError(const QString &typed)
{
    return numtext::parseDecimal(typed).valid() ? std::nullopt
                                                : std::optional<QString>(kNumeroInvalido);
}

std::optional<QString> textOrNull(const QString &typed)
{
    // Only a text of length zero becomes null: "" gives null, while " " is sent as " ".
    return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
}

QString wholeText(const std::optional<int> &value)
{
    // Tests presence, not the number itself, so a stored 0 shows as "0" and not as an empty field.
    return value ? QString::number(*value) : QString();
}

QString decimalText(const std::optional<double> &value)
{
    return value ? numtext::decimal(*value) : QString();
}

} // namespace formfield
