#include "features/dashboard/apontamentos/tela_apontamento_view.h"

#include "core/constants/app_constants.h"
#include "core/helper/clock.h"
#include "core/helper/logging.h"
#include "core/providers/apontamento_flow_notifier.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/state/state_container.h"
#include "core/widgets/bloqueio_f5/bloqueio_f5_wrapper.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"
#include "features/dashboard/apontamentos/widgets/apontamento_header.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/cycle_flow_stepper.h"
#include "features/dashboard/apontamentos/widgets/form_fields.h"
#include "features/dashboard/apontamentos/widgets/inspecoes_tecnicas_list_widget.h"
#include "features/dashboard/apontamentos/widgets/inspection_alert_banner.h"
#include "features/dashboard/apontamentos/widgets/ops_filhas_section.h"
#include "features/dashboard/apontamentos/widgets/progresso_op_widget.h"
#include "presentation/widgets/web_pdf_viewer.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLocale>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <algorithm>

namespace {

const QColor kVerdeAtivo(0x27, 0xAE, 0x60);

QString orNull(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("null");
}
QString orNull(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}
QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Removes and deletes every item of a layout.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr); // gone from the screen's children at once
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

QWidget *centredSpinner(int stripHeight = 0)
{
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 8, 0, 8);
    l->addWidget(new Spinner(32), 0, Qt::AlignCenter);
    if (stripHeight > 0) {
        box->setFixedHeight(stripHeight);
    }
    return box;
}

