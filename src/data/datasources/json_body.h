#pragma once

#include "core/helper/errors.h"

#include <QByteArray>
#include <QJsonValue>

// An answer body that is not JSON: reads as the JSON reader's own description of the fault.
class JsonFormatError : public OrvantoError {
public:
    explicit JsonFormatError(QString reason) : _reason(std::move(reason)) {}
    [[nodiscard]] QString text() const override
    {
        return QStringLiteral("FormatException: ") + _reason;
    }

private:
    QString _reason;
};

// Reads a whole answer body as one JSON value of any kind (object, list, text, number, true,
// false or null). An empty body is null. Throws JsonFormatError for anything else.
[[nodiscard]] QJsonValue parseJsonBody(const QByteArray &body);
