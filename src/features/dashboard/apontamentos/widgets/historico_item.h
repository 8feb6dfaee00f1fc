#pragma once

#include "domain/models/production_records.h"

#include <QFrame>

// One logging of the history list: a history icon on a light blue circle, "Apontamento #id",
// its period (start date and time - end time, local time) and produced quantity, and a green
// "ATIVO" badge while the logging runs (no end date).
class HistoricoItem : public QFrame {
    Q_OBJECT
public:
    explicit HistoricoItem(const ApontamentoProducao &apontamento, QWidget *parent = nullptr);
};
