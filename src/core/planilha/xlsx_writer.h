#pragma once

#include "core/planilha/workbook.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Encodes workbooks as xlsx: every sheet in order with its cells by kind (texts, whole and
// decimal numbers, dates with a date format, booleans; error codes as texts) and its column
// widths. Texts are stored once each (shared strings); sheets are deflated at a fast level.
// Failures are AppException ("Erro ao codificar Excel" …). Runs in a worker thread.
namespace xlsx {

[[nodiscard]] QByteArray write(const Workbook &workbook);
// Writes to `path` atomically: the file is written beside it and renamed over it only when
// complete, so a failure never leaves a truncated file where the old one was.
void writeFile(const Workbook &workbook, const QString &path);
// Writes bytes to `path` the same way; AppException with the cause on failure.
void saveAtomically(const QByteArray &bytes, const QString &path);
// The same, with the writing of the bytes into the new file given (answering the bytes written,
// or -1): a test stands in for a disk that fills up half way.
using WriteBytes = std::function<qint64(QIODevice &file, const QByteArray &bytes)>;
void saveAtomically(const QByteArray &bytes, const QString &path, const WriteBytes &write);

} // namespace xlsx
