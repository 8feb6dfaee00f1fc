/*
 * Gives record editors their access to the product providers and repository through the state
 * container, and keeps the busy flag that sendRecord() raises and lowers.
 */
#include "presentation/widgets/dialogs/record_editor.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"

RecordEditor::RecordEditor(StateContainer &container, QObject *parent)
    : QObject(parent), _container(&container)
{
}

ProdutoModeloProviders &RecordEditor::providers() const
{
    return _container->get<ProdutoModeloProviders>();
}

ProdutoModeloRepository &RecordEditor::repository() const
{
    return providers().produtoModeloRepositoryProvider();
}

void RecordEditor::setBusy(bool busy)
{
    // Set before the signal, so slots that call isBusy() or canSave() see the new state.
    _busy = busy;
    Q_EMIT busyChanged(busy);
}
