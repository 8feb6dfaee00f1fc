/*
 * Shows the sheets of a workbook in an editable table, fills in data for the selected sheet
 * through a lookup service, then offers export and printing. The members `_isProcessing`,
 * `_isProcessed` and `_busy` hold the state, and _refresh() derives the visible and enabled
 * buttons from them, so a change of state is followed by a call to it. Lookup, export and print
 * are coroutines that may resume after the dialog has been destroyed. They keep a shared `_alive`
 * flag, which the destructor clears, and test it after waiting before they touch a member.
 */
#include "features/dashboard/ops/excel_table_dialog.h"

#include "core/helper/clock.h"
#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/planilha/excel_processamento.h"
#include "core/planilha/xlsx_writer.h"
#include "core/services/excel_op_service.h"
#include "core/state/state_container.h"
#include "core/widgets/dialog_result.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/ops/excel_cell_delegate.h"
#include "features/dashboard/ops/excel_print.h"
#include "features/dashboard/ops/excel_print_preview.h"
#include "features/dashboard/ops/excel_table_model.h"

#include <QCoro/QCoroFuture>
#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QColor kGreen = Colors::success;
const QColor kBlue = Colors::info;

// The default for the escolherDestino hook. Dismissing the dialog gives nullopt, which the export
// takes as a choice not to save.
QCoro::Task<std::optional<QString>> nativeSaveDialog(QWidget *parent, QString suggested)
{
    QFileDialog *dialog = ExcelTableDialog::criarDialogoSalvar(parent, suggested);
    const std::optional<QStringList> files =
        co_await ui::dialogResult(dialog, [](QFileDialog &d) { return d.selectedFiles(); });
    if (!files || files->isEmpty()) {
        co_return std::nullopt;
    }
    co_return files->first();
}

// A sheet's chip: its name as it is ("&" is no shortcut mark here).
QPushButton *chip(const QString &sheetName, QWidget *parent)
{
    auto *b = new QPushButton(QString(sheetName).replace(u'&', QStringLiteral("&&")), parent);
    // Keeps the raw name for comparisons, because the button's text can differ from it: a sheet
    // "A&B" has the text "A&&B".
    b->setProperty("planilha", sheetName);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Theme::font(13, QFont::Medium));
    // With the focus, the 2-pixel border is taken off the padding (6 to 4, 14 to 12), so the chip
    // keeps its size.
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: #616161; background: #EEEEEE; border: none; border-radius: 15px; "
        "padding: 6px 14px; }"
        "QPushButton:checked { color: #0D47A1; background: #BBDEFB; font-weight: bold; }"
        "QPushButton:focus { border: 2px solid #90CAF9; padding: 4px 12px; }"));
    return b;
}

} // namespace

