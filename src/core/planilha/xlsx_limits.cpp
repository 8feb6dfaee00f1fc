/*
 * Holds the checks that turn the size limits into XlsxReadError, for the file as a whole and for
 * the bytes inflated from it.
 */
#include "core/planilha/xlsx_limits.h"

namespace xlsx::detail {

QString mib(qint64 bytes)
{
    constexpr qint64 kMiB = 1024 * 1024;
    // Integer division drops the fraction: 1.5 MB is given as 1.
    return QString::number(bytes / kMiB);
}

void checkFileSize(qint64 bytes, const XlsxLimits &limits)
{
    if (bytes > limits.maxFileBytes) {
        throw XlsxReadError(
            QStringLiteral("o arquivo passa de %1 MB").arg(mib(limits.maxFileBytes)));
    }
}

void InflateBudget::charge(const QString &partName, qint64 &partBytes, qint64 n)
{
    partBytes += n;
    _total += n;
    // Reaching a limit exactly is still accepted; only passing it refuses.
    if (partBytes > _limits.maxPartBytes) {
        throw XlsxReadError(QStringLiteral("a parte \"%1\" passa de %2 MB descompactada")
                                .arg(partName, mib(_limits.maxPartBytes)));
    }
    if (_total > _limits.maxTotalBytes) {
        throw XlsxReadError(QStringLiteral("o conteúdo descompactado passa de %1 MB")
                                .arg(mib(_limits.maxTotalBytes)));
    }
}

} // namespace xlsx::detail
