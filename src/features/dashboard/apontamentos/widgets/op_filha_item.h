#pragma once

#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/tap_frame.h"

#include <functional>

// One child OP as a compact row under an OP card: an arrow bending into the row, a circle in the
// status colour with the raw status code, the description (or "OP #" + number) above the status
// and the quantity, and a small forward arrow. A tap (or Enter/Space) runs the action it was given.
class OpFilhaItem : public TapFrame {
    Q_OBJECT
public:
    OpFilhaItem(OrdemProducao op, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] const OrdemProducao &op() const { return _op; }
    // "Status: Aberta" [" • Qtd: 100"]: the texts of the second line.
    [[nodiscard]] QString linhaStatus() const;

private:
    OrdemProducao _op;
    std::function<void()> _onTap;
};
