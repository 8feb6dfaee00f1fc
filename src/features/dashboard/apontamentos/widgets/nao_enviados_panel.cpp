/*
 * Draws the connection indicator and the list of journal entries still to be settled, both kept
 * current by signals. IndicadorConexao restyles itself on estadoChanged. In NaoEnviadosPanel,
 * entradasChanged passes through agendar to reconstruir, while setOperador and
 * setTodosOsOperadores reach it directly; reconstruir reads the journal, reuses rows by entry id
 * and refills the layout and the button lists. The row buttons give the entry's id back to the
 * journal, at once for "Ciente" and after the question awaited in decidir for the other two. Until
 * an operator or all operators are chosen, nothing is listed.
 */
#include "features/dashboard/apontamentos/widgets/nao_enviados_panel.h"

#include "core/providers/write_journal_notifier.h"
#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QCoro/QCoroTask>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

// There is no default case, so a compiler that checks enum switches can point out a new state; the
// grey at the end serves a value outside the listed ones.
QColor corDo(ConexaoServidor::Estado estado)
{
    switch (estado) {
    case ConexaoServidor::Estado::online:
        return Colors::statusFinalizada;
    case ConexaoServidor::Estado::semConexao:
        return Colors::danger;
    case ConexaoServidor::Estado::reconectando:
        return Colors::warning;
    }
    return Colors::textMuted;
}

// The order decides: an entry being checked or uncertain is blue whatever else holds. After that,
// one to decide or no longer open is red, and one that is open and merely waiting is orange.
QColor corDa(const JournalEntry &e, bool verificando)
{
    if (verificando || e.estado == JournalEntry::Estado::incerto) {
        return Colors::infoDark;
    }
    // The operator's to decide or to acknowledge: red.
    return e.estado == JournalEntry::Estado::decidir || !e.aberta() ? QColor(0xC6, 0x28, 0x28)
                                                                    : QColor(0xE6, 0x51, 0x00);
}

// The question asked before the operator's decision on an entry takes effect, naming the entry.
OverlayDialog *confirmacao(QWidget *ancora, const QString &titulo, const QString &pergunta,
                           const QString &acao, const QColor &cor)
{
    auto *d = OverlayDialog::open(ancora, {.title = titulo, .maxWidth = 460});
    auto *texto = ui::label(pergunta, 14, QFont::Normal, QColor(0, 0, 0, 222));
    // The question contains the entry's description, so characters that look like markup must
    // appear as typed.
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    d->body()->addWidget(texto);
    // The two actions carry false and true, the answer decidir reads as a bool.
    d->addAction(QStringLiteral("Cancelar"), false);
    QPushButton *sim = d->addAction(acao, true, true);
    sim->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                      "padding: 8px 20px; border-radius: 20px; }")
                           .arg(Theme::css(cor)));
    return d;
}

} // namespace

// --- IndicadorConexao ---------------------------------------------------------------------------

IndicadorConexao::IndicadorConexao(ConexaoServidor &conexao, Fundo fundo, QWidget *parent)
    : QFrame(parent), _conexao(&conexao), _fundo(fundo)
{
    setObjectName(QStringLiteral("IndicadorConexao"));
    setAttribute(Qt::WA_StyledBackground);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(10, 4, 12, 4);
    l->setSpacing(6);
    _ponto = new QLabel(this);
    _ponto->setFixedSize(10, 10);
    l->addWidget(_ponto, 0, Qt::AlignVCenter);
    _texto = ui::label(QString(), 13, QFont::Medium, Colors::primary, this);
    _texto->setTextFormat(Qt::PlainText);
    l->addWidget(_texto, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(&conexao, &ConexaoServidor::estadoChanged, this,
            [this](ConexaoServidor::Estado e) { mostrar(e); });
    // The signal reports later changes, so the current state is drawn here once.
    mostrar(conexao.estado());
}

QString IndicadorConexao::texto(ConexaoServidor::Estado estado)
{
    switch (estado) {
    case ConexaoServidor::Estado::online:
        return QStringLiteral("online");
    case ConexaoServidor::Estado::semConexao:
        return QStringLiteral("sem conexão");
    case ConexaoServidor::Estado::reconectando:
        return QStringLiteral("reconectando");
    }
    return {};
}

QString IndicadorConexao::texto() const { return _texto->text(); }

// Single place where the state becomes visible, called at construction and on each change. On a
// dark background the text is white and the state colour stays in the dot and border; on a light
// one the text takes the state colour with its brightness divided by 1.3, so 130 becomes 100.
void IndicadorConexao::mostrar(ConexaoServidor::Estado estado)
{
    const QColor cor = corDo(estado);
    const bool escuro = _fundo == Fundo::escuro;
    _texto->setText(texto(estado));
    _texto->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(escuro ? QStringLiteral("white") : Theme::css(cor.darker(130))));
    // A radius of 5 is half the fixed 10 by 10 size, which makes the dot a circle.
    _ponto->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(Theme::css(cor)));
    // The selector by object name keeps the border and background on the frame itself; without it
    // the two labels inside would take them too.
    setStyleSheet(QStringLiteral("#IndicadorConexao { background: %1; border: 1px solid %2; "
                                 "border-radius: 13px; }")
                      .arg(escuro ? Theme::cssAlpha(Colors::white, 0.12) : Theme::cssAlpha(cor, 0.10),
                           escuro ? Theme::cssAlpha(cor, 0.9) : Theme::cssAlpha(cor, 0.45)));
    // Name and tooltip carry the state in words, so it does not depend on seeing the colour.
    const QString nome = QStringLiteral("Conexão com o servidor: ") + texto(estado);
    setAccessibleName(nome);
    setToolTip(nome);
}

