/*
 * Arranges the history and the inspection list in one box layout whose direction flips with the
 * panel's width, above a separate column for further widgets. Each resize passes the new width to
 * arrange, which acts only when the width crosses the limit.
 */
#include "features/dashboard/apontamentos/widgets/info_history_panel.h"

#include <QBoxLayout>

InfoHistoryPanel::InfoHistoryPanel(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(24);
    _row = new QBoxLayout(QBoxLayout::TopToBottom);
    _row->setSpacing(16);
    outer->addLayout(_row);
    _filhas = new QVBoxLayout;
    _filhas->setSpacing(0);
    outer->addLayout(_filhas);
}

void InfoHistoryPanel::setHistorico(QWidget *historico)
{
    _historico = historico;
    // Inserting at index 0 puts the history first even if the inspections were set before it.
    _row->insertWidget(0, historico, 1, Qt::AlignTop);
}

void InfoHistoryPanel::setInspecoes(QWidget *inspecoes)
{
    _inspecoes = inspecoes;
    _row->addWidget(inspecoes, 1, Qt::AlignTop);
}

void InfoHistoryPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

void InfoHistoryPanel::arrange(int w)
{
    const bool lado = w >= kLarguraLadoALado;
    // Most resizes stay on one side of the limit and end here. The initial false matches the
    // constructor's TopToBottom; 799 pixels still stacks, 800 goes side by side.
    if (lado == _ladoALado) {
        return;
    }
    _ladoALado = lado;
    _row->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side both columns share the width equally; stacked each takes the full width.
    for (QWidget *w2 : {_historico, _inspecoes}) {
        if (w2) {
            _row->setStretchFactor(w2, lado ? 1 : 0);
            _row->setAlignment(w2, lado ? Qt::AlignTop : Qt::Alignment());
        }
    }
}
