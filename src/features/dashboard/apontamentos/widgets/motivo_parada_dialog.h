#pragma once

#include "core/state/data_source.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class OverlayDialog;
class QGridLayout;
class QScrollArea;
class StateContainer;

// The stop dialog: why did the machine stop? The stop reasons as a grid of cards (one column on
// a mobile-width window, two on wider ones). It returns nothing itself: it closes and then calls
// its cancel action (close button) or its reason action with the chosen reason's codMotivo.
// Opened so that a tap outside it does not close it.
class MotivoParadaDialog : public QWidget {
    Q_OBJECT
public:
    static MotivoParadaDialog *open(QWidget *anchor, StateContainer &container,
                                    std::function<void()> onCancel,
                                    std::function<void(int)> onMotivo);

    [[nodiscard]] OverlayDialog *host() const { return _host; }
    // Columns of the reason grid for the current window.
    [[nodiscard]] int colunas() const { return _colunas; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    MotivoParadaDialog(StateContainer &container, OverlayDialog *host, std::function<void()> onCancel,
                       std::function<void(int)> onMotivo);
    void _rebuild();
    void _fechar();
    void _escolher(int codMotivo);

    StateContainer *_container;
    QPointer<OverlayDialog> _host;
    std::function<void()> _onCancel;
    std::function<void(int)> _onMotivo;
    Watch _watch;
    QWidget *_gridHost;
    QGridLayout *_grid;
    QScrollArea *_scroll = nullptr;
    int _colunas = 0;
    int _largura = 600; // the dialog's width for the window's class
};
