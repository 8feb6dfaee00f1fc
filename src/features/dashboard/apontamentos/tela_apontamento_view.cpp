#include "features/dashboard/apontamentos/tela_apontamento_view.h"

#include "core/widgets/bloqueio_f5/bloqueio_f5_wrapper.h"
#include "core/widgets/ui_kit.h"

#include <QVBoxLayout>

TelaApontamentoView::TelaApontamentoView(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("TelaApontamentoView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new InfoCard(QStringLiteral("Tela de Apontamento"));
    card->body()->addWidget(new Spinner(36), 0, Qt::AlignHCenter);
    layout->addWidget(new BloqueioF5Wrapper(card, this));
}
