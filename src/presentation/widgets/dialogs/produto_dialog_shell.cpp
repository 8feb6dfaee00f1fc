/*
 * Carries a save from the button or Enter to the overlay's result, for dialogs that supply an
 * editor and fields. The editor's busyChanged drives the buttons, and _settle() turns the save's
 * outcome into a notice, a close or nothing. setEditor() and addButtons() must both have run
 * before a save starts, because showBusy() uses the buttons directly.
 */
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/produto_notices.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ProdutoDialogShell::ProdutoDialogShell(OverlayDialog *host, const QString &objectName,
                                       int topMargin)
    : QWidget(host), _host(host)
{
    setObjectName(objectName);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, topMargin, 0, 0);
    _column->setSpacing(12);
}

ProdutoDialogShell::~ProdutoDialogShell()
{
    // Set before the delete: the QPointer in saveRecord still sees this object while the
    // destructor body runs, so _gone is what stops the resumed save. The disconnect keeps a late
    // busyChanged from reaching showBusy().
    _gone = true;
    if (_editor) {
        disconnect(_editor, nullptr, this, nullptr);
        delete _editor;
    }
}

void ProdutoDialogShell::setEditor(RecordEditor *editor)
{
    _editor = editor;
    connect(editor, &RecordEditor::busyChanged, this, &ProdutoDialogShell::showBusy);
}

void ProdutoDialogShell::_settle(SaveKind kind, const QVariant &record, const QString &message,
                                 const SaveSteps &steps)
{
    switch (kind) {
    case SaveKind::Invalid:
        break;
    case SaveKind::Incomplete:
        pform::notice(this, message, pform::NoticeKind::Warning);
        break;
    case SaveKind::Saved:
        // The editor's message is not used for a saved record; a dialog that leaves savedNotice
        // empty closes without a notice from here.
        if (!steps.savedNotice.isEmpty()) {
            pform::notice(this, steps.savedNotice);
        }
        // Comes after the notice, which needs this widget while the dialog is still open.
        finish(record);
        break;
    case SaveKind::Failed:
        pform::notice(this, message, steps.failureKind);
        break;
    }
}

void ProdutoDialogShell::saveOnEnter(QLineEdit *edit)
{
    connect(edit, &QLineEdit::returnPressed, this, [this] { _handleSave(); });
}

void ProdutoDialogShell::addButtons(const QString &saveText, const QColor &saveColor)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    _cancel = ui::textButton(QStringLiteral("Cancelar"), Colors::primary, {}, this);
    row->addWidget(_cancel);
    _save = new pform::BusyButton(saveText, {}, saveColor, this);
    row->addWidget(_save);
    _column->addLayout(row);
    connect(_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(_save, &QPushButton::clicked, this, [this] { _handleSave(); });
}

void ProdutoDialogShell::showBusy(bool busy)
{
    _save->setBusy(busy);
    // Esc or a click beside the dialog can still close it during a save; reloadIfClosedWhileBusy()
    // handles that case.
    _cancel->setEnabled(!busy);
}

void ProdutoDialogShell::finish(const QVariant &result)
{
    if (_host) {
        _host->done(result);
    }
}

void ProdutoDialogShell::reloadIfClosedWhileBusy(std::function<void()> reload)
{
    connect(_host, &OverlayDialog::finished, this,
            [this, reload = std::move(reload)](const QVariant &result) {
                // A saved record arrives as a valid QVariant and needs no reload here. An invalid
                // one with an idle editor is a plain cancel, so reload runs just when both
                // conditions hold.
                if (!result.isValid() && _editor && _editor->isBusy()) {
                    reload();
                }
            });
}
