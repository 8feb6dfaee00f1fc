/*
 * Runs the spreadsheet import from the button click to the opened dialog. A click starts a
 * coroutine that asks for a path, and a second one loads and decodes the file in worker threads
 * while the button shows a busy state. Failures are gathered during the worker steps and reported
 * in one place once the busy state is cleared. After a wait, the code checks that this object
 * still exists before it uses members. Notices and the table dialog appear only while the home
 * widget is visible.
 */
#include "features/dashboard/ops/importar_excel.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/planilha/xlsx_reader.h"
#include "core/widgets/dialog_result.h"
#include "core/widgets/notices.h"
#include "core/widgets/ui_kit.h"

#include <QCoro/QCoroFuture>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QCoro::Task<std::optional<QString>> nativeOpenDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Planilhas (*.xlsx *.xls)"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setWindowModality(Qt::WindowModal);
    const std::optional<QStringList> files =
        co_await ui::dialogResult(dialog, [](QFileDialog &d) { return d.selectedFiles(); });
    // A dismissed dialog and an empty selection both come back as nullopt, so callers have one
    // case to handle.
    if (!files || files->isEmpty()) {
        co_return std::nullopt;
    }
    co_return files->first();
}

} // namespace

ImportarExcel::ImportarExcel(StateContainer &container, QWidget *home, QPushButton *button,
                             QObject *parent)
    : QObject(parent), _container(&container), _home(home), _button(button),
      _escolherArquivo(nativeOpenDialog)
{
    // The label is kept because the busy state overwrites it and must put it back afterwards.
    _buttonText = button->text();
    // The busy sign: a small spinner at the button's left while a file is read.
    _spinner = new Spinner(14, QColor(0x2C, 0x3E, 0x50), button);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(6, 0, 0, 0);
    row->addWidget(_spinner, 0, Qt::AlignVCenter);
    row->addStretch(1);
    _spinner->hide();
    connect(button, &QPushButton::clicked, this, [this] { _selecionarELerArquivoExcel(); });
}

void ImportarExcel::_setReading(bool reading)
{
    _reading = reading;
    if (_button) {
        _button->setEnabled(!reading);
        // The leading spaces leave room for the spinner, which is laid over the button's left
        // edge.
        _button->setText(reading ? QStringLiteral("    Lendo planilha...") : _buttonText);
        _spinner->setVisible(reading);
    }
    Q_EMIT readingChanged(reading);
}

QCoro::Task<void> ImportarExcel::_selecionarELerArquivoExcel()
{
    // Stops a second import from starting while a file is being read, even if the call does not
    // come from the button.
    if (_reading) {
        co_return;
    }
    QPointer<ImportarExcel> self(this);
    std::optional<QString> path;
    try {
        path = co_await _escolherArquivo(_home);
    } catch (const std::exception &e) {
        if (!self) {
            co_return;
        }
        const QString text = QStringLiteral("Erro ao selecionar arquivo: ") + errorText(e);
        OLOG(lcApp) << text;
        if (_home && _home->isVisible()) {
            Notices::failure(_home, text, 3000);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    if (!path || path->isEmpty()) {
        OLOG(lcApp) << QStringLiteral("Nenhum arquivo selecionado");
        co_return;
    }
    co_await _lerArquivoExcel(*path, QFileInfo(*path).fileName());
}

// The strings are taken by value, so they live in the coroutine frame through its waits;
// references could dangle once the caller moves on.
QCoro::Task<void> ImportarExcel::_lerArquivoExcel(QString path, QString fileName)
{
    QPointer<ImportarExcel> self(this);
    _setReading(true);
    std::shared_ptr<Workbook> workbook;
    QString failure;
    QString failurePrefix;
    // Loading the bytes and decoding them both happen in a worker thread.
    QFuture<QByteArray> loading = QtConcurrent::run([path] { return xlsx::loadFile(path); });
    QByteArray bytes;
    try {
        co_await loading;
        bytes = loading.result();
    } catch (const XlsxReadError &e) {
        failurePrefix = QStringLiteral("Erro ao ler arquivo: "); // over the size limit
        failure = errorText(e);
    } catch (const std::exception &e) {
        failurePrefix = QStringLiteral("Erro ao selecionar arquivo: ");
        failure = errorText(e);
    }
    // Decoding runs only when loading left no error text. The bytes are moved into the worker's
    // lambda and must not be used here afterwards.
    if (failure.isEmpty()) {
        QFuture<std::shared_ptr<Workbook>> decoding = QtConcurrent::run(
            [data = std::move(bytes)] { return std::make_shared<Workbook>(xlsx::read(data)); });
        try {
            co_await decoding;
            workbook = decoding.result();
        } catch (const std::exception &e) {
            failurePrefix = QStringLiteral("Erro ao ler arquivo: ");
            failure = errorText(e);
        }
    }
    // One check covers both worker steps, since nothing between them touches a member.
    if (!self) {
        co_return;
    }
    // The busy state ends before any outcome is handled, so each exit below leaves the button
    // usable, and it does not last as long as the dialog.
    _setReading(false);
    const bool shown = _home && _home->isVisible();
    if (!failure.isEmpty()) {
        // The prefix decides what is logged: selection errors go to the log and the notice,
        // reading errors to the notice only.
        if (failurePrefix.startsWith(QStringLiteral("Erro ao selecionar"))) {
            OLOG(lcApp) << failurePrefix + failure;
        }
        if (shown) {
            Notices::failure(_home, failurePrefix + failure, 3000);
        }
        co_return;
    }
    if (workbook->isEmpty()) {
        if (shown) {
            Notices::warning(_home, QStringLiteral("Nenhuma planilha encontrada no arquivo."),
                             4000);
        }
        co_return;
    }
    // If the home was hidden during the read, the workbook is dropped and no dialog opens over
    // another page.
    if (!shown) {
        co_return;
    }
    // This wait lasts until the dialog closes. No member is used after it; code added below would
    // need to test the guard again.
    co_await ExcelTableDialog::abrir(_home, *_container, std::move(workbook), fileName,
                                     _dialogHooks);
}
