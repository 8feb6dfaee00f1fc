#pragma once

#include "core/state/data_source.h"
#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/tap_frame.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StateContainer;

// One OP of the list: a row with a circle in the status colour, the description, the status and
// the quantity to produce; a tap chooses it. Its expand button opens the list of its component
// (child) OPs, which is watched only while open; a tap on a child chooses that child instead.
class OpCard : public QFrame {
    Q_OBJECT
public:
    OpCard(StateContainer &container, OrdemProducao op, QWidget *parent = nullptr);

    [[nodiscard]] const OrdemProducao &op() const { return _op; }
    [[nodiscard]] bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    [[nodiscard]] TapFrame *linha() const { return _linha; }
    [[nodiscard]] QPushButton *botaoComponentes() const { return _botao; }

private:
    void _rebuildComponentes();
    void _selecionar(const OrdemProducao &op);

    StateContainer *_container;
    OrdemProducao _op;
    bool _expanded = false;
    TapFrame *_linha;
    QPushButton *_botao;
    QWidget *_componentes;
    Watch _watch;
};

// The second step of the logging flow: the operator picks the OP he will work on from the
// available OPs (at most 50, in the server's order), narrowing them with a search, or opens an OP
// to pick one of its component OPs. Choosing asks the flow to load the OP's cycle and move on to
// department and machine choice.
class EscolhaOpView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlturaLista = 400;

    explicit EscolhaOpView(StateContainer &container, QWidget *parent = nullptr);

    // An OP passes when the filter is empty, when its number in decimal contains it, or when its
    // description in lower case contains it. The filter is the search text in lower case, not
    // trimmed.
    [[nodiscard]] static bool passaNoFiltro(const OrdemProducao &op, const QString &filtro);

    [[nodiscard]] QLineEdit *campoBusca() const { return _busca; }
    [[nodiscard]] QAction *acaoLimpar() const { return _limpar; }
    [[nodiscard]] const QString &filtro() const { return _filtro; }
    // The cards shown (passing the filter), in order.
    [[nodiscard]] QList<OpCard *> cardsVisiveis() const;

private:
    void _aoBuscar(const QString &texto);
    void _rebuild();
    void _aplicarFiltro();

    StateContainer *_container;
    QString _filtro;
    QLineEdit *_busca;
    QAction *_limpar;
    QStackedLayout *_estado;
    QWidget *_carregando;
    QWidget *_erro;
    QLabel *_erroTexto;
    QLabel *_vazio;
    QScrollArea *_rolagem;
    QVBoxLayout *_lista;
    QList<QPointer<OpCard>> _cards;
    Watch _watch;
};