// Builds the dialog without showing it. It belongs to the parent's window; without a parent it has
// no owner and the caller must see to its deletion.
QFileDialog *ExcelTableDialog::criarDialogoSalvar(QWidget *parent, const QString &suggestedName)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setWindowTitle(QStringLiteral("Salvar Excel processado"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("xlsx (*.xlsx)"));
    // Added when the user types a name without an extension.
    dialog->setDefaultSuffix(QStringLiteral("xlsx"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

// Returns the content, owned by the dialog it sits in, or null when the alert was shown instead.
ExcelTableDialog *ExcelTableDialog::open(QWidget *anchor, StateContainer &container,
                                         std::shared_ptr<Workbook> excel, QString fileName,
                                         Hooks hooks)
{
    const QString first = excel && !excel->isEmpty() ? excel->sheetNames().first() : QString();
    const Sheet *sheet = excel ? excel->sheet(first) : nullptr;
    // An empty first sheet among others opens the dialog on it (with its chips, as when the user
    // picks an empty sheet); alone, it gets the small alert.
    if (!sheet || (sheet->rowCount() == 0 && excel->sheetNames().size() < 2)) {
        OLOG(lcApp) << QStringLiteral("Nome da planilha selecionada: ") + first;
        OverlayDialog::Options options;
        options.title = QStringLiteral("Erro");
        options.maxWidth = 360;
        auto *alert = OverlayDialog::open(anchor, options);
        alert->body()->addWidget(
            ui::label(QStringLiteral("Nenhum dado encontrado na planilha."), 15));
        alert->addAction(QStringLiteral("Fechar"));
        return nullptr;
    }
    OverlayDialog::Options options;
    options.maxWidth = 0;
    options.widthFraction = 0.9;
    options.heightFraction = 0.9;
    options.scrollBody = false;
    auto *d = OverlayDialog::open(anchor, options);
    auto *content =
        new ExcelTableDialog(container, std::move(excel), std::move(fileName), std::move(hooks));
    d->body()->addWidget(content, 1);
    return content;
}

// Opens the dialog and completes when it closes, so a caller can wait for the user to be done with
// it.
QCoro::Task<void> ExcelTableDialog::abrir(QWidget *anchor, StateContainer &container,
                                          std::shared_ptr<Workbook> excel, QString fileName,
                                          Hooks hooks)
{
    ExcelTableDialog *content =
        open(anchor, container, std::move(excel), std::move(fileName), std::move(hooks));
    QPointer<OverlayDialog> dialog;
    if (content) {
        // The content sits in the dialog's body host; the dialog is above it.
        QWidget *w = content->parentWidget();
        while (w && !qobject_cast<OverlayDialog *>(w)) {
            w = w->parentWidget();
        }
        dialog = qobject_cast<OverlayDialog *>(w);
    } else {
        // open() has just shown the alert and nothing was awaited since, so the alert is looked up
        // as the top dialog.
        dialog = OverlayDialog::topDialog(anchor);
    }
    if (dialog) {
        co_await dialog->result();
    }
}

// Needs a workbook that is not null; open() has checked this. The widgets are created first, and
// _buildTable() and _refresh() then set them to the current state.
ExcelTableDialog::ExcelTableDialog(StateContainer &container, std::shared_ptr<Workbook> excel,
                                   QString fileName, Hooks hooks, QWidget *parent)
    : QWidget(parent), _container(&container), _excel(std::move(excel)),
      _fileName(std::move(fileName)), _hooks(std::move(hooks)),
      _service(
          std::make_shared<ExcelOpService>(container.network(), container.constants().baseUrl()))
{
    setObjectName(QStringLiteral("ExcelTableDialog"));
    // Has no parent: the destructor deletes it itself, at a chosen moment, to abort a lookup in
    // progress.
    _requestScope = new QObject;
    // Empty hooks get their defaults here, so the later code calls them without a test.
    if (!_hooks.escolherDestino) {
        _hooks.escolherDestino = nativeSaveDialog;
    }
    if (!_hooks.mostrarImpressao) {
        _hooks.mostrarImpressao = [](QWidget *parent,
                                     std::shared_ptr<const ExcelPrintLayout> layout, QString job) {
            ExcelPrintPreview::open(parent, std::move(layout), std::move(job));
        };
    }
    _selectedSheetName = _excel->isEmpty() ? QString() : _excel->sheetNames().first();
    OLOG(lcApp) << QStringLiteral("Nome da planilha selecionada: ") + _selectedSheetName;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Top row: sheet chips and file name on the left; actions and the close button on the right.
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    // With a single sheet there is nothing to choose, and `_chips` stays empty.
    if (_excel->sheetNames().size() > 1) {
        auto *chipsHost = new QWidget(this);
        auto *chips = new FlowLayout(chipsHost, 8, 8);
        chips->setContentsMargins(0, 0, 0, 0);
        auto *label = ui::label(QStringLiteral("Selecione a planilha:"), 14, QFont::DemiBold,
                                QColor(0x61, 0x61, 0x61));
        label->setMinimumHeight(30);
        chips->addWidget(label);
        for (const QString &name : _excel->sheetNames()) {
            QPushButton *c = chip(name, chipsHost);
            c->setChecked(name == _selectedSheetName);
            // The name is captured by copy, since the loop variable is gone by the time of the
            // click. A click on the chip that is already selected unchecks it for a moment;
            // selecionarPlanilha() checks it again.
            connect(c, &QPushButton::clicked, this, [this, name] { selecionarPlanilha(name); });
            chips->addWidget(c);
            _chips.append(c);
        }
        left->addWidget(chipsHost);
    }
    auto *file = ui::label(_fileName, 13, QFont::Normal, QColor(0x75, 0x75, 0x75));
    file->setObjectName(QStringLiteral("ExcelFileName"));
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    left->addWidget(file);
    top->addLayout(left, 1);

    _buscar =
        ui::filledButton(QStringLiteral("Buscar OPs"), kGreen, QStringLiteral("search"), this);
    connect(_buscar, &QPushButton::clicked, this, [this] { _processarExcelComAPI(); });
    // A disabled button that serves as a status display. Its left padding of 40 pixels makes room
    // for the spinner, which takes up the pixels from 14 to 30.
    _processando = ui::filledButton(QStringLiteral("Processando..."), kGreen, {}, this);
    _processando->setEnabled(false);
    _processando->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(76,175,80,0.75); color: white; border: "
                       "none; padding: 10px 20px 10px 40px; border-radius: 8px; }"));
    auto *spinnerRow = new QHBoxLayout(_processando);
    spinnerRow->setContentsMargins(14, 0, 0, 0);
    spinnerRow->addWidget(new Spinner(16, Qt::white, _processando), 0, Qt::AlignVCenter);
    spinnerRow->addStretch(1);
    _exportar = ui::filledButton(QStringLiteral("Exportar Excel"), kGreen,
                                 QStringLiteral("download"), this);
    connect(_exportar, &QPushButton::clicked, this, [this] { _exportarExcel(); });
    _imprimir = ui::filledButton(QStringLiteral("Imprimir"), kBlue, QStringLiteral("print"), this);
    connect(_imprimir, &QPushButton::clicked, this, [this] { _imprimirTabela(); });
    // The four buttons share the row; _refresh() shows the ones that suit the state.
    for (QPushButton *b : {_buscar, _processando, _exportar, _imprimir}) {
        top->addWidget(b, 0, Qt::AlignTop);
    }
    auto *close = ui::iconButton(QStringLiteral("close"), QColor(0x61, 0x61, 0x61),
                                 QStringLiteral("Fechar"), 40, this);
    close->setObjectName(QStringLiteral("ExcelDialogClose"));
    close->setIconSize(QSize(28, 28));
    connect(close, &QPushButton::clicked, this, &ExcelTableDialog::_close);
    top->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(top);

    _progressRow = new QWidget(this);
    auto *progress = new QVBoxLayout(_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    _progressBar = new ColorProgressBar(4, _progressRow);
    _progressBar->setTrackColor(QColor(0xE0, 0xE0, 0xE0));
    _progressText = ui::label(QString(), 13, QFont::Normal, QColor(0x75, 0x75, 0x75), _progressRow);
    progress->addWidget(_progressBar);
    progress->addWidget(_progressText);
    layout->addWidget(_progressRow);

    layout->addWidget(ui::divider(this));

    _content = new QStackedWidget(this);
    // The model works on the same workbook as the dialog, so lookup, export and printing see the
    // edited cells.
    _model = new ExcelTableModel(_excel, this);
    _table = new QTableView(_content);
    _table->setObjectName(QStringLiteral("ExcelTable"));
    _table->setModel(_model);
    _table->setItemDelegate(new ExcelCellDelegate(_table));
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->setFont(Theme::font(10));
    _table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setSelectionBehavior(QAbstractItemView::SelectItems);
    _table->verticalHeader()->setVisible(false);
    // Fixed rows of 26 pixels spare the view from measuring contents, which counts in long sheets.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(26);
    _table->horizontalHeader()->setFont(Theme::font(12, QFont::Bold));
    _table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _table->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    _table->horizontalHeader()->setHighlightSections(false);
    _table->horizontalHeader()->setMinimumSectionSize(40);
    _table->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #E0E0E0; border: 1px solid #E0E0E0; background: white; "
        "  selection-background-color: #E3F2FD; selection-color: #2C3E50; color: #2C3E50; }"
        "QHeaderView::section { background: #E3F2FD; color: #2C3E50; border: none; "
        "  border-right: 1px solid #E0E0E0; border-bottom: 1px solid #E0E0E0; padding: 4px 6px; "
        "font-weight: bold; }"));
    _content->addWidget(_table);

    // The second page of the stack, shown in place of the table when the selected sheet has no
    // rows.
    _emptyAlert = new QWidget(_content);
    auto *alertLayout = new QVBoxLayout(_emptyAlert);
    alertLayout->addStretch(1);
    auto *alertBox = ui::tintedBox(Colors::danger, 0.06, 0.3, 12, _emptyAlert);
    auto *alertInner = new QVBoxLayout(alertBox);
    alertInner->setContentsMargins(24, 20, 24, 16);
    alertInner->addWidget(ui::label(QStringLiteral("Erro"), 18, QFont::DemiBold));
    alertInner->addWidget(ui::label(QStringLiteral("Nenhum dado encontrado na planilha."), 14));
    auto *fechar = ui::textButton(QStringLiteral("Fechar"), Colors::primary, {}, alertBox);
    connect(fechar, &QPushButton::clicked, this, &ExcelTableDialog::_close);
    alertInner->addWidget(fechar, 0, Qt::AlignRight);
    alertLayout->addWidget(alertBox, 0, Qt::AlignHCenter);
    alertLayout->addStretch(1);
    _content->addWidget(_emptyAlert);
    layout->addWidget(_content, 1);

    // Left to the end because both calls use the table, the stack, the buttons and the progress
    // row.
    _buildTable();
    _refresh();
}

