/*
 * Shows the technical sheet form and mirrors its inputs into a FichaFormEditor, which builds and
 * sends the record. The date can be typed or picked: a click on the field or on the button beside
 * it runs _pickDate(), whose answer is written into the field and reaches the editor like typed
 * text. The editor's `changed` signal drives _refresh(), which shows or clears the busy state. The
 * revision number's error appears only from the first save attempt on.
 */
#include "presentation/widgets/dialogs/ficha_tecnica_crud_dialog.h"

#include "core/helper/clock.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/dialogs/date_picker_dialog.h"
#include "presentation/widgets/dialogs/ficha_form_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace produtomodelo;

namespace {
constexpr int kContentWidth = 520;
// These limit the calendar only; a date typed by hand is not held to them.
const QDate kFirst(2000, 1, 1);
const QDate kLast(2100, 1, 1);
} // namespace

QCoro::Task<std::optional<ProdFichaProduto>>
FichaTecnicaCrudDialog::ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
                            std::optional<ProdFichaProduto> ficha)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(ficha))
        ->result();
}

FichaTecnicaCrudDialog *FichaTecnicaCrudDialog::open(QWidget *anchor, StateContainer &container,
                                                     QString produtoCodigo,
                                                     std::optional<ProdFichaProduto> ficha)
{
    // The title is left empty because the constructor adds its own header, with a close button, as
    // the first item of the column.
    return openIn<FichaTecnicaCrudDialog>(
        anchor, {.title = {}, .maxWidth = kContentWidth, .minWidth = kContentWidth},
        [&](OverlayDialog *host) {
            return new FichaTecnicaCrudDialog(container, host, std::move(produtoCodigo),
                                              std::move(ficha));
        });
}

FichaTecnicaCrudDialog::FichaTecnicaCrudDialog(StateContainer &container, OverlayDialog *host,
                                               QString produtoCodigo,
                                               std::optional<ProdFichaProduto> ficha)
    : ProdutoDialogShell(host, QStringLiteral("FichaTecnicaCrudDialog"), 0), _container(&container)
{
    // Must be read before `ficha` is moved into the editor on the next line.
    const bool editing = ficha.has_value();
    _editor = new FichaFormEditor(container, std::move(produtoCodigo), std::move(ficha), this);
    setEditor(_editor);

    QVBoxLayout *col = column();
    QPushButton *close = nullptr;
    col->addWidget(pform::dialogHeader(editing ? QStringLiteral("Editar Ficha Técnica")
                                               : QStringLiteral("Adicionar Ficha Técnica"),
                                       &close, this));
    // finish() is called without a record, so closing this way answers nothing.
    connect(close, &QPushButton::clicked, this, [this] { finish(); });

    _codigoFicha = new pform::TextInput(QStringLiteral("Código da Ficha"), QString(), this);
    _codigoFicha->setText(_editor->codigoFicha);
    connect(_codigoFicha->edit(), &QLineEdit::textChanged, this,
            [this](const QString &t) { _editor->codigoFicha = t; });
    col->addWidget(_codigoFicha);

    _nrRevisao = new pform::TextInput(QStringLiteral("Número da Revisão"), QString(), this);
    _nrRevisao->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _nrRevisao->setText(_editor->nrRevisao);
    connect(_nrRevisao->edit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        _editor->nrRevisao = t;
        // Before the first save attempt a half-typed number shows no error; afterwards each edit
        // sets or clears it.
        if (_tentou) {
            _nrRevisao->setError(_editor->nrRevisaoError());
        }
    });
    col->addWidget(_nrRevisao);

    auto *dataRow = new QHBoxLayout;
    dataRow->setSpacing(8);
    _data = new pform::TextInput(QStringLiteral("Data"), QStringLiteral("YYYY-MM-DD"), this);
    _data->setText(_editor->data);
    // eventFilter() reads `_data`, so the filter is installed only after `_data` has been
    // assigned.
    _data->edit()->installEventFilter(this);
    connect(_data->edit(), &QLineEdit::textChanged, this,
            [this](const QString &t) { _editor->data = t; });
    dataRow->addWidget(_data, 1);
    _pick = ui::iconButton(QStringLiteral("calendar_today"), Colors::primary,
                           QStringLiteral("Escolher data"), 40, this);
    _pick->setObjectName(QStringLiteral("FichaDataPicker"));
    connect(_pick, &QPushButton::clicked, this, [this] { _pickDate(); });
    dataRow->addWidget(_pick, 0, Qt::AlignTop);
    col->addLayout(dataRow);

    _acoes = new pform::TextAreaInput(QStringLiteral("Ações"), QString(), 3, this);
    _acoes->setText(_editor->acoes);
    connect(_acoes->edit(), &QPlainTextEdit::textChanged, this,
            [this] { _editor->acoes = _acoes->text(); });
    col->addWidget(_acoes);

    addButtons();
    connect(_editor, &FichaFormEditor::changed, this, &FichaTecnicaCrudDialog::_refresh);
    reloadIfClosedWhileBusy([this] {
        _container->get<ProdutoModeloProviders>().invalidateFichas(_editor->produtoCodigo());
    });
    // Sets the initial busy state; later updates come through `changed`.
    _refresh();
}

bool FichaTecnicaCrudDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the date field opens the calendar; typing still works.
    if (watched == _data->edit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        _pickDate();
    }
    // The event is passed on rather than consumed, so the line edit still handles the click
    // itself.
    return QWidget::eventFilter(watched, event);
}

void FichaTecnicaCrudDialog::_refresh()
{
    showBusy(_editor->isBusy());
}

// Callers drop the returned task; QCoro tasks start at once, so the body runs up to its first
// suspension during the call. The calendar opens on today's local date, whatever the field holds.
QCoro::Task<> FichaTecnicaCrudDialog::_pickDate()
{
    // The field and the button both lead here; the flag keeps a second calendar from opening while
    // one is waiting for an answer.
    if (_picking) {
        co_return;
    }
    _picking = true;
    // The form may be destroyed while the calendar is open. After the wait, `self` must be checked
    // before any member is touched, `_picking` included.
    QPointer<FichaTecnicaCrudDialog> self(this);
    const QDate today = _container->clock().now().toLocalTime().date();
    const auto day = co_await DatePickerDialog::ask(this, kFirst, kLast, today, today);
    if (!self) {
        co_return;
    }
    _picking = false;
    // With no day chosen the field keeps its text. Otherwise setText emits textChanged when the
    // text differs, and that handler updates the editor: 5 March 2024 arrives there as
    // "2024-03-05".
    if (day) {
        _data->setText(FichaFormEditor::dateText(*day));
    }
}

QCoro::Task<> FichaTecnicaCrudDialog::_handleSave()
{
    // The hook marks the attempt and shows the revision error, the only check this form has.
    // save() tests the same rule again and sends nothing if it fails, so the message explains why
    // the dialog stays open.
    return saveRecord(_editor, {.before = [this] {
                          _tentou = true;
                          _nrRevisao->setError(_editor->nrRevisaoError());
                      }});
}