// --- NaoEnviadosPanel ---------------------------------------------------------------------------

NaoEnviadosPanel::NaoEnviadosPanel(WriteJournalNotifier &journal, QWidget *parent)
    : QWidget(parent), _journal(&journal)
{
    setObjectName(QStringLiteral("NaoEnviadosPanel"));
    auto *fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 16);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("NaoEnviadosCard"));
    card->setAccessibleName(QStringLiteral("Não enviados"));
    card->setStyleSheet(QStringLiteral("#NaoEnviadosCard { background: #FFF8E1; border: 1px solid "
                                       "#FFCC80; border-radius: 12px; }"));
    fora->addWidget(card);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(6);
    auto *cabecalho = new QHBoxLayout;
    cabecalho->setSpacing(8);
    cabecalho->addWidget(new IconLabel(QStringLiteral("cloud_off"), QColor(0xE6, 0x51, 0x00), 20,
                                       card));
    _titulo = ui::label(QStringLiteral("Não enviados"), 15, QFont::Bold, Colors::primary, card);
    _titulo->setTextFormat(Qt::PlainText);
    cabecalho->addWidget(_titulo);
    cabecalho->addStretch(1);
    v->addLayout(cabecalho);
    auto *dica = ui::label(QStringLiteral("Guardados neste terminal; são enviados sozinhos quando "
                                          "o servidor responder."),
                           12, QFont::Normal, Colors::textMuted, card);
    dica->setTextFormat(Qt::PlainText);
    dica->setWordWrap(true);
    v->addWidget(dica);
    _lista = new QVBoxLayout;
    _lista->setSpacing(4);
    v->addLayout(_lista);
    // Made once and kept out of the layout; reconstruir adds and shows it when entries exceed the
    // limit.
    _mais = ui::label(QString(), 12, QFont::Normal, Colors::textMuted, card);
    _mais->setTextFormat(Qt::PlainText);
    _mais->hide();
    connect(&journal, &WriteJournalNotifier::entradasChanged, this, [this] { agendar(); });
    hide();
}

void NaoEnviadosPanel::setOperador(std::optional<int> codOperador)
{
    if (codOperador == _codOperador) {
        return;
    }
    _codOperador = codOperador;
    reconstruir();
}

// Nothing sets _todos back, so from here on reconstruir ignores the operator, though setOperador
// still stores it.
void NaoEnviadosPanel::setTodosOsOperadores()
{
    _todos = true;
    reconstruir();
}

void NaoEnviadosPanel::agendar()
{
    // Several changes in one go (a queue that moves on) make one rebuild.
    if (_agendado) {
        return;
    }
    _agendado = true;
    // Runs when control returns to the event loop. With this as context, the call is dropped if
    // the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change reported during it schedules another one
        // instead of being lost.
        _agendado = false;
        reconstruir();
    });
}

// Read from the labels as drawn: with 7 entries it gives 5 rows and then "e mais 2 aguardando". A
// change still waiting in agendar is not in it yet.
QStringList NaoEnviadosPanel::linhas() const
{
    QStringList out;
    for (const QLabel *l : _textos) {
        out << l->text();
    }
    return out;
}