// The flag is cleared before the scope is deleted: should the deletion resume a waiting coroutine
// at once, it must already find the dialog gone.
ExcelTableDialog::~ExcelTableDialog()
{
    *_alive = false;
    delete _requestScope; // aborts a running lookup; its coroutine sees the dialog is gone
}

// Looks upwards for the overlay dialog around this widget and closes that. Without one, the widget
// deletes itself through deleteLater(), because the call comes from a click on one of its own
// buttons, which must not be destroyed while its signal is being handled.
void ExcelTableDialog::_close()
{
    QWidget *w = parentWidget();
    while (w && !qobject_cast<OverlayDialog *>(w)) {
        w = w->parentWidget();
    }
    if (auto *d = qobject_cast<OverlayDialog *>(w)) {
        d->done();
    } else {
        deleteLater();
    }
}

// An unknown name changes nothing. The order matters: _buildTable() reads `_selectedSheetName`,
// and _refresh() reads the chips' checked state to place the shadow.
void ExcelTableDialog::selecionarPlanilha(const QString &name)
{
    if (!_excel->contains(name)) {
        return;
    }
    _selectedSheetName = name;
    for (QPushButton *c : std::as_const(_chips)) {
        c->setChecked(c->property("planilha").toString() == name);
    }
    _buildTable();
    _refresh();
}

