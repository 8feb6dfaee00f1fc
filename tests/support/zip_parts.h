#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace th {

// A zip file in memory holding the given parts (name, bytes), deflated: hand-made spreadsheet
// files for the reader's refusals.
QByteArray zipParts(const QList<QPair<QString, QByteArray>> &parts);

// An xlsx file whose `sheets` sheets ("P1", "P2"...) all name one worksheet part of `rows` rows.
QByteArray xlsxWithSheetsOnOnePart(int sheets, int rows);

} // namespace th
