#pragma once

#include "core/helper/errors.h"

#include <QString>

// A spreadsheet file that cannot be read; text() is the reason in Portuguese, shown after
// "Erro ao ler arquivo: ".
class XlsxReadError : public OrvantoError {
public:
    explicit XlsxReadError(QString reason) : _reason(std::move(reason)) {}
    [[nodiscard]] QString text() const override { return _reason; }

private:
    QString _reason;
};

// What the reader accepts at most. Bytes are counted while inflating, never taken from the zip
// headers; the cell limit applies to the sheets' extents (rows × columns) added up over the whole
// workbook, which is what showing, filling and saving them will touch. Two sheets naming one
// part of the file are refused before any is read.
struct XlsxLimits {
    qint64 maxFileBytes = 256LL * 1024 * 1024;
    qint64 maxPartBytes = 1024LL * 1024 * 1024;  // one inflated part (a sheet, the shared strings)
    qint64 maxTotalBytes = 2048LL * 1024 * 1024; // all inflated parts together
    qint64 maxCells = 20'000'000;
    int maxSheets = 1024;
};

namespace xlsx::detail {

// A size in whole MB, as the refusals give it.
[[nodiscard]] QString mib(qint64 bytes);

// Refuses a file larger than the limit, before it is loaded or opened.
void checkFileSize(qint64 bytes, const XlsxLimits &limits);

// The inflated bytes of one workbook, counted as each part is inflated: a part passing its own
// limit, or all parts together passing theirs, stop the reading with XlsxReadError.
class InflateBudget {
public:
    explicit InflateBudget(const XlsxLimits &limits) : _limits(limits) {}
    [[nodiscard]] const XlsxLimits &limits() const { return _limits; }
    // Counts `n` more bytes of the part `partName`, of which `partBytes` (updated) came before.
    void charge(const QString &partName, qint64 &partBytes, qint64 n);

private:
    const XlsxLimits &_limits;
    qint64 _total = 0;
};

} // namespace xlsx::detail
