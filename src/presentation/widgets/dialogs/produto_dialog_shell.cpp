#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/produto_colors.h"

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

void ProdutoDialogShell::saveOnEnter(QLineEdit *edit)
{
    connect(edit, &QLineEdit::returnPressed, this, [this] { _handleSave(); });
}

void ProdutoDialogShell::addButtons()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    _cancel = ui::textButton(QStringLiteral("Cancelar"), Colors::primary, {}, this);
    row->addWidget(_cancel);
    _save = new pform::BusyButton(QStringLiteral("Salvar"), {}, pform::kDark, this);
    row->addWidget(_save);
    _column->addLayout(row);
    connect(_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(_save, &QPushButton::clicked, this, [this] { _handleSave(); });
}

void ProdutoDialogShell::showBusy(bool busy)
{
    _save->setBusy(busy);
    _cancel->setEnabled(!busy);
}

void ProdutoDialogShell::finish(const QVariant &result)
{
    if (_host) {
        _host->done(result);
    }
}

void ProdutoDialogShell::reloadIfClosedWhileBusy(std::function<bool()> busy,
                                                 std::function<void()> reload)
{
    connect(_host, &OverlayDialog::finished, this,
            [busy = std::move(busy), reload = std::move(reload)](const QVariant &result) {
                if (!result.isValid() && busy()) {
                    reload();
                }
            });
}
