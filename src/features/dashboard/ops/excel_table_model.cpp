/*
 * Presents one workbook sheet to Qt views by shifting rows down by one and keeping columns as they
 * are. The sheet pointer is resolved when the sheet is chosen, and reads and edits go through it;
 * while it is null the table is empty. The lock flag is tested both when a view asks for flags and
 * when it writes.
 */
#include "features/dashboard/ops/excel_table_model.h"

#include <QFont>

ExcelTableModel::ExcelTableModel(std::shared_ptr<Workbook> workbook, QObject *parent)
    : QAbstractTableModel(parent), _workbook(std::move(workbook))
{
}

void ExcelTableModel::setSheetName(const QString &name)
{
    // The pointer must change inside the reset, so that views drop their old indexes before the
    // dimensions change.
    beginResetModel();
    _sheetName = name;
    _sheet = _workbook ? _workbook->sheet(_sheetName) : nullptr;
    endResetModel();
}

void ExcelTableModel::setLocked(bool locked)
{
    if (_locked == locked) {
        return;
    }
    _locked = locked;
    const int rows = rowCount();
    const int cols = columnCount();
    if (rows > 0 && cols > 0) {
        // Flags have no change signal of their own, so the last column is announced as changed;
        // the empty role list means every role.
        Q_EMIT dataChanged(index(0, cols - 1), index(rows - 1, cols - 1), {});
    }
}

int ExcelTableModel::rowCount(const QModelIndex &parent) const
{
    const Sheet *s = sheet();
    // Four sheet rows give three model rows; the clamp keeps a sheet with no rows at 0 instead of
    // -1.
    return parent.isValid() || !s ? 0 : std::max(0, s->rowCount() - 1);
}

int ExcelTableModel::columnCount(const QModelIndex &parent) const
{
    const Sheet *s = sheet();
    return parent.isValid() || !s ? 0 : s->columnCount();
}

QVariant ExcelTableModel::data(const QModelIndex &index, int role) const
{
    const Sheet *s = sheet();
    if (!s || !index.isValid()) {
        return {};
    }
    const Cell &cell = s->cell(index.column(), index.row() + 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return cell.toText();
    case CellKindRole:
        return static_cast<int>(cell.kind());
    default:
        return {};
    }
}

QVariant ExcelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const Sheet *s = sheet();
    if (!s || orientation != Qt::Horizontal) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString title = s->text(section, 0);
        // Sections count from zero, so a blank title in section 2 reads "Coluna 3".
        return title.isEmpty() ? QStringLiteral("Coluna %1").arg(section + 1) : title;
    }
    return {};
}

Qt::ItemFlags ExcelTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !_locked && index.column() == columnCount() - 1) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool ExcelTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Sheet *s = _sheet;
    // The lock and column are tested again because setData can be called without asking flags
    // first.
    if (!s || role != Qt::EditRole || !index.isValid() || _locked ||
        index.column() != columnCount() - 1) {
        return false;
    }
    s->setCell(index.column(), index.row() + 1, Cell::text(value.toString()));
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}