void NaoEnviadosPanel::reconstruir()
{
    // Rows update in place: a row whose entry is still listed keeps its widgets (and the focus
    // on its buttons) and only changes its text; rows come and go with their entries.
    std::vector<JournalEntry> entradas;
    if (_journal && (_codOperador || _todos)) {
        // An empty value asks the journal for all operators. The condition above keeps an operator
        // that was never set from being taken for that.
        const std::optional<int> de = _todos ? std::nullopt : _codOperador;
        entradas = _journal->pendentes(de);
        // Refused out of the operator's sight: listed until he has seen them.
        for (JournalEntry &e : _journal->avisos(de)) {
            entradas.push_back(std::move(e));
        }
    }
    // An entry to decide gets its two buttons even if it is no longer open; a closed one gets
    // "Ciente", and one that is still waiting gets no button.
    const auto acoesDe = [](const JournalEntry &e) {
        return e.estado == JournalEntry::Estado::decidir ? Acoes::decidir
               : !e.aberta()                             ? Acoes::ciente
                                                         : Acoes::nenhuma;
    };
    // Notices stand behind the pending entries, so the limit cuts them first: 5 pending entries
    // and 1 notice give 5 pending rows and "e mais 1 aguardando".
    const std::size_t mostradas = std::min<std::size_t>(entradas.size(), kMaxLinhas);
    // The old rows move out and are claimed back one by one; what is left in antigas after the
    // loop is removed.
    std::map<qint64, Linha> antigas = std::exchange(_linhas, {});
    for (std::size_t i = 0; i < mostradas; ++i) {
        const JournalEntry &e = entradas[i];
        auto it = antigas.find(e.id);
        // Buttons are created only in novaLinha, so an entry whose actions changed needs a new
        // row. Its old one stays in antigas and goes with the rows of vanished entries.
        if (it != antigas.end() && it->second.acoes == acoesDe(e)) {
            _linhas.emplace(e.id, it->second);
            antigas.erase(it);
        } else {
            _linhas.emplace(e.id, novaLinha(e, acoesDe(e)));
        }
        Linha &l = _linhas.at(e.id);
        const QString oque = textoDe(e);
        const QString situacao = _journal->situacao(e);
        l.texto->setText(oque + QStringLiteral(" — ") + situacao);
        l.texto->setAccessibleName(oque + QStringLiteral(": ") + situacao);
        // Skips setting the style again when the colour is unchanged. A new row starts with an
        // invalid QColor, which differs from these colours, so its first pass sets the style.
        if (const QColor cor = corDa(e, _journal->verificando(e.id)); cor != l.cor) {
            l.cor = cor;
            l.texto->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                       .arg(Theme::css(cor)));
        }
    }
    for (auto &[id, l] : antigas) {
        // Hidden at once because deleteLater acts only when the event loop runs.
        l.widget->hide();
        l.widget->deleteLater();
    }
    // The layout in the entries' order, and the lists the tests and the tab order read.
    while (_lista->count() > 0) {
        // Deletes the layout's items, not the widgets in them; the kept rows are added again below
        // in their new order.
        delete _lista->takeAt(0);
    }
    _textos.clear();
    _reenviar.clear();
    _descartar.clear();
    _cientes.clear();
    for (std::size_t i = 0; i < mostradas; ++i) {
        const Linha &l = _linhas.at(entradas[i].id);
        _lista->addWidget(l.widget);
        _textos << l.texto;
        // novaLinha makes "Reenviar" and "Descartar" together, so one pointer answers for both.
        if (l.reenviar) {
            _reenviar << l.reenviar;
            _descartar << l.descartar;
        }
        if (l.ciente) {
            _cientes << l.ciente;
        }
    }
    if (entradas.size() > mostradas) {
        _mais->setText(QStringLiteral("e mais %1 aguardando").arg(entradas.size() - mostradas));
        _lista->addWidget(_mais);
        _mais->show();
        _textos << _mais;
    } else {
        _mais->hide();
    }
    if (entradas.empty()) {
        hide();
        return;
    }
    // Counts the entries beyond the limit too: 7 waiting entries show "(7)" above 5 rows.
    _titulo->setText(QStringLiteral("Não enviados (%1)").arg(entradas.size()));
    show();
}

