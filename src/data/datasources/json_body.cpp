#include "data/datasources/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

QJsonValue parseJsonBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty()) {
        return QJsonValue::Null;
    }
    // QJsonDocument holds only objects and lists: wrap the body so that a top-level text, number
    // or null reads too.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        const QString reason = error.error != QJsonParseError::NoError
                                   ? error.errorString()
                                   : QStringLiteral("more than one value");
        throw JsonFormatError(reason +
                              QStringLiteral(" (offset %1)").arg(std::max(0, error.offset - 1)));
    }
    return doc.array().at(0);
}