QLabel *centredRed(const QString &text)
{
    auto *l = ui::label(text, 14, QFont::Normal, Colors::danger);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// --- InfoHistoryPanel ----------------------------------------------------------------------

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

// --- TelaApontamentoView -------------------------------------------------------------------

TelaApontamentoView::TelaApontamentoView(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("TelaApontamentoView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    _pages = new QStackedLayout(content);
    layout->addWidget(new BloqueioF5Wrapper(content, this));
    _buildPages();
    connect(&flow(), &ApontamentoFlowNotifier::stateChanged, this, [this] { _onFlowChanged(); });
    _onFlowChanged();
}

TelaApontamentoView::~TelaApontamentoView() = default;

ApontamentoFlowNotifier &TelaApontamentoView::flow() const
{
    return providers().apontamentoFlowProvider();
}

ApontamentoProviders &TelaApontamentoView::providers() const
{
    return _container->get<ApontamentoProviders>();
}

InspecaoProviders &TelaApontamentoView::inspecao() const
{
    return _container->get<InspecaoProviders>();
}

int TelaApontamentoView::codOp() const
{
    const auto &op = flow().state().opSelecionada;
    return op ? op->codOp : 0;
}

TimerIdentifier TelaApontamentoView::timerKey(const ApontamentoFlowState &state)
{
    TimerIdentifier key;
    key.codOp = state.opSelecionada ? state.opSelecionada->codOp : 0;
    key.codOperador = state.operadorSelecionado ? state.operadorSelecionado->codOperador : 0;
    key.idApProd = state.apontamentoAtivo ? state.apontamentoAtivo->idApProd : std::nullopt;
    key.codMaq = state.maquinaSelecionada ? std::optional<int>(state.maquinaSelecionada->codMaq)
                                          : std::nullopt;
    return key;
}

OpTimerNotifier *TelaApontamentoView::timer() const
{
    const auto &s = flow().state();
    if (!s.opSelecionada || !s.operadorSelecionado) {
        return nullptr;
    }
    return &_container->get<OpTimerProviders>().opTimerProvider(timerKey(s));
}

QString TelaApontamentoView::_formatarTempo(std::chrono::seconds duration)
{
    const qint64 total = duration.count();
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

QString TelaApontamentoView::_formatUtcDateTime(const std::optional<QString> &date,
                                                const std::optional<QString> &time,
                                                const QString &pattern)
{
    if (!date || !time) {
        return QStringLiteral("-");
    }
    QString t = *time;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        t.truncate(dot);
    }
    const QDateTime utc =
        QDateTime::fromString(*date + QLatin1Char('T') + t + QLatin1Char('Z'), Qt::ISODate);
    if (!utc.isValid()) {
        return QStringLiteral("-");
    }
    return QLocale(QStringLiteral("pt_BR")).toString(utc.toLocalTime(), pattern);
}

// --- pages ---------------------------------------------------------------------------------

void TelaApontamentoView::_buildPages()
{
    // 1. Starting.
    auto *iniciando = new InfoCard(QStringLiteral("Iniciando Apontamento"));
    iniciando->body()->addWidget(new Spinner(40), 0, Qt::AlignCenter);
    _iniciandoPage = new QWidget;
    auto *il = new QVBoxLayout(_iniciandoPage);
    il->addWidget(iniciando);
    il->addStretch(1);
    _pages->addWidget(_iniciandoPage);

    // 2. Error without OP or operator.
    auto *erro = new InfoCard(QStringLiteral("Erro"));
    erro->body()->addWidget(new IconLabel(QStringLiteral("error"), Colors::danger, 64), 0,
                            Qt::AlignCenter);
    _erroTexto = ui::label(QString(), 15, QFont::Normal, Colors::danger);
    _erroTexto->setAlignment(Qt::AlignCenter);
    erro->body()->addWidget(_erroTexto);
    auto *voltar =
        ui::filledButton(QStringLiteral("Voltar"), Colors::primary, QStringLiteral("arrow_back"));
    connect(voltar, &QPushButton::clicked, this, [this] { flow().voltarEtapa(); });
    erro->body()->addWidget(voltar, 0, Qt::AlignCenter);
    _erroPage = new QWidget;
    auto *el = new QVBoxLayout(_erroPage);
    el->addWidget(erro);
    el->addStretch(1);
    _pages->addWidget(_erroPage);

    // 3. Normal: the regions in one centred column. The column takes its whole height: the
    // page that hosts the logging flow scrolls it.
    _normalPage = new QWidget;
    _normalPage->setObjectName(QStringLiteral("TelaApontamentoNormal"));
    auto *centre = new QHBoxLayout(_normalPage);
    centre->setContentsMargins(0, 0, 0, 0);
    _column = new QWidget(_normalPage);
    _column->setObjectName(QStringLiteral("TelaApontamentoColumn"));
    centre->addWidget(_column, 1, Qt::AlignTop);
    auto *col = new QVBoxLayout(_column);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);

    _headerHost = new QVBoxLayout;
    col->addLayout(_headerHost);
    col->addSpacing(16);
    _alertHost = new QVBoxLayout;
    col->addLayout(_alertHost);
    _buildCombinedControlWidget();
    col->addWidget(_control);
    col->addSpacing(16);
    _progressHost = new QVBoxLayout;
    col->addLayout(_progressHost);
    col->addSpacing(16);
    _stepperHost = new QVBoxLayout;
    col->addLayout(_stepperHost);
    _buildInfoAndHistoryPanel();
    col->addWidget(_infoPanel);
    col->addStretch(1);
    _pages->addWidget(_normalPage);
}

void TelaApontamentoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_column) {
        _column->setMaximumWidth(responsiveValue(this, QWIDGETSIZE_MAX, 900, 1400, 1200));
    }
}

void TelaApontamentoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_column) {
        _column->setMaximumWidth(responsiveValue(this, QWIDGETSIZE_MAX, 900, 1400, 1200));
    }
    if (!_sequenciaAgendada) {
        _sequenciaAgendada = true;
        // Right after the first frame, once.
        QTimer::singleShot(0, this, [this] { _sequenciaInicial(); });
    }
}

// --- start-up ------------------------------------------------------------------------------

