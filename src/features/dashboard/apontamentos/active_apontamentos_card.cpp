/*
 * Shows an operator's running loggings as a card of tappable items and resumes the one that is
 * tapped. The card watches the list of active loggings and rebuilds its items from it; each item
 * then watches names, quantities and its timer and repaints what depends on them. A tap goes back
 * to the card, whose coroutine gathers the OP, department, machine and operator from the server,
 * or from the terminal's memory, and hands them to the flow notifier. That coroutine can resume
 * after the card is gone, so it touches the card only after checking a guarded pointer.
 */
#include "features/dashboard/apontamentos/active_apontamentos_card.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/memoria_terminal.h"
#include "core/providers/op_timer_provider.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "domain/repositories/apontamento_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Used for the paused badge and clock, the pause reason and the card's title. The style sheet of
// the reason label spells the same colour out as #E65100, so the two have to change together.
const QColor kLaranjaEscuro(0xE6, 0x51, 0x00);

// Pads with zeros to two digits and never cuts: 7 gives "07", 123 gives "123".
QString dois(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A small rounded label with an icon: status badge and clock chip.
QWidget *pilula(QWidget *parent, IconLabel **icone, QLabel **texto, const QString &objectName)
{
    // The frame owns the icon and the label as their parent; the caller gets plain pointers to
    // them through the two out parameters. The object name is also the selector pintarPilula uses
    // later, so it has to be set.
    auto *w = new QFrame(parent);
    w->setObjectName(objectName);
    w->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    *icone = new IconLabel(QString(), Qt::white, 16, w);
    row->addWidget(*icone);
    *texto = new QLabel(w);
    row->addWidget(*texto);
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return w;
}

void pintarPilula(QWidget *w, IconLabel *icone, QLabel *texto, const QString &icon,
                  const QColor &cor, const QColor &corTexto)
{
    // Selecting by object name keeps fill and border on the frame; an unqualified rule would pass
    // down to the icon and label inside it. One colour serves both, at 15 % for the fill and 50 %
    // for the border.
    w->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; "
                       "border-radius: 10px; }")
            .arg(w->objectName(), Theme::cssAlpha(cor, 0.15), Theme::cssAlpha(cor, 0.5)));
    icone->setIcon(icon, corTexto);
    texto->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                             .arg(Theme::css(corTexto)));
}

} // namespace

// --- ActiveApontamentoItem -------------------------------------------------------------------