void ExcelTableDialog::_buildTable()
{
    // The model is told just about a real change of sheet, because this method also runs after
    // processing has altered the sheet already on show.
    if (_model->sheetName() != _selectedSheetName) {
        _model->setSheetName(_selectedSheetName);
    }
    const Sheet *sheet = _excel->sheet(_selectedSheetName);
    // A sheet with a title row and no body counts as having data and shows the table.
    _content->setCurrentWidget(sheet && sheet->rowCount() > 0 ? static_cast<QWidget *>(_table)
                                                              : _emptyAlert);
    _buildColumns();
}

// Takes the widths from the sheet's own columns, keyed by column index. Runs after the model has
// its sheet, since the number of columns comes from the model.
void ExcelTableDialog::_buildColumns()
{
    const Sheet *sheet = _excel->sheet(_selectedSheetName);
    if (!sheet) {
        return;
    }
    QHeaderView *header = _table->horizontalHeader();
    header->setDefaultSectionSize(110);
    const auto &widths = sheet->columnWidths();
    const int cols = _model->columnCount();
    for (int c = 0; c < cols; ++c) {
        const auto it = widths.find(c);
        // Spreadsheet widths are in characters of the default font (about 7 pixels each).
        const int px =
            it == widths.end() ? 110 : std::clamp(static_cast<int>(it->second * 7 + 10), 40, 600);
        // Resizing to the same width would cost a needless layout of the header.
        if (header->sectionSize(c) != px) {
            header->resizeSection(c, px);
        }
    }
}

