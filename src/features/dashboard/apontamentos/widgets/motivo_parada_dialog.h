#pragma once

#include "core/state/data_source.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QPointer>
#include <QWidget>
#include <optional>

class OverlayDialog;
class QGridLayout;
class QScrollArea;
class StateContainer;

// The operator's answer in the stop dialog: the chosen reason, or none when he closed it.
struct MotivoParadaResposta {
    std::optional<int> codMotivo;
};

// The stop dialog: why did the machine stop? The stop reasons as a grid of cards (one column on
// a mobile-width window, two on wider ones). Opened so that a tap outside it does not close it.
// It closes itself and then answers: a reason (its codMotivo), closed by its close button
// (no reason), or nothing at all when it went away with its window:
//
//     std::optional<MotivoParadaResposta> r = co_await MotivoParadaDialog::pedir(this, container);
class MotivoParadaDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog over the window of `anchor` and waits for its answer.
    static QCoro::Task<std::optional<MotivoParadaResposta>> pedir(QWidget *anchor,
                                                                  StateContainer &container);
    // Opens the dialog without waiting (pedir does both).
    static MotivoParadaDialog *open(QWidget *anchor, StateContainer &container);

    [[nodiscard]] OverlayDialog *host() const { return _host; }
    // Columns of the reason grid for the current window.
    [[nodiscard]] int colunas() const { return _colunas; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    MotivoParadaDialog(StateContainer &container, OverlayDialog *host);
    void _rebuild();
    void _fechar();
    void _escolher(int codMotivo);

    StateContainer *_container;
    QPointer<OverlayDialog> _host;
    Watch _watch;
    QWidget *_gridHost;
    QGridLayout *_grid;
    QScrollArea *_scroll = nullptr;
    int _colunas = 0;
    int _largura = 600; // the dialog's width for the window's class
};

Q_DECLARE_METATYPE(MotivoParadaResposta)
