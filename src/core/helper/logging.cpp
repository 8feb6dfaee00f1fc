/*
 * Sends Qt's log messages through one handler that masks passwords, then writes to stderr and an
 * optional file. installLogSink() sets the file before it installs the handler, so the first line
 * handled already finds it.
 */
#include "core/helper/logging.h"

#include "core/helper/ordered_json.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "orvanto")
Q_LOGGING_CATEGORY(lcGraphQL, "GraphQL")
Q_LOGGING_CATEGORY(lcWebSocket, "WebSocketService")

namespace logging {

namespace {

QFile *g_file = nullptr;
QMutex g_mutex;

void sink(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Both values go into one arg() call, so a "%1" inside the message stays as text.
    const QString line = QStringLiteral("[%1] %2").arg(
        QString::fromLatin1(context.category ? context.category : "default"), maskSecrets(message));
    const QByteArray bytes = line.toUtf8() + '\n';
    {
        // Keeps lines from different threads whole. The mutex is not recursive, so nothing under
        // it may log.
        QMutexLocker lock(&g_mutex);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
        if (g_file) {
            g_file->write(bytes);
            g_file->flush();
        }
    }
    if (type == QtFatalMsg) {
        std::abort();
    }
}

} // namespace

QString maskSecrets(const QString &line)
{
    // The value is either a quoted string with its escapes or a bare token, so "password":123
    // becomes "password":"********".
    static const QRegularExpression re(
        QStringLiteral(R"re(("password"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re"));
    // Spares lines without the key the regular expression.
    if (!line.contains(QLatin1String("\"password\""))) {
        return line;
    }
    QString out = line;
    out.replace(re, QStringLiteral("\\1\"%1\"").arg(QLatin1String(kPasswordMask)));
    return out;
}

void installLogSink(const QString &filePath)
{
    if (!filePath.isEmpty()) {
        auto *file = new QFile(filePath);
        if (file->open(QIODevice::Append | QIODevice::Text)) {
            g_file = file;
        } else {
            delete file;
        }
    }
    qInstallMessageHandler(sink);
}

} // namespace logging