// Maps the state to the widgets: before processing the search button shows, during it the status
// button and the progress row, after it export and print. Can be called at any time and as often
// as needed, since it sets the widgets from the state and keeps no count of its own.
void ExcelTableDialog::_refresh()
{
    _buscar->setVisible(!_isProcessing && !_isProcessed);
    _processando->setVisible(_isProcessing);
    _exportar->setVisible(!_isProcessing && _isProcessed);
    _imprimir->setVisible(!_isProcessing && _isProcessed);
    _exportar->setEnabled(!_busy);
    _imprimir->setEnabled(!_busy);
    _progressRow->setVisible(_isProcessing);
    _progressBar->setValue(_progress, kGreen);
    // Rounded to the nearest whole number: 0.426 shows as 43%.
    _progressText->setText(
        QStringLiteral("Processando: %1%").arg(static_cast<int>(std::lround(_progress * 100))));
    for (QPushButton *c : std::as_const(_chips)) {
        // The selected chip gets a shadow once; the test for an existing one keeps repeated calls,
        // as on progress steps, from creating it anew.
        if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(c->graphicsEffect());
            c->isChecked() && !shadow) {
            auto *s = new QGraphicsDropShadowEffect(c);
            s->setBlurRadius(6);
            s->setOffset(0, 1);
            s->setColor(QColor(0, 0, 0, 60));
            c->setGraphicsEffect(s);
        } else if (!c->isChecked() && shadow) {
            // Passing null makes the widget delete the effect it holds.
            c->setGraphicsEffect(nullptr);
        }
    }
    Q_EMIT stateChanged();
}

void ExcelTableDialog::_setProgress(double p)
{
    _progress = p;
    _refresh();
}

// Runs the lookup on the sheet selected at the start. The members needed after a wait are copied
// into locals first, because `this` may be gone when the coroutine resumes; the copied shared
// pointers keep the workbook and the service alive until it ends.
QCoro::Task<void> ExcelTableDialog::_processarExcelComAPI()
{
    if (_isProcessing) {
        co_return;
    }
    std::shared_ptr<bool> alive = _alive;
    const QString sheetName = _selectedSheetName;
    std::shared_ptr<Workbook> workbook = _excel;
    std::shared_ptr<ExcelOpService> service = _service;
    ExcelTableModel *model = _model;

    _isProcessing = true;
    _progress = 0.0;
    _isProcessed = false;
    // The lock lasts until the end of the method, so it spans the whole time in which the
    // processing may change the sheet.
    _model->setLocked(true);
    // An editor open in the current cell loses the keyboard focus, so further typing does not go
    // to it.
    if (QWidget *editor = _table->indexWidget(_table->currentIndex())) {
        editor->clearFocus();
    }
    _refresh();

    planilha::Ganchos ganchos;
    // The three hooks are called from the processing, which may still run after the dialog is
    // destroyed; they test `alive` before using `this` or the model.
    ganchos.progress = [this, alive](double p) {
        if (*alive) {
            _setProgress(p);
        }
    };
    ganchos.antesDeMudar = [alive, model] {
        if (*alive) {
            model->beginSheetChange();
        }
    };
    // The model closes the change that antesDeMudar opened before the table is rebuilt, because
    // the rebuild reads the number of columns from it.
    ganchos.depoisDeMudar = [this, alive, model] {
        if (*alive) {
            model->endSheetChange();
            _buildTable();
        }
    };
    // The lookup is tied to this object; the guarded pointer turns null when the destructor
    // deletes it.
    QPointer<QObject> scope(_requestScope);
    std::optional<QString> warning;
    try {
        // Named locals rather than temporaries inside the co_await expression (GCC 12 may
        // destroy such temporaries twice).
        planilha::Busca busca = [service, scope](ExcelOpBatchRequest request) {
            return service->buscarOpsEmLote(std::move(request), scope);
        };
        QCoro::Task<void> processing =
            planilha::processar(workbook, sheetName, std::move(busca), std::move(ganchos));
        co_await processing;
    } catch (const RequestCancelledError &) {
        if (!*alive) {
            co_return; // the dialog was closed while the lookup waited: nothing more to do
        }
        // Cancelled while the dialog is still open: reported like other failures, as a warning.
        warning = RequestCancelledError().text();
    } catch (const std::exception &e) {
        warning = errorText(e);
    }
    // Covers the normal end and the general failure, both of which can come after the dialog has
    // closed.
    if (!*alive) {
        co_return;
    }
    // Set after a warning too, so what has been filled in so far can still be exported or printed.
    // The search button stays hidden from here on.
    _isProcessed = true;
    if (warning) {
        Notices::warning(this, QStringLiteral("Excel processado com avisos: ") + *warning, 5000);
    } else {
        _progress = 1.0;
        Notices::success(this, QStringLiteral("Excel processado com sucesso!"), 4000);
    }
    // The state is set back and the table unlocked before one _refresh() shows the result.
    _isProcessing = false;
    _progress = 0.0;
    _model->setLocked(false);
    _refresh();
}

