/*
 * Loads test data from files below the test data folder. fixture() parses what fixtureBytes()
 * reads, so a file that can't be opened throws from there before any parsing starts.
 */
#include "support/fixtures.h"
#include "test_paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace th {

QByteArray fixtureBytes(const QString &relativePath)
{
    QFile f(QStringLiteral(ORVANTO_TEST_DATA_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("fixture not found: " + relativePath.toStdString());
    }
    return f.readAll();
}

QJsonValue fixture(const QString &relativePath)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(fixtureBytes(relativePath), &error);
    // The message joins the path and the parser's reason.
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error("fixture is not JSON: " + relativePath.toStdString() + ": " +
                                 error.errorString().toStdString());
    }
    if (doc.isArray()) {
        return doc.array();
    }
    // A parsed document is an array or an object, so whatever is not an array is returned as an
    // object.
    return doc.object();
}

} // namespace th