QCoro::Task<> TelaApontamentoView::_sequenciaInicial()
{
    QPointer<TelaApontamentoView> alive(this);
    ApontamentoFlowNotifier &fl = flow();
    StateContainer &container = *_container;
    const QString tag = QStringLiteral("🔍 [TELA_APONTAMENTO] ");

    const ApontamentoFlowState primeira = fl.state();
    const auto &ativo = primeira.apontamentoAtivo;
    OLOG(lcApp) << tag + QStringLiteral("apontamentoAtivo: ") +
                       orNull(ativo ? ativo->idApProd : std::nullopt);
    if (!ativo) {
        OLOG(lcApp) << tag + QStringLiteral("Iniciando novo apontamento");
        fl.iniciarApontamento(); // not awaited: it runs while the screen waits below
    } else {
        OLOG(lcApp) << tag + QStringLiteral("Continuando apontamento existente ID: ") +
                           orNull(ativo->idApProd);
        OLOG(lcApp) << tag + QStringLiteral("dtIniProd: ") + orNull(ativo->dtIniProd);
        OLOG(lcApp) << tag + QStringLiteral("hrIniProd: ") + orNull(ativo->hrIniProd);
    }

    co_await container.clock().delay(1000);
    if (!alive) {
        co_return;
    }

    const ApontamentoFlowState segunda = fl.state();
    if (!segunda.opSelecionada || !segunda.operadorSelecionado) {
        _sequenciaConcluida = true;
        co_return;
    }
    OpTimerNotifier &t = container.get<OpTimerProviders>().opTimerProvider(timerKey(segunda));
    const OpTimerState estado = t.state();
    const qint64 s = estado.elapsed().count();
    OLOG(lcApp) << tag + QStringLiteral("Timer state: isRunning=") + boolText(estado.isRunning()) +
                       QStringLiteral(", elapsed=") + QString::number(s) +
                       QStringLiteral("s, motivoPausa=") + orNull(estado.motivoPausa());

    const bool semApontamento = !segunda.apontamentoAtivo.has_value();
    if (semApontamento) {
        OLOG(lcApp) << tag + QStringLiteral("Novo apontamento - timer começa do zero");
    } else if (!estado.id() || s < 0) {
        OLOG(lcApp) << tag + QStringLiteral(
                                 "Timer provider não conhece este apontamento ainda - aguardando "
                                 "sincronização com servidor");
    } else {
        OLOG(lcApp) << tag +
                           QStringLiteral(
                               "Timer provider já conhece este apontamento - usando tempo: ") +
                           QString::number(s) + QStringLiteral("s (") +
                           _formatarTempo(estado.elapsed()) + QStringLiteral(")");
    }

    if (estado.isRunning()) {
        OLOG(lcApp) << tag + QStringLiteral("Timer já está rodando - não faz nada");
    } else if (estado.motivoPausa()) {
        OLOG(lcApp) << tag + QStringLiteral("Timer está pausado (") + *estado.motivoPausa() +
                           QStringLiteral(") - mantém pausado");
    } else if (s >= 1) {
        OLOG(lcApp) << tag + QStringLiteral("Timer tem tempo acumulado (") + QString::number(s) +
                           QStringLiteral(
                               "s) mas não está rodando - mantém parado (hot reload detectado)");
    } else if (semApontamento) {
        OLOG(lcApp) << tag + QStringLiteral("Novo apontamento - iniciando timer com 0s");
        t.start();
    } else {
        OLOG(lcApp) << QStringLiteral("⚠️ [TELA_APONTAMENTO] Apontamento ativo existe (") +
                           orNull(segunda.apontamentoAtivo->idApProd) +
                           QStringLiteral(
                               ") mas timer local está zerado. Evitando auto-start para prevenir "
                               "reset.");
    }
    _sequenciaConcluida = true;
}

// --- rebuilding from the flow --------------------------------------------------------------

