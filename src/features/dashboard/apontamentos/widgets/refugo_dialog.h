#pragma once

#include "core/state/data_source.h"
#include "domain/models/production_records.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QPointer>
#include <QWidget>
#include <optional>

class FormTextArea;
class FormTextField;
class OverlayDialog;
class QScrollArea;
class QVBoxLayout;
class StateContainer;

// The scrap the operator entered in the scrap dialog.
struct RefugoRegistro {
    int codDefeito = 0;
    int qtDefeito = 0;                 // at least 1
    std::optional<QString> comentario; // trimmed; absent when none was written
};

// The scrap dialog: a defect type (from the defect-type list), the scrapped quantity and an
// optional comment. It answers the scrap, or nothing when closed ("Fechar", "Cancelar") or gone
// with its window:
//
//     std::optional<RefugoRegistro> r = co_await RefugoDialog::pedir(this, container);
class RefugoDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog over the window of `anchor` and waits for its answer.
    static QCoro::Task<std::optional<RefugoRegistro>> pedir(QWidget *anchor,
                                                            StateContainer &container);
    // Opens the dialog without waiting (pedir does both).
    static RefugoDialog *open(QWidget *anchor, StateContainer &container);

    [[nodiscard]] OverlayDialog *host() const { return _host; }
    // The confirm button's handler: validates, requires a defect type, closes with the scrap.
    void _handleConfirmar();
    // Brings the quantity field into view (after the next frame, animated).
    void _scrollToQuantidade();

    [[nodiscard]] std::optional<Defeito> selecionado() const { return _selecionado; }
    [[nodiscard]] FormTextField *quantidadeField() const { return _quantidade; }
    [[nodiscard]] FormTextArea *comentarioField() const { return _comentario; }
    [[nodiscard]] QScrollArea *scrollArea() const { return _scroll; }
    // At most 80 % of the window's height (the body scrolls beyond that).
    [[nodiscard]] QSize sizeHint() const override;

private:
    RefugoDialog(StateContainer &container, OverlayDialog *host);
    void _rebuildDefeitos();
    void _selecionar(const Defeito &defeito);

    StateContainer *_container;
    QPointer<OverlayDialog> _host;
    Watch _defeitosWatch;
    QScrollArea *_scroll;
    QWidget *_defeitosHost;
    QVBoxLayout *_defeitosLayout;
    FormTextField *_quantidade;
    FormTextArea *_comentario;
    std::optional<Defeito> _selecionado;
};

Q_DECLARE_METATYPE(RefugoRegistro)
