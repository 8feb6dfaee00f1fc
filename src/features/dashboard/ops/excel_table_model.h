#pragma once

#include "core/planilha/workbook.h"

#include <QAbstractTableModel>
#include <memory>

// The shown sheet of a workbook as a table: row 0 of the sheet gives the column titles ("Coluna
// N" for an empty one), rows 1 onward are the rows of the model. Only the sheet's last column is
// editable, and not while the model is locked (a lookup runs); an edit is written at once into
// the cell it addresses as a text cell. Changes of the sheet from outside come as one reset.
class ExcelTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The raw cell (for tests and delegates): its kind and value.
    static constexpr int CellKindRole = Qt::UserRole + 1;

    explicit ExcelTableModel(std::shared_ptr<Workbook> workbook, QObject *parent = nullptr);

    void setSheetName(const QString &name);
    [[nodiscard]] const QString &sheetName() const { return _sheetName; }
    [[nodiscard]] const Sheet *sheet() const { return _sheet; }
    void setLocked(bool locked);
    [[nodiscard]] bool isLocked() const { return _locked; }

    // Around changes made to the sheet directly.
    void beginSheetChange() { beginResetModel(); }
    void endSheetChange()
    {
        _sheet = _workbook ? _workbook->sheet(_sheetName) : nullptr;
        endResetModel();
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index,
                                int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    std::shared_ptr<Workbook> _workbook;
    QString _sheetName;
    // The shown sheet, looked up once per change rather than by name on every data() call
    // (a workbook's sheets never move).
    Sheet *_sheet = nullptr;
    bool _locked = false;
};