ActiveApontamentoItem::ActiveApontamentoItem(StateContainer &container,
                                             ApontamentoProducao apontamento, QWidget *parent)
    : TapFrame(parent), _container(&container), _apontamento(std::move(apontamento))
{
    // The style sheet below finds the frame by this name, so the child labels keep their own look.
    // Keyboard focus shows as a thicker, solid border in the colour the normal border has at 40 %.
    setObjectName(QStringLiteral("ActiveApontamentoItem"));
    setStyleSheet(QStringLiteral("#ActiveApontamentoItem { background: white; border: 1px solid "
                                 "%1; border-radius: 10px; }"
                                 "#ActiveApontamentoItem:hover { background: %2; }"
                                 "#ActiveApontamentoItem:focus { border: 2px solid %3; }")
                      .arg(Theme::cssAlpha(Colors::warning, 0.4),
                           Theme::cssAlpha(Colors::warning, 0.06), Theme::css(Colors::warning)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);

    // Badge, OP and the clock.
    auto *topo = new QHBoxLayout;
    topo->setSpacing(10);
    // pilula fills _iconeBadge and _badge here, and _iconeRelogio and _tempo further down. They
    // stay without content until _atualizarTimer paints them at the end of the constructor.
    _badgeFrame = pilula(this, &_iconeBadge, &_badge, QStringLiteral("BadgeEstado"));
    _badge->setFont(Theme::font(12, QFont::Bold));
    _badge->setObjectName(QStringLiteral("TextoBadgeEstado"));
    topo->addWidget(_badgeFrame);
    auto *op = ui::label(QStringLiteral("OP ") + QString::number(_apontamento.codOp), 16,
                         QFont::Bold, Colors::primary, this);
    op->setWordWrap(false);
    topo->addWidget(op);
    topo->addStretch(1);
    _relogio = pilula(this, &_iconeRelogio, &_tempo, QStringLiteral("ChipRelogio"));
    QFont mono = Theme::font(14, QFont::Bold);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({Theme::fontFamily(), QStringLiteral("monospace")});
    _tempo->setFont(mono);
    _tempo->setObjectName(QStringLiteral("TempoApontamento"));
    topo->addWidget(_relogio);
    col->addLayout(topo);

    _motivo = ui::label(QString(), 13, QFont::Normal, kLaranjaEscuro, this);
    _motivo->setObjectName(QStringLiteral("MotivoPausa"));
    _motivo->setStyleSheet(QStringLiteral("#MotivoPausa { color: #E65100; background: %1; "
                                          "border-radius: 6px; padding: 4px 8px; }")
                               .arg(Theme::cssAlpha(Colors::warning, 0.12)));
    col->addWidget(_motivo);

    // Department and machine.
    auto *local = new QHBoxLayout;
    local->setSpacing(6);
    local->addWidget(new IconLabel(QStringLiteral("factory"), Colors::textMuted, 16, this));
    // Department and machine start empty. _atualizarNomeAcessivel reads their texts back, so both
    // labels have to exist before the first call of _atualizarTimer or _atualizarNomes.
    _departamento = ui::label(QString(), 13, QFont::Normal, Colors::textMuted, this);
    _departamento->setObjectName(QStringLiteral("NomeDepartamento"));
    _departamento->setWordWrap(false);
    local->addWidget(_departamento);
    local->addSpacing(10);
    local->addWidget(
        new IconLabel(QStringLiteral("precision_manufacturing"), Colors::textMuted, 16, this));
    _maquina = ui::label(QString(), 13, QFont::Normal, Colors::textMuted, this);
    _maquina->setObjectName(QStringLiteral("NomeMaquina"));
    _maquina->setWordWrap(false);
    local->addWidget(_maquina);
    local->addStretch(1);
    col->addLayout(local);

    // Production.
    _producao = ui::label(QString(), 13, QFont::Medium, Colors::primary, this);
    _producao->setObjectName(QStringLiteral("Producao"));
    col->addWidget(_producao);
    _barra = new ColorProgressBar(4, this);
    _barra->setObjectName(QStringLiteral("BarraProducao"));
    col->addWidget(_barra);

    // Start and the arrow.
    auto *base = new QHBoxLayout;
    // Set once and not refreshed: the start comes from the item's own copy of the logging, and a
    // changed list makes the card build new items.
    auto *inicio = ui::label(QStringLiteral("Iniciado: ") +
                                 formatarInicio(_apontamento.dtIniProd, _apontamento.hrIniProd),
                             12, QFont::Normal, Colors::textMuted, this);
    inicio->setObjectName(QStringLiteral("Iniciado"));
    base->addWidget(inicio, 1);
    base->addWidget(new IconLabel(QStringLiteral("arrow_forward_ios"), Colors::warning, 18, this));
    col->addLayout(base);

    auto &ap = _container->get<ApontamentoProviders>();
    // The callbacks carry no data; they make the item read the providers again. The arguments used
    // here (the logging's department, and no filter for the OPs) therefore have to match those in
    // _atualizarNomes and _atualizarProducao, or the item would watch one list and show another.
    _departamentos = ap.departamentosProvider().watch(this, [this] { _atualizarNomes(); });
    _maquinas =
        ap.maquinasProvider(_apontamento.codDepto).watch(this, [this] { _atualizarNomes(); });
    _ops = ap.opsDisponiveisProvider(std::nullopt).watch(this, [this] { _atualizarProducao(); });

    // The provider hands out a reference and keeps the timer; the item stores just its address and
    // must not delete it.
    _timer = &_container->get<OpTimerProviders>().opTimerProvider(
        TimerIdentifier{.codOp = _apontamento.codOp,
                        .codOperador = _apontamento.codOperador,
                        .idApProd = _apontamento.idApProd,
                        .codMaq = _apontamento.codMaq});
    // With the item as context object, Qt drops the connection when the item is deleted. The timer
    // lives on after it, so a connection without that context would call into a dead item.
    connect(_timer, &OpTimerNotifier::stateChanged, this, [this] { _atualizarTimer(); });

    // First fill by hand, so the item is not blank until something changes. _timer has to be set
    // by now: _atualizarTimer and, through the accessible name, _atualizarNomes both ask
    // isPausado.
    _atualizarTimer();
    _atualizarNomes();
    _atualizarProducao();
}

// A timer that stands at zero without a reason counts as active, because it has not counted
// anything yet. A reason alone is enough for paused, even if the timer says it is running.
bool ActiveApontamentoItem::isPausado() const
{
    const OpTimerState &s = _timer->state();
    return s.motivoPausa().has_value() || (!s.isRunning() && s.elapsed().count() > 0);
}

// Splits the seconds into hours, minutes of the hour and seconds of the minute: 3725 gives 1, 125
// / 60 = 2 and 5, so "01:02:05". A negative time is shown as zero, and hours do not wrap into
// days: 360000 gives "100:00:00".
QString ActiveApontamentoItem::formatarTempo(std::chrono::seconds elapsed)
{
    const qint64 total = std::max<qint64>(0, elapsed.count());
    return dois(total / 3600) + QLatin1Char(':') + dois((total % 3600) / 60) + QLatin1Char(':') +
           dois(total % 60);
}

// Works on the texts alone, with no time zone shift and no check that the parts are in range.
// "2024-03-07" with "08:15:30" gives "07/03 08:15"; year and seconds are dropped.
QString ActiveApontamentoItem::formatarInicio(const std::optional<QString> &dtIniProd,
                                              const std::optional<QString> &hrIniProd)
{
    if (!dtIniProd || dtIniProd->isEmpty()) {
        return QStringLiteral("-");
    }
    const QStringList data = dtIniProd->split(QLatin1Char('-'));
    if (data.size() != 3) {
        return *dtIniProd;
    }
    const QString diaMes = data.at(2) + QLatin1Char('/') + data.at(1);
    if (hrIniProd) {
        // A time without a colon is left out instead of spoiling the whole text: "0815" leaves
        // just "07/03".
        const QStringList hora = hrIniProd->split(QLatin1Char(':'));
        if (hora.size() >= 2) {
            return diaMes + QLatin1Char(' ') + hora.at(0) + QLatin1Char(':') + hora.at(1);
        }
    }
    return diaMes;
}

// Each limit belongs to the higher band, and the order matters, since each test relies on those
// above it having failed. The value is not rounded first: 74.6 still gets the warning colour,
// although the text above the bar reads 75%.
QColor ActiveApontamentoItem::corProgresso(double percentual)
{
    if (percentual >= 100) {
        return Colors::success;
    }
    if (percentual >= 75) {
        return Colors::info;
    }
    if (percentual >= 50) {
        return Colors::warning;
    }
    return Colors::danger;
}

void ActiveApontamentoItem::_atualizarTimer()
{
    const OpTimerState &s = _timer->state();
    const bool pausado = isPausado();
    pintarPilula(_badgeFrame, _iconeBadge, _badge,
                 pausado ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                 pausado ? Colors::warning : Colors::success,
                 pausado ? kLaranjaEscuro : Colors::successDark);
    _badge->setText(pausado ? QStringLiteral("PAUSADO") : QStringLiteral("ATIVO"));

    // A logging with an end date has no running time to show, so its clock is hidden and not
    // painted. An empty text counts as no end, like a missing one.
    const bool emAndamento = !_apontamento.dtFimProd || _apontamento.dtFimProd->isEmpty();
    _relogio->setVisible(emAndamento);
    if (emAndamento) {
        pintarPilula(_relogio, _iconeRelogio, _tempo,
                     pausado ? QStringLiteral("pause") : QStringLiteral("timer"),
                     pausado ? Colors::warning : Colors::info,
                     pausado ? kLaranjaEscuro : Colors::infoDark);
        _tempo->setText(formatarTempo(s.elapsed()));
    }

    // A pause can lack a reason, when the timer merely stands still; the label is then hidden, so
    // no empty orange box remains.
    const bool comMotivo = pausado && s.motivoPausa().has_value();
    _motivo->setVisible(comMotivo);
    if (comMotivo) {
        _motivo->setText(QStringLiteral("Motivo: ") + *s.motivoPausa());
    }
    _atualizarNomeAcessivel();
}

void ActiveApontamentoItem::_atualizarNomeAcessivel()
{
    // What a screen reader says for the item: which logging it continues (not its clock, which
    // changes every second).
    const QString nome = QStringLiteral("OP ") + QString::number(_apontamento.codOp) +
                         QStringLiteral(" – ") + _departamento->text() + QStringLiteral(", ") +
                         _maquina->text() +
                         (isPausado() ? QStringLiteral(", pausado") : QStringLiteral(", ativo"));
    // Clock changes lead here too, though the name seldom differs; the comparison keeps assistive
    // software from being told of a change that is none.
    if (accessibleName() != nome) {
        setAccessibleName(nome);
    }
}

// Picks each name in three steps, a later one replacing an earlier: the bare code ("Depto 7"), the
// name in the terminal's memory, then the name in the loaded list. So there is something to show
// at once, and it improves when a watched list arrives.
void ActiveApontamentoItem::_atualizarNomes()
{
    auto &ap = _container->get<ApontamentoProviders>();
    QString departamento = QStringLiteral("Depto ") + QString::number(_apontamento.codDepto);
    QString maquina = QStringLiteral("Máq ") + QString::number(_apontamento.codMaq);
    // Without the lists (the server is away) the names this terminal remembers of the logging.
    if (_apontamento.idApProd) {
        if (const auto r = _container->get<MemoriaTerminal>().restauracao(*_apontamento.idApProd)) {
            // The memory is looked up by logging, yet the codes are compared as well: if the
            // logging now has another department or machine, the remembered name would belong to
            // the old one.
            if (r->departamento.codDepto == _apontamento.codDepto) {
                departamento = r->departamento.descDepto;
            }
            if (r->maquina.codMaq == _apontamento.codMaq) {
                maquina = r->maquina.descMaq;
            }
        }
    }
    // With no list at hand, or a list that lacks the code, the name found so far stays.
    if (const auto *lista = ap.departamentosProvider().peek().valueOrNull()) {
        for (const Departamento &d : *lista) {
            if (d.codDepto == _apontamento.codDepto) {
                departamento = d.descDepto;
                break;
            }
        }
    }
    _departamento->setText(departamento);

    if (const auto *lista = ap.maquinasProvider(_apontamento.codDepto).peek().valueOrNull()) {
        for (const Maquina &m : *lista) {
            if (m.codMaq == _apontamento.codMaq) {
                maquina = m.descMaq;
                break;
            }
        }
    }
    _maquina->setText(maquina);
    _atualizarNomeAcessivel();
}

// Combines the logging's own count with the planned quantity of its OP. 150 made of 200 gives
// "Produzido: 150 / 200 (75%)" and a bar at 0.75 in the info colour. Without the OP or a positive
// quantity just the count is shown and the bar is hidden; a missing count is taken as 0.
void ActiveApontamentoItem::_atualizarProducao()
{
    const int produzido = _apontamento.qtProduzida.value_or(0);
    QString texto = QStringLiteral("Produzido: ") + QString::number(produzido);
    std::optional<double> percentual;
    const auto *ops = _container->get<ApontamentoProviders>()
                          .opsDisponiveisProvider(std::nullopt)
                          .peek()
                          .valueOrNull();
    if (ops) {
        for (const OrdemProducao &op : *ops) {
            if (op.codOp == _apontamento.codOp) {
                if (op.qtdeProduzir && *op.qtdeProduzir > 0) {
                    // The test above keeps zero out of this division. More than planned goes past
                    // 100: 250 of 200 gives 125, and the bar is handed 1.25.
                    percentual = produzido * 100.0 / *op.qtdeProduzir;
                    texto += QStringLiteral(" / ") + QString::number(*op.qtdeProduzir) +
                             QStringLiteral(" (") +
                             QString::number(static_cast<qint64>(std::llround(*percentual))) +
                             QStringLiteral("%)");
                }
                break;
            }
        }
    }
    _producao->setText(texto);
    _barra->setVisible(percentual.has_value());
    if (percentual) {
        _barra->setValue(*percentual / 100.0, corProgresso(*percentual));
    }
}

// --- ActiveApontamentosCard ------------------------------------------------------------------

ActiveApontamentosCard::ActiveApontamentosCard(StateContainer &container, int codOperador,
                                               QWidget *parent)
    : QFrame(parent), _container(&container), _codOperador(codOperador)
{
    setObjectName(QStringLiteral("ActiveApontamentosCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#ActiveApontamentosCard { background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(Theme::cssAlpha(Colors::warning, 0.08), Theme::cssAlpha(Colors::warning, 0.5)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(8);
    auto *titulo = new QHBoxLayout;
    titulo->setSpacing(8);
    titulo->addWidget(new IconLabel(QStringLiteral("play_circle"), Colors::warning, 24, this));
    auto *rotulo =
        ui::label(QStringLiteral("APONTAMENTOS ATIVOS"), 16, QFont::Bold, kLaranjaEscuro, this);
    rotulo->setWordWrap(false);
    titulo->addWidget(rotulo);
    titulo->addStretch(1);
    col->addLayout(titulo);
    col->addWidget(ui::label(QStringLiteral("Continue de onde parou"), 13, QFont::Normal,
                             Colors::textMuted, this));
    col->addWidget(ui::divider(this, QColor(0xFF, 0xCC, 0x80)));
    // Holds just the items, apart from the heading, so _rebuild can empty it without touching the
    // title rows.
    _lista = new QVBoxLayout;
    _lista->setSpacing(8);
    col->addLayout(_lista);

    _watch = _container->get<ApontamentoProviders>()
                 .apontamentosAtivosProvider(_codOperador)
                 .watch(this, [this] { _rebuild(); });
    // Called directly as well, so a list that is already loaded shows at once and the card starts
    // hidden without one.
    _rebuild();
}

QList<ActiveApontamentoItem *> ActiveApontamentosCard::itens() const
{
    // Searches the child tree, not the layout. Items that _rebuild has replaced are still children
    // until the event loop deletes them, so right after a rebuild the result can hold old ones
    // too.
    return findChildren<ActiveApontamentoItem *>();
}

void ActiveApontamentosCard::_rebuild()
{
    const auto &v =
        _container->get<ApontamentoProviders>().apontamentosAtivosProvider(_codOperador).peek();
    // The same failure can come through several rebuilds; remembering the last text keeps it to
    // one log line.
    if (v.hasError() && v.errorText() != _ultimoErro) {
        _ultimoErro = v.errorText();
        OLOG(lcApp) << QStringLiteral("Erro ao carregar apontamentos ativos: ") + v.errorText();
    }
    // takeAt hands over the layout item, which is deleted here, but its widget is still a child of
    // the card. The widget is hidden at once, so it does not show beside its successor, and
    // deleted later, in case one of its own signals is still being delivered.
    while (QLayoutItem *item = _lista->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<ApontamentoProducao> *lista = v.valueOrNull();
    if (!lista || lista->isEmpty()) {
        hide();
        return;
    }
    for (const ApontamentoProducao &a : *lista) {
        auto *item = new ActiveApontamentoItem(*_container, a, this);
        // The lambda holds its own copy of the logging, because the provider's list can be
        // replaced before the tap. The returned task is not awaited; the coroutine carries on by
        // itself after each suspension.
        connect(item, &ActiveApontamentoItem::clicked, this,
                [this, a] { _continuarApontamento(a); });
        _lista->addWidget(item);
    }
    show();
}

// Takes the logging by value because the coroutine suspends, and the lambda that passed it dies
// with its item if the card rebuilds meanwhile. The order is: gather the four objects, fall back
// to the memory, release the lock, then apply the result or drop it.
QCoro::Task<> ActiveApontamentosCard::_continuarApontamento(ApontamentoProducao apontamento)
{
    const QString id =
        apontamento.idApProd ? QString::number(*apontamento.idApProd) : QStringLiteral("null");
    const QString nulo = QStringLiteral("null");
    OLOG(lcApp) << QStringLiteral("🔵 [CONTINUAR] Clicou para continuar apontamento ID: ") + id;
    OLOG(lcApp) << QStringLiteral("🔵 [CONTINUAR] OP: ") + QString::number(apontamento.codOp) +
                       QStringLiteral(", Qtd Produzida: ") +
                       (apontamento.qtProduzida ? QString::number(*apontamento.qtProduzida) : nulo);
    OLOG(lcApp) << QStringLiteral("🔵 [CONTINUAR] dtIniProd: ") +
                       apontamento.dtIniProd.value_or(nulo) + QStringLiteral(", hrIniProd: ") +
                       apontamento.hrIniProd.value_or(nulo);

    // One "continuar" per tap sequence: a double tap, or a tap while one is under way, starts
    // nothing more.
    if (_continuando) {
        OLOG(lcApp) << QStringLiteral("🔵 [CONTINUAR] Ignorado: um continuar já está em andamento");
        co_return;
    }
    // Set before the first co_await and cleared after the last one, so it covers the whole wait.
    _continuando = true;
    // The card may be destroyed during each co_await below. What is needed afterwards is taken out
    // first: the container and, through it, the providers.
    QPointer<ActiveApontamentosCard> alive(this);
    StateContainer *container = _container; // outlives the screen
    auto &ap = container->get<ApontamentoProviders>();
    std::optional<ApontamentoFlowNotifier::Restauracao> restauracao;
    std::exception_ptr erro;
    try {
        ApontamentoRepository &repo = ap.apontamentoRepositoryProvider();

        // The logging carries codes, while the flow needs the full objects, so each code is looked
        // up in a list from the repository. The first one missing throws, which skips the
        // remaining requests.
        const QList<OrdemProducao> ops = co_await repo.listarOPsDisponiveis(std::nullopt);
        const auto op = std::find_if(ops.cbegin(), ops.cend(), [&](const OrdemProducao &o) {
            return o.codOp == apontamento.codOp;
        });
        if (op == ops.cend()) {
            throw AppException(QStringLiteral("OP ") + QString::number(apontamento.codOp) +
                               QStringLiteral(" não encontrada"));
        }

        const QList<Departamento> departamentos = co_await repo.listarDepartamentos();
        const auto depto =
            std::find_if(departamentos.cbegin(), departamentos.cend(),
                         [&](const Departamento &d) { return d.codDepto == apontamento.codDepto; });
        if (depto == departamentos.cend()) {
            throw AppException(QStringLiteral("Departamento não encontrado"));
        }

        const QList<Maquina> maquinas = co_await repo.listarMaquinas(apontamento.codDepto);
        const auto maquina =
            std::find_if(maquinas.cbegin(), maquinas.cend(),
                         [&](const Maquina &m) { return m.codMaq == apontamento.codMaq; });
        if (maquina == maquinas.cend()) {
            throw AppException(QStringLiteral("Máquina não encontrada"));
        }

        const QList<Operador> operadores = co_await repo.listarOperadores();
        const auto operador =
            std::find_if(operadores.cbegin(), operadores.cend(), [&](const Operador &o) {
                return o.codOperador == apontamento.codOperador;
            });
        if (operador == operadores.cend()) {
            throw AppException(QStringLiteral("Operador não encontrado"));
        }
        // Copies the found objects while the lists the iterators point into are still alive; those
        // lists end with the try block.
        restauracao = ApontamentoFlowNotifier::Restauracao{apontamento, *depto, *maquina, *op,
                                                           *operador};
    } catch (...) {
        // After this block either restauracao or erro is set, so the failure branch below has an
        // error to report.
        erro = std::current_exception();
    }
    // The server cannot be reached: a logging this terminal worked on goes on as it knows it
    // (what is typed waits in the journal).
    if (!restauracao && erro && servidorAusente(erro) && apontamento.idApProd) {
        restauracao = container->get<MemoriaTerminal>().restauracao(*apontamento.idApProd);
        if (restauracao) {
            // The tapped logging replaces the remembered one, so the values shown on the card go
            // on; the other objects stay as remembered.
            restauracao->apontamento = apontamento;
            OLOG(lcApp) << QStringLiteral("💾 [CONTINUAR] Servidor sem resposta: apontamento ") +
                               id + QStringLiteral(" retomado pela memória do terminal");
        }
    }
    // Released ahead of the returns below, on success as on failure, or one failed attempt would
    // block the taps after it.
    if (alive) {
        _continuando = false;
    }
    if (!restauracao) {
        const QString texto = errorText(erro);
        OLOG(lcApp) << QStringLiteral("🔴 [CONTINUAR] Erro ao continuar apontamento: ") + texto;
        if (alive) {
            Notices::failure(this, QStringLiteral("Erro ao continuar: ") + texto, 3000);
            // The keyboard goes back to the badge: the next read must not tap this card again.
            Q_EMIT continuarFalhou();
        }
        co_return;
    }
    // Applied only while its card is still shown and the flow is still at the identification:
    // an answer that comes after the operator moved on, or another operator identified, is
    // dropped.
    if (!alive || ap.apontamentoFlowProvider().state().step !=
                      ApontamentoFlowStep::identificacaoOperador) {
        OLOG(lcApp) << QStringLiteral("🔵 [CONTINUAR] Resposta tardia descartada: apontamento ") +
                           id + QStringLiteral(" (a tela já mudou)");
        co_return;
    }
    OLOG(lcApp) << QStringLiteral(
                       "🔵 [CONTINUAR] Chamando restaurarApontamentoAtivo com apontamento ID: ") +
                       id;
    // The result is moved away here, so the notice below takes its OP from apontamento.
    ap.apontamentoFlowProvider().restaurarApontamentoAtivo(std::move(*restauracao));
    OLOG(lcApp) << QStringLiteral("🔵 [CONTINUAR] restaurarApontamentoAtivo executado");
    // Asked again because the change of step can destroy the card during the call.
    if (alive) {
        Notices::success(this,
                         QStringLiteral("Continuando OP ") + QString::number(apontamento.codOp) +
                             QStringLiteral(" - Apontamento ") + id,
                         2000);
    }
}