void TelaApontamentoView::_onFlowChanged()
{
    const ApontamentoFlowState &s = flow().state();
    Estado novo = Estado::normal;
    if (s.isLoading && !s.apontamentoAtivo) {
        novo = Estado::iniciando;
    } else if (s.error) {
        OLOG(lcApp) << QStringLiteral("Erro no flowState: ") + *s.error;
        if (!s.opSelecionada || !s.operadorSelecionado) {
            novo = Estado::erro;
            _erroTexto->setText(*s.error);
        } else {
            const QString error = *s.error;
            QTimer::singleShot(0, this, [this, error] {
                if (isVisible()) {
                    OLOG(lcApp) << QStringLiteral("⚠️ [TELA_APONTAMENTO] ") + error;
                }
            });
        }
    }
    _estado = novo;
    QWidget *pagina = novo == Estado::iniciando ? _iniciandoPage
                      : novo == Estado::erro    ? _erroPage
                                                : _normalPage;
    // Only the page shown counts for the screen's size.
    for (QWidget *p : {_iniciandoPage, _erroPage, _normalPage}) {
        p->setSizePolicy(p == pagina ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                     : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
    _pages->setCurrentWidget(pagina);
    _rewatch(s);
    _refreshAll();
}

void TelaApontamentoView::_rewatch(const ApontamentoFlowState &s)
{
    // The timer of the OP and machine: only its running flag is shown here.
    OpTimerNotifier *t = timer();
    if (t != _watchedTimer) {
        disconnect(_timerConnection);
        _watchedTimer = t;
        if (t) {
            _timerConnection = connect(t, &OpTimerNotifier::stateChanged, this,
                                       [this] { _buildCombinedControlWidget(); });
        }
    }

    const int op = s.opSelecionada ? s.opSelecionada->codOp : 0;
    if (_watchedCodOp == op) {
        return;
    }
    _watchedCodOp = op;
    auto &ap = providers();
    _produtoWatch = inspecao().produtoPorOPProvider(op).watch(this, [this] { _buildNewHeader(); });
    _deptosWatch = ap.progressoDepartamentosProvider(op).watch(this, [this] {
        _buildCombinedControlWidget();
        _buildCycleFlowStepper();
    });
    _progressoWatch = ap.progressoOPProvider(op).watch(this, [this] { _buildProgressSection(); });
    _historicoWatch = ap.apontamentosPorOPProvider(op).watch(this, [this] { _buildHistoryList(); });
    _filhasWatch = ap.opsFilhasProvider(op).watch(this, [this] { _buildOpsFilhas(); });
    if (_inspecoes) {
        _inspecoes->setCodOp(op);
    }
}

void TelaApontamentoView::_refreshAll()
{
    _buildNewHeader();
    _buildInspectionAlert();
    _buildCombinedControlWidget();
    _buildProgressSection();
    _buildCycleFlowStepper();
    _buildHistoryList();
    _buildOpsFilhas();
}

// --- regions -------------------------------------------------------------------------------

void TelaApontamentoView::_buildNewHeader()
{
    if (!_headerHost) {
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    ApontamentoHeaderInputs in;
    in.op = s.opSelecionada;
    in.departamento = s.departamentoSelecionado;
    in.maquina = s.maquinaSelecionada;
    in.operador = s.operadorSelecionado;
    in.apontamentoAtivo = s.apontamentoAtivo;
    const auto &produto = inspecao().produtoPorOPProvider(codOp()).peek();
    if (produto.isLoading()) {
        in.nomeProduto = QStringLiteral("Carregando...");
    } else if (produto.hasError()) {
        in.nomeProduto = QStringLiteral("Erro ao carregar produto");
    } else {
        const std::optional<ProdutoInspecao> p = produto.value();
        if (p) {
            in.nomeProduto = p->produto;
            if (p->codigo) {
                in.codigoProduto = QString::number(*p->codigo);
            }
        }
        QPointer<TelaApontamentoView> self(this);
        const std::optional<QString> imagem = p ? p->prodImagem : std::nullopt;
        in.onImagem = [self, imagem] {
            if (!self) {
                return;
            }
            if (imagem) {
                self->_showPDFViewer(*imagem, QStringLiteral("Imagem do Produto"));
            } else {
                Notices::show(self, Notice{QStringLiteral("Nenhuma imagem disponível."),
                                           QColor(0x32, 0x32, 0x32),
                                           4000,
                                           {},
                                           {},
                                           {}});
            }
        };
        in.onDesenho = [self, imagem] {
            if (!self) {
                return;
            }
            if (imagem && !imagem->isEmpty()) {
                self->_showPDFViewer(*imagem, QStringLiteral("Desenho Técnico"));
            } else {
                Notices::show(self, Notice{QStringLiteral("Nenhum desenho técnico disponível."),
                                           QColor(0x32, 0x32, 0x32),
                                           4000,
                                           {},
                                           {},
                                           {}});
            }
        };
        in.onInspecao = [self] {
            if (self) {
                self->_abrirInspecao();
            }
        };
    }
    if (!_header) {
        _header = new ApontamentoHeader(*_container, in);
        _headerHost->addWidget(_header);
    } else {
        _header->setInputs(in);
    }
}

void TelaApontamentoView::_buildInspectionAlert()
{
    if (!_alertHost) {
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    const bool mostra = s.opSelecionada && s.departamentoSelecionado;
    if (!mostra) {
        if (_alert) {
            _alert->hide();
            _alert->setParent(nullptr);
            _alert->deleteLater();
            _alert = nullptr;
        }
        return;
    }
    if (!_alert) {
        QPointer<TelaApontamentoView> self(this);
        _alert = new InspectionAlertBanner(*_container, codOp(), [self] {
            if (self) {
                self->_abrirInspecao();
            }
        });
        _alertHost->addWidget(_alert); // it hides itself when there is nothing to say
    } else {
        _alert->setCodOp(codOp());
    }
}

void TelaApontamentoView::_buildCombinedControlWidget()
{
    if (!_control) {
        QPointer<TelaApontamentoView> self(this);
        _control = new CombinedControlWidget({.registrar =
                                                  [self](int q) {
                                                      if (self)
                                                          self->_registrarProducaoParcial(q);
                                                  },
                                              .pausar =
                                                  [self] {
                                                      if (self)
                                                          self->_showPauseReasonDialog();
                                                  },
                                              .continuar =
                                                  [self] {
                                                      if (self)
                                                          self->_continuar();
                                                  },
                                              .finalizar =
                                                  [self] {
                                                      if (self)
                                                          self->_finalizarApontamento();
                                                  },
                                              .refugo =
                                                  [self] {
                                                      if (self)
                                                          self->_showRefugoDialog();
                                                  }});
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    CombinedControlWidget::Inputs in;
    in.isLoading = s.isLoading;
    OpTimerNotifier *t = _watchedTimer;
    in.isRunning = t && s.opSelecionada && s.operadorSelecionado ? t->state().isRunning() : false;
    const auto &deptos = providers().progressoDepartamentosProvider(codOp()).peek();
    if (deptos.hasData() && !deptos.value().isEmpty()) {
        const auto &lista = deptos.value();
        const ProgressoDepto *entry = &lista.first();
        if (s.departamentoSelecionado) {
            for (const auto &d : lista) {
                if (d.codDepto == s.departamentoSelecionado->codDepto) {
                    entry = &d;
                    break;
                }
            }
        }
        in.qtdeMaxima = entry->qtdeMaxima;
        in.qtdeJaApontada = entry->qtdeProduzida;
        in.departamentoCompleto = entry->qtdeMaxima && entry->qtdeProduzida >= *entry->qtdeMaxima;
    }
    _control->setInputs(in);
}

void TelaApontamentoView::_buildProgressSection()
{
    if (!_progressHost) {
        return;
    }
    const auto &v = providers().progressoOPProvider(codOp()).peek();
    const auto &ativo = flow().state().apontamentoAtivo;
    const std::optional<int> nestaSessao = ativo ? ativo->qtProduzida : std::nullopt;
    if (v.hasData()) {
        if (_progresso) {
            _progresso->setProgresso(v.value(), nestaSessao); // keeps its expanded section
            return;
        }
        clearLayout(_progressHost);
        _progresso = new ProgressoOPWidget(v.value(), nestaSessao);
        _progressHost->addWidget(_progresso);
        return;
    }
    clearLayout(_progressHost);
    _progresso = nullptr;
    auto *card = new InfoCard(QStringLiteral("Progresso"));
    if (v.isLoading()) {
        card->body()->addWidget(centredSpinner());
    } else {
        card->body()->addWidget(
            centredRed(QStringLiteral("Erro ao carregar progresso: ") + v.errorText()));
    }
    _progressHost->addWidget(card);
}

void TelaApontamentoView::_buildCycleFlowStepper()
{
    if (!_stepperHost) {
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    const auto &v = providers().progressoDepartamentosProvider(codOp()).peek();
    const std::optional<int> atual = s.departamentoSelecionado
                                         ? std::optional<int>(s.departamentoSelecionado->codDepto)
                                         : std::nullopt;
    if (s.opSelecionada && v.hasData() && !v.value().isEmpty()) {
        if (_stepper) {
            _stepper->setDepartamentos(v.value(), atual);
            return;
        }
        clearLayout(_stepperHost);
        QPointer<TelaApontamentoView> self(this);
        _stepper = new CycleFlowStepper(v.value(), atual, [self](const ProgressoDepto &d) {
            if (self) {
                self->_onStepAction(d);
            }
        });
        _stepperHost->addWidget(_stepper);
        _stepperHost->addSpacing(16);
        return;
    }
    clearLayout(_stepperHost);
    _stepper = nullptr;
    if (s.opSelecionada && v.isLoading()) {
        _stepperHost->addWidget(centredSpinner(60));
    }
}

void TelaApontamentoView::_onStepAction(const ProgressoDepto &depto)
{
    Notices::show(this, Notice{QStringLiteral("Departamento selecionado: ") + depto.descDepto,
                               Colors::success,
                               2000,
                               {},
                               {},
                               {}});
}

void TelaApontamentoView::_buildInfoAndHistoryPanel()
{
    _infoPanel = new InfoHistoryPanel;
    _infoPanel->setObjectName(QStringLiteral("InfoHistoryPanel"));

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("HistoricoBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral(
            "#HistoricoBox { background: white; border: 1px solid %1; border-radius: 12px; }")
            .arg(Theme::cssAlpha(Colors::border, 0.5)));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    auto *section = new ExpandableSection(QStringLiteral("Histórico de Apontamentos"),
                                          QStringLiteral("history"));
    section->setObjectName(QStringLiteral("HistoricoSection"));
    if (auto *title = section->header()->findChild<QLabel *>(); title) {
        title->setFont(Theme::font(16, QFont::Bold));
    }
    auto *items = new QWidget;
    _historyItems = new QVBoxLayout(items);
    _historyItems->setContentsMargins(8, 4, 8, 8);
    _historyItems->setSpacing(8);
    auto *scroll = new FitScrollArea(items); // as tall as its entries, at most 600
    scroll->setObjectName(QStringLiteral("HistoricoScroll"));
    scroll->setMaximumHeight(600);
    section->setContent(scroll);
    boxLayout->addWidget(section);
    _infoPanel->setHistorico(box);

    QPointer<TelaApontamentoView> self(this);
    _inspecoes = new InspecoesTecnicasListWidget(*_container, codOp(), [self] {
        if (self) {
            self->_abrirInspecao();
        }
    });
    _infoPanel->setInspecoes(_inspecoes);
}

void TelaApontamentoView::_buildHistoryList()
{
    if (!_historyItems) {
        return;
    }
    clearLayout(_historyItems);
    const auto &v = providers().apontamentosPorOPProvider(codOp()).peek();
    if (v.isLoading()) {
        _historyItems->addWidget(centredSpinner());
    } else if (v.hasError()) {
        _historyItems->addWidget(
            ui::label(QStringLiteral("Erro ao carregar apontamentos: ") + v.errorText(), 14,
                      QFont::Normal, Colors::danger));
    } else if (v.value().isEmpty()) {
        _historyItems->addWidget(ui::label(QStringLiteral("Nenhum apontamento encontrado."), 14,
                                           QFont::Normal, Colors::textMuted));
    } else {
        QList<ApontamentoProducao> lista = v.value();
        std::stable_sort(lista.begin(), lista.end(), [](const auto &a, const auto &b) {
            return a.idApProd.value_or(0) < b.idApProd.value_or(0);
        });
        for (const auto &a : lista) {
            _historyItems->addWidget(_buildHistoricoItem(a));
        }
    }
}

QWidget *TelaApontamentoView::_buildHistoricoItem(const ApontamentoProducao &a)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("HistoricoItem"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral(
            "#HistoricoItem { background: white; border: 1px solid %1; border-radius: 10px; }")
            .arg(Theme::cssAlpha(Colors::border, 0.5)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *circle = new QFrame(card);
    circle->setObjectName(QStringLiteral("HistoricoIcone"));
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(
        QStringLiteral("#HistoricoIcone { background: #E3F2FD; border-radius: 20px; }"));
    auto *cl = new QVBoxLayout(circle);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new IconLabel(QStringLiteral("history"), Colors::info, 22, circle), 0,
                  Qt::AlignCenter);
    row->addWidget(circle, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = ui::label(QStringLiteral("Apontamento #") + orNull(a.idApProd), 15,
                            QFont::DemiBold, Colors::primary, card);
    title->setObjectName(QStringLiteral("HistoricoTitulo"));
    texts->addWidget(title);
    auto *periodo =
        ui::label(_formatUtcDateTime(a.dtIniProd, a.hrIniProd, QStringLiteral("dd/MM/yyyy HH:mm")) +
                      QStringLiteral(" - ") +
                      _formatUtcDateTime(a.dtFimProd, a.hrFimProd, QStringLiteral("HH:mm")),
                  13, QFont::Normal, Colors::textMuted, card);
    periodo->setObjectName(QStringLiteral("HistoricoPeriodo"));
    texts->addWidget(periodo);
    texts->addWidget(
        ui::label(QStringLiteral("Produzido: ") + orNull(a.qtProduzida) + QStringLiteral(" un."),
                  13, QFont::Normal, Colors::textMuted, card));
    row->addLayout(texts, 1);

    if (!a.dtFimProd) {
        auto *badge = ui::label(QStringLiteral("ATIVO"), 11, QFont::Bold, kVerdeAtivo, card);
        badge->setObjectName(QStringLiteral("AtivoBadge"));
        badge->setWordWrap(false);
        badge->setStyleSheet(
            QStringLiteral("#AtivoBadge { color: #27AE60; background: rgba(39,174,96,0.10); "
                           "border-radius: 6px; padding: 3px 8px; }"));
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    return card;
}

void TelaApontamentoView::_buildOpsFilhas()
{
    if (!_infoPanel) {
        return;
    }
    QVBoxLayout *host = _infoPanel->filhasLayout();
    const auto &v = providers().opsFilhasProvider(codOp()).peek();
    if (v.hasData()) {
        if (_filhas) {
            _filhas->setOpsFilhas(v.value()); // keeps its expanded section
            return;
        }
        clearLayout(host);
        _filhas = new OpsFilhasSection(v.value());
        host->addWidget(_filhas);
        return;
    }
    clearLayout(host);
    _filhas = nullptr;
    host->addWidget(v.isLoading()
                        ? centredSpinner()
                        : static_cast<QWidget *>(centredRed(
                              QStringLiteral("Erro ao carregar OPs filhas: ") + v.errorText())));
}

// --- dialogs and pages ---------------------------------------------------------------------

void TelaApontamentoView::_showPDFViewer(const QString &fileName, const QString &title)
{
    const QString url = _container->constants().pdfUrl(fileName);
    OLOG(lcApp) << QStringLiteral("🔍 [TELA_APONTAMENTO] Abrindo PDF:");
    OLOG(lcApp) << QStringLiteral("  - Título: ") + title;
    OLOG(lcApp) << QStringLiteral("  - Nome do arquivo: ") + fileName;
    OLOG(lcApp) << QStringLiteral("  - URL completa: ") + url;

    auto *d = OverlayDialog::open(this, {.title = {},
                                         .maxWidth = 0,
                                         .widthFraction = 0.9,
                                         .heightFraction = 0.9,
                                         .scrollBody = false});
    auto *content = new QWidget;
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *band = new QFrame(content);
    band->setObjectName(QStringLiteral("PdfDialogHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(
        QStringLiteral("#PdfDialogHeader { background: %1; border-top-left-radius: 12px; "
                       "border-top-right-radius: 12px; }")
            .arg(Theme::cssAlpha(Colors::primary, 0.1)));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new IconLabel(QStringLiteral("picture_as_pdf"), Colors::primary, 26, band));
    auto *titulo = ui::label(title, 18, QFont::Bold, Colors::primary, band);
    titulo->setObjectName(QStringLiteral("PdfDialogTitle"));
    row->addWidget(titulo, 1);
    auto *fechar = ui::iconButton(QStringLiteral("close"), Colors::primary,
                                  QStringLiteral("Fechar"), 40, band);
    QPointer<OverlayDialog> host(d);
    connect(fechar, &QPushButton::clicked, d, [host] {
        if (host) {
            host->done();
        }
    });
    row->addWidget(fechar);
    l->addWidget(band);
    l->addWidget(new WebPdfViewer(*_container, url, title, content), 1);
    d->body()->addWidget(content, 1);
}

void TelaApontamentoView::_abrirInspecao()
{
    const ApontamentoFlowState &s = flow().state();
    InspecaoTecnicaView::open(
        this, *_container,
        {.codOp = s.opSelecionada ? s.opSelecionada->codOp : 0,
         .codDepto = s.departamentoSelecionado ? s.departamentoSelecionado->codDepto : 0,
         .nomeOperador = s.operadorSelecionado ? s.operadorSelecionado->nomeOperador : QString()});
}
