/*
 * Fills the wrapper with the given child through a layout without margins; a null child leaves it
 * empty.
 */
#include "core/widgets/bloqueio_f5/bloqueio_f5_wrapper.h"

#include <QVBoxLayout>

BloqueioF5Wrapper::BloqueioF5Wrapper(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
    }
}