// `_busy` is shared with printing, so an export and the building of a print layout do not overlap,
// and both buttons are disabled meanwhile. Encoding and writing run on worker threads; choosing
// the file and the notices stay on the thread of the window.
QCoro::Task<void> ExcelTableDialog::_exportarExcel()
{
    if (_busy) {
        co_return;
    }
    std::shared_ptr<bool> alive = _alive;
    _busy = true;
    _refresh();
    try {
        // Changes the live sheet, not just the exported copy, so it has to come before the clone.
        if (Sheet *sheet = _excel->sheet(_selectedSheetName)) {
            planilha::limparCelulasNulas(*sheet);
        }
        // The worker encodes a copy of its own, since the user can go on editing the workbook in
        // the meantime.
        auto snapshot = std::make_shared<Workbook>(_excel->clone());
        QFuture<QByteArray> encoding =
            QtConcurrent::run([snapshot] { return xlsx::write(*snapshot); });
        co_await encoding;
        // result() rethrows an exception from the worker, which then reaches the handler below.
        const QByteArray bytes = encoding.result();
        if (!*alive) {
            co_return;
        }
        const QString suggested = planilha::nomeSugerido(_fileName, _container->clock().now());
        const std::optional<QString> path = co_await _hooks.escolherDestino(this, suggested);
        if (!*alive) {
            co_return;
        }
        // No path means that the user gave up: nothing is written, no notice is shown, and the
        // buttons are enabled again.
        if (path && !path->isEmpty()) {
            // The bytes and the path are captured by value, so the write can finish even when the
            // dialog is closed during it.
            QFuture<void> saving =
                QtConcurrent::run([bytes, target = *path] { xlsx::saveAtomically(bytes, target); });
            co_await saving;
            saving.waitForFinished(); // rethrows a failure of the worker
            if (!*alive) {
                co_return;
            }
            Notices::success(this, QStringLiteral("Excel exportado com sucesso!"), 4000);
        }
    } catch (const std::exception &e) {
        if (!*alive) {
            co_return;
        }
        Notices::failure(this, QStringLiteral("Erro ao exportar Excel: ") + errorText(e), 5000);
    }
    // Reached after success, failure and a dismissed save dialog. The early returns above skip it
    // just when the dialog no longer exists.
    _busy = false;
    _refresh();
}

// Builds the print layout of the selected sheet on a worker thread and passes it to the
// mostrarImpressao hook.
QCoro::Task<void> ExcelTableDialog::_imprimirTabela()
{
    if (_busy) {
        co_return;
    }
    std::shared_ptr<bool> alive = _alive;
    const Sheet *sheet = _excel->sheet(_selectedSheetName);
    // Tested before `_busy` is set; returning after that point would leave the buttons disabled.
    if (!sheet) {
        co_return;
    }
    _busy = true;
    _refresh();
    try {
        // Copies this one sheet, which is enough for printing and lets the table be edited while
        // the layout is built.
        auto snapshot = std::make_shared<Sheet>(*sheet);
        QFuture<std::shared_ptr<const ExcelPrintLayout>> building =
            QtConcurrent::run([snapshot, name = _selectedSheetName] {
                return ExcelPrintLayout::build(*snapshot, name);
            });
        co_await building;
        // Rethrows a failure of build(), to be reported by the handler below.
        std::shared_ptr<const ExcelPrintLayout> layout = building.result();
        if (!*alive) {
            co_return;
        }
        // The hook is not awaited: with the default one the preview opens and the buttons become
        // usable again while it is still on show. The layout holds its own texts, so later edits
        // do not alter an open preview.
        _hooks.mostrarImpressao(this, layout, _fileName);
    } catch (const std::exception &e) {
        if (!*alive) {
            co_return;
        }
        Notices::failure(this, QStringLiteral("Erro ao imprimir: ") + errorText(e));
    }
    _busy = false;
    _refresh();
}
