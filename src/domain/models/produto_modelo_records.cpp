/*
 * Formats an optional decimal as display text.
 */
#include "domain/models/produto_modelo_records.h"

namespace produtomodelo {

QString decimalOuNA(const std::optional<double> &value)
{
    // Tests presence, not value, so a stored 0.0 never becomes "N/A".
    return value ? numtext::decimal(*value) : QStringLiteral("N/A");
}

} // namespace produtomodelo
