#pragma once

#include "core/planilha/workbook.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: quiet diagnostics (the readers log every answer they read, which
// would cost more than the reading) and the input as a QByteArray that does not copy.
namespace fuzzsupport {

inline void quietLogs()
{
    static const bool done = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n"
                                                        "*.warning=false"));
        // What still gets through (critical messages) is dropped too: writing it for every
        // input would cost more than the reading. A fatal message still aborts.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)done;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                   static_cast<qsizetype>(size));
}

// Reads back what a reader produced the way the import screen does: every sheet's width and the
// text form of its cells (dates and decimals go through their conversions). Stops after a
// bounded number of cells so that a large sparse sheet costs no more than its reading.
inline void touchCells(const Workbook &book)
{
    qsizetype budget = 200'000;
    for (const QString &name : book.sheetNames()) {
        const Sheet *sheet = book.sheet(name);
        (void)sheet->columnCount();
        for (const Row &row : sheet->rows()) {
            for (const Cell &cell : row) {
                if (--budget < 0) {
                    return;
                }
                if (!cell.isEmpty()) {
                    (void)cell.toText();
                }
            }
        }
    }
}

} // namespace fuzzsupport
