#pragma once

#include "features/dashboard/ops/excel_table_dialog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QPushButton;
class QWidget;
class Spinner;
class StateContainer;

// "Importar Excel" of the office home: picks a spreadsheet file, reads it in a worker thread
// (the button is disabled and a busy sign shows meanwhile, so the window never freezes), and
// opens the table dialog when the home is still shown.
class ImportarExcel : public QObject {
    Q_OBJECT
public:
    // Asks for the file to read (the native open dialog); std::nullopt when cancelled.
    using EscolherArquivo = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;

    ImportarExcel(StateContainer &container, QWidget *home, QPushButton *button,
                  QObject *parent = nullptr);

    void setEscolherArquivo(EscolherArquivo fn) { _escolherArquivo = std::move(fn); }
    void setDialogHooks(ExcelTableDialog::Hooks hooks) { _dialogHooks = std::move(hooks); }
    [[nodiscard]] bool isReading() const { return _reading; }

    QCoro::Task<void> _selecionarELerArquivoExcel();
    QCoro::Task<void> _lerArquivoExcel(QString path, QString fileName);

Q_SIGNALS:
    void readingChanged(bool reading);

private:
    void _setReading(bool reading);

    StateContainer *_container;
    QPointer<QWidget> _home;
    QPointer<QPushButton> _button;
    Spinner *_spinner;
    QString _buttonText;
    bool _reading = false;
    EscolherArquivo _escolherArquivo;
    ExcelTableDialog::Hooks _dialogHooks;
};