// The operator's name is added only when all operators are listed; otherwise the rows belong to
// the one that was set.
QString NaoEnviadosPanel::textoDe(const JournalEntry &e) const
{
    return WriteJournalNotifier::descricao(e) +
           (_todos ? QStringLiteral(" · ") + WriteJournalNotifier::quem(e) : QString());
}

// Creates the row with an empty text and no colour; reconstruir fills both right after, for new
// and kept rows alike. The buttons depend on acoes, which is stored in the row for comparison at
// the next rebuild.
NaoEnviadosPanel::Linha NaoEnviadosPanel::novaLinha(const JournalEntry &e, Acoes acoes)
{
    Linha l;
    l.acoes = acoes;
    l.widget = new QWidget(this);
    auto *h = new QHBoxLayout(l.widget);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    const QString oque = textoDe(e);
    l.texto = ui::label(QString(), 13, QFont::Normal, Colors::textMuted, l.widget);
    l.texto->setTextFormat(Qt::PlainText);
    l.texto->setWordWrap(true);
    h->addWidget(l.texto, 1);
    // The handlers keep the id because e refers to a vector local to reconstruir, gone by the time
    // of a click.
    const qint64 id = e.id;
    if (acoes == Acoes::decidir) {
        l.reenviar = ui::outlinedButton(QStringLiteral("Reenviar"), Colors::primary, {}, l.widget);
        l.reenviar->setAccessibleName(QStringLiteral("Reenviar: ") + oque);
        l.descartar = ui::outlinedButton(QStringLiteral("Descartar"), Colors::danger, {}, l.widget);
        l.descartar->setAccessibleName(QStringLiteral("Descartar: ") + oque);
        connect(l.reenviar, &QPushButton::clicked, this,
                [this, id, oque] { decidir(id, oque, true); });
        connect(l.descartar, &QPushButton::clicked, this,
                [this, id, oque] { decidir(id, oque, false); });
        h->addWidget(l.reenviar, 0, Qt::AlignVCenter);
        h->addWidget(l.descartar, 0, Qt::AlignVCenter);
    } else if (acoes == Acoes::ciente) {
        l.ciente = ui::outlinedButton(QStringLiteral("Ciente"), Colors::primary, {}, l.widget);
        l.ciente->setAccessibleName(QStringLiteral("Ciente: ") + oque);
        connect(l.ciente, &QPushButton::clicked, this, [this, id] {
            // The notifier may be destroyed before the panel; the QPointer is null then.
            if (_journal) {
                _journal->ciente(id);
            }
        });
        h->addWidget(l.ciente, 0, Qt::AlignVCenter);
    }
    return l;
}

// A coroutine that goes on after the click handler has returned, so oque is taken by value. While
// a question is open, another click on either button returns without effect.
QCoro::Task<> NaoEnviadosPanel::decidir(qint64 id, QString oque, bool reenviar)
{
    // One question at a time: the list may rebuild under the dialog, the decision goes by id.
    if (_pergunta) {
        co_return;
    }
    // The panel can be destroyed while the question is open. A local guard is needed, since
    // reading a member to find out would already touch the destroyed object.
    QPointer<NaoEnviadosPanel> self(this);
    _pergunta = reenviar ? confirmacao(window(), QStringLiteral("Reenviar"),
                                       QStringLiteral("Enviar de novo ao servidor: ") + oque +
                                           QStringLiteral("? Se o servidor já o tiver, ele "
                                                          "será contado duas vezes."),
                                       QStringLiteral("Reenviar"), Colors::primary)
                         : confirmacao(window(), QStringLiteral("Descartar"),
                                       QStringLiteral("Descartar ") + oque +
                                           QStringLiteral("? Ele não será enviado ao servidor."),
                                       QStringLiteral("Descartar"), Colors::danger);
    // Answered, the question is over at once (the dialog itself goes a moment later).
    connect(_pergunta, &OverlayDialog::finished, this, [this] { _pergunta = nullptr; });
    const std::optional<bool> resposta = co_await _pergunta->resultAs<bool>();
    // self is tested first, before _journal is read. A dialog that ends without an answer counts
    // as "Cancelar".
    if (!self || !resposta.value_or(false) || !_journal) {
        co_return;
    }
    if (reenviar) {
        _journal->reenviar(id);
    } else {
        _journal->descartar(id);
    }
}
