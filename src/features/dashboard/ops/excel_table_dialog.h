#pragma once

#include "core/planilha/workbook.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ColorProgressBar;
class ExcelOpService;
class ExcelTableModel;
class FlowLayout;
class QFileDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class StateContainer;
class ExcelPrintLayout;

// The spreadsheet dialog: the sheets of an imported workbook as chips, the shown sheet as a
// table whose last column can be edited, the batch OP lookup ("Buscar OPs") that writes the
// OPs and sub-OPs into the sheet, and then export ("Exportar Excel") and printing ("Imprimir").
// It works on the workbook in memory; the picked file is never written.
class ExcelTableDialog : public QWidget {
    Q_OBJECT
public:
    // Ways out of the application, replaceable in tests.
    struct Hooks {
        // Asks where to save (the native save dialog); std::nullopt when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString suggestedName)>
            escolherDestino;
        // Shows a laid-out print (the preview with the platform print dialog).
        std::function<void(QWidget *parent, std::shared_ptr<const ExcelPrintLayout> layout,
                           QString jobName)>
            mostrarImpressao;
    };

    // Opens the dialog over the window of `anchor` (or, when the workbook's only sheet has no
    // rows, the small "Erro" alert) and waits until it is closed.
    static QCoro::Task<void> abrir(QWidget *anchor, StateContainer &container,
                                   std::shared_ptr<Workbook> excel, QString fileName,
                                   Hooks hooks = {});
    // Opens it without waiting (tests); null when the alert was shown instead.
    static ExcelTableDialog *open(QWidget *anchor, StateContainer &container,
                                  std::shared_ptr<Workbook> excel, QString fileName,
                                  Hooks hooks = {});

    // The save dialog of the export ("Salvar Excel processado", xlsx files, the suggested name),
    // not yet shown.
    static QFileDialog *criarDialogoSalvar(QWidget *parent, const QString &suggestedName);

    ExcelTableDialog(StateContainer &container, std::shared_ptr<Workbook> excel, QString fileName,
                     Hooks hooks, QWidget *parent = nullptr);
    ~ExcelTableDialog() override;

    [[nodiscard]] const QString &selectedSheetName() const { return _selectedSheetName; }
    [[nodiscard]] bool isProcessing() const { return _isProcessing; }
    [[nodiscard]] double progress() const { return _progress; }
    [[nodiscard]] bool isProcessed() const { return _isProcessed; }
    [[nodiscard]] ExcelTableModel *model() const { return _model; }
    [[nodiscard]] QTableView *table() const { return _table; }
    [[nodiscard]] const std::shared_ptr<Workbook> &excel() const { return _excel; }

    void selecionarPlanilha(const QString &name);
    QCoro::Task<void> _processarExcelComAPI();
    QCoro::Task<void> _exportarExcel();
    QCoro::Task<void> _imprimirTabela();

Q_SIGNALS:
    void stateChanged();

private:
    void _buildTable();
    void _buildColumns();
    void _refresh();
    void _setProgress(double p);
    void _close();

    StateContainer *_container;
    std::shared_ptr<Workbook> _excel;
    QString _fileName;
    Hooks _hooks;
    QString _selectedSheetName;
    bool _isProcessing = false;
    double _progress = 0.0;
    bool _isProcessed = false;
    bool _busy = false; // an export or print is being prepared
    std::shared_ptr<ExcelOpService> _service;
    // False from the start of the destructor: work resumed while the dialog goes away (an
    // aborted lookup resumes at once) checks it instead of a QPointer, which still answers the
    // half-destroyed dialog at that point.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    QObject *_requestScope; // owner of the running lookup; deleting it aborts the request

    ExcelTableModel *_model;
    QList<QPushButton *> _chips;
    QPushButton *_buscar;
    QPushButton *_processando;
    QPushButton *_exportar;
    QPushButton *_imprimir;
    QWidget *_progressRow;
    ColorProgressBar *_progressBar;
    QLabel *_progressText;
    QStackedWidget *_content;
    QTableView *_table;
    QWidget *_emptyAlert;
};
