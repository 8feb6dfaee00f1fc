/*
 * Turns text scanned or typed into the badge field into an identified operator and shows his
 * running loggings. Enter and the quiet timer after a text change both end in _processarQRCode,
 * where _isProcessing lets one lookup run at a time. A recognised operator lands in
 * _operadorIdentificado, and _atualizarOperador redraws the header and section from
 * operadorExibido(), which falls back on the flow's operator. _atualizarLeitor has to follow each
 * change of _isProcessing, because the icon, the texts, the light and the field's read-only state
 * are derived from it.
 */
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"

#include "core/helper/errors.h"
#include "core/providers/apontamento_providers.h"
#include "core/services/graphql_service.h"
#include "core/providers/write_journal_notifier.h"
#include "core/state/state_container.h"
#include "core/widgets/bloqueio_f5/bloqueio_f5_wrapper.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/active_apontamentos_card.h"
#include "features/dashboard/apontamentos/widgets/nao_enviados_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

// --- StatusLight -----------------------------------------------------------------------------

StatusLight::StatusLight(QWidget *parent) : QWidget(parent), _color(Colors::success)
{
    setObjectName(QStringLiteral("StatusLight"));
    // With 18 px the glow has a radius of 9 px; the solid dot painted over it has 5 px, so a ring
    // of 4 px shows the fade.
    setFixedSize(18, 18);
}

void StatusLight::setColor(const QColor &color)
{
    _color = color;
    update();
}

void StatusLight::setOpacity(double opacity)
{
    _opacity = opacity;
    update();
}

void StatusLight::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to glow and dot alike: at an opacity of 0.3 the glow's inner alpha of 0.5 comes out
    // as 0.15.
    p.setOpacity(_opacity);
    const QPointF c = QRectF(rect()).center();
    // The glow: the colour fading out around the dot.
    QRadialGradient glow(c, width() / 2.0);
    QColor inner = _color;
    inner.setAlphaF(0.5);
    QColor outer = _color;
    outer.setAlphaF(0.0);
    // The glow is even up to 0.4 × 9 = 3.6 px, which the dot covers, and then fades to nothing at
    // the edge.
    glow.setColorAt(0.4, inner);
    glow.setColorAt(1.0, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, width() / 2.0, height() / 2.0);
    p.setBrush(_color);
    p.drawEllipse(c, 5.0, 5.0);
}

// --- IdentificacaoOperadorScreen -------------------------------------------------------------

IdentificacaoOperadorScreen::IdentificacaoOperadorScreen(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    // The server can come and go while an operator is on screen. With this as the context object
    // the connection ends together with the screen.
    connect(&container.graphQL().conexao(), &ConexaoServidor::estadoChanged, this,
            [this] { _mostrarConexao(); });
    setObjectName(QStringLiteral("IdentificacaoOperadorScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    _card = new InfoCard(QStringLiteral("Identificação do Operador"));
    QVBoxLayout *body = _card->body();
    body->setSpacing(16);

    auto *info = ui::messageBox(
        QStringLiteral("info"),
        QStringLiteral("Escaneie seu crachá QR Code para iniciar ou continuar um apontamento"),
        Colors::info, _card);
    body->addWidget(info);

    // The reader panel.
    auto *leitor = new QFrame(_card);
    leitor->setObjectName(QStringLiteral("PainelLeitor"));
    leitor->setAttribute(Qt::WA_StyledBackground);
    leitor->setStyleSheet(
        QStringLiteral("#PainelLeitor { background: %1; border: 2px solid %2; "
                       "border-radius: 12px; }")
            .arg(Theme::cssAlpha(Colors::success, 0.05), Theme::css(Colors::success)));
    auto *painel = new QVBoxLayout(leitor);
    painel->setContentsMargins(20, 20, 20, 20);
    painel->setSpacing(10);
    _iconeLeitor = new IconLabel(QStringLiteral("qr_code_scanner"), Colors::success, 64, leitor);
    _iconeLeitor->setObjectName(QStringLiteral("IconeLeitor"));
    painel->addWidget(_iconeLeitor, 0, Qt::AlignHCenter);
    // Created without text, like the light's caption: _atualizarLeitor fills both at the end of
    // the constructor.
    _linhaEstado = ui::label(QString(), 18, QFont::DemiBold, Colors::primary, leitor);
    _linhaEstado->setObjectName(QStringLiteral("LinhaEstadoLeitor"));
    _linhaEstado->setAlignment(Qt::AlignCenter);
    painel->addWidget(_linhaEstado);
    auto *instrucao = ui::label(QStringLiteral("Escaneie o crachá do operador com o leitor C3Tech"),
                                14, QFont::Normal, Colors::textMuted, leitor);
    instrucao->setAlignment(Qt::AlignCenter);
    painel->addWidget(instrucao);
    painel->addSpacing(6);

    auto *rotuloCampo =
        ui::label(QStringLiteral("Código do Crachá"), 13, QFont::Medium, Colors::primary, leitor);
    painel->addWidget(rotuloCampo);
    _campo = new QLineEdit(leitor);
    _campo->setObjectName(QStringLiteral("CampoCracha"));
    _campo->setPlaceholderText(QStringLiteral("Escaneie ou digite manualmente"));
    _campo->setAccessibleName(QStringLiteral("Código do Crachá"));
    _campo->setFont(Theme::font(17));
    _campo->setMinimumHeight(48);
    ui::fieldIcon(_campo, QStringLiteral("badge"), Colors::textMuted);
    rotuloCampo->setBuddy(_campo);
    painel->addWidget(_campo);

    auto *linhaLuz = new QHBoxLayout;
    linhaLuz->setSpacing(8);
    linhaLuz->addStretch(1);
    _luz = new StatusLight(leitor);
    linhaLuz->addWidget(_luz);
    _rotuloLuz = ui::label(QString(), 13, QFont::Medium, Colors::successDark, leitor);
    _rotuloLuz->setObjectName(QStringLiteral("RotuloLuz"));
    _rotuloLuz->setWordWrap(false);
    linhaLuz->addWidget(_rotuloLuz);
    linhaLuz->addStretch(1);
    painel->addLayout(linhaLuz);
    body->addWidget(leitor);

    // What this terminal holds that the server does not have yet, of every operator: the next
    // operator or a supervisor sees it and can settle it.
    auto *naoEnviados = new NaoEnviadosPanel(container.get<WriteJournalNotifier>(), _card);
    naoEnviados->setObjectName(QStringLiteral("NaoEnviadosTerminal"));
    naoEnviados->setTodosOsOperadores();
    body->addWidget(naoEnviados);

    // With an operator: his running loggings and "NOVO APONTAMENTO" (built by _atualizarOperador).
    _secaoOperador = new QWidget(_card);
    _secaoOperador->setObjectName(QStringLiteral("SecaoOperador"));
    auto *secao = new QVBoxLayout(_secaoOperador);
    secao->setContentsMargins(0, 0, 0, 0);
    secao->setSpacing(16);
    body->addWidget(_secaoOperador);

    outer->addWidget(new BloqueioF5Wrapper(_card, this));

    // The reader's light: 0.3 → 1.0 and back, a second each way, for as long as the screen lives.
    _blink.setDuration(2 * kBlinkMs);
    // Key positions are fractions of the 2000 ms loop. The first and last values are equal, so the
    // light does not jump when the loop starts over.
    _blink.setKeyValueAt(0.0, 0.3);
    _blink.setKeyValueAt(0.5, 1.0);
    _blink.setKeyValueAt(1.0, 0.3);
    // The curve bends the progress of the whole loop, not of each half. At 500 ms of 2000 the
    // progress is 2 × 0.25² = 0.125, a quarter of the way to the key at 0.5, so the opacity is 0.3
    // + 0.7 × 0.25 = 0.475.
    _blink.setEasingCurve(QEasingCurve::InOutQuad);
    _blink.setLoopCount(-1);
    connect(&_blink, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The animation runs on during a lookup, but its values are dropped, so the light stays at
        // the steady 1.0 that _atualizarLeitor gave it.
        if (!_isProcessing) {
            _luz->setOpacity(v.toDouble());
        }
    });
    _blink.start();

    connect(_campo, &QLineEdit::textChanged, this, &IdentificacaoOperadorScreen::_aoMudarTexto);
    connect(_campo, &QLineEdit::returnPressed, this, &IdentificacaoOperadorScreen::_aoConfirmar);
    // The flow's operator can change without a badge being read here, and he is the one shown as
    // long as this screen has none of its own.
    connect(&_container->get<ApontamentoProviders>().apontamentoFlowProvider(),
            &ApontamentoFlowNotifier::stateChanged, this,
            &IdentificacaoOperadorScreen::_atualizarOperador);

    // No signal has come yet, so both run once by hand: the reader panel gets its texts, and the
    // operator section is filled or hidden.
    _atualizarLeitor();
    _atualizarOperador();
}

IdentificacaoOperadorScreen::~IdentificacaoOperadorScreen()
{
    // Both sources of later calls are stopped while the widgets still exist: the timer's lambda
    // reads _campo and the animation's writes to _luz.
    _quietTimer.cancel();
    _blink.stop();
}

// The two operators can differ. A badge read here sets only _operadorIdentificado, and the flow
// keeps its former operator until this one is handed over.
std::optional<Operador> IdentificacaoOperadorScreen::operadorExibido() const
{
    if (_operadorIdentificado) {
        return _operadorIdentificado;
    }
    return _container->get<ApontamentoProviders>()
        .apontamentoFlowProvider()
        .state()
        .operadorSelecionado;
}

void IdentificacaoOperadorScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the screen becomes visible again; the steps below belong to
    // the first one only.
    if (!_primeiraExibicao) {
        return;
    }
    _primeiraExibicao = false;
    // Right after the first frame: an operator the flow already knows becomes this screen's
    // (coming back to identification shows his loggings again), and the field takes the focus.
    QTimer::singleShot(0, this, [this] {
        // An operator identified by badge is not overwritten. Once the flow's operator is copied
        // here, later changes in the flow no longer replace him on this screen.
        if (!_operadorIdentificado) {
            const auto &flow = _container->get<ApontamentoProviders>().apontamentoFlowProvider();
            if (flow.state().operadorSelecionado) {
                _operadorIdentificado = flow.state().operadorSelecionado;
                _atualizarOperador();
            }
        }
        _focarCampo();
    });
}

void IdentificacaoOperadorScreen::_aoMudarTexto()
{
    // Every change starts the quiet time again; when typing stops, the text is processed.
    _quietTimer = _container->clock().singleShot(kQuietMs, this, [this] {
        // The text is read when the wait ends, not when it begins. A code of 8 characters typed 20
        // ms apart restarts the wait with each one, and the whole code is looked up 500 ms after
        // the last.
        const QString codigo = _campo->text().trimmed();
        // Clearing the field after a lookup is a text change too and starts the timer again; it
        // then finds nothing to process.
        if (!codigo.isEmpty()) {
            _processarQRCode(codigo);
        }
    });
}

void IdentificacaoOperadorScreen::_aoConfirmar()
{
    // Enter processes at once; the quiet timer keeps running (the guard ignores a second read).
    const QString codigo = _campo->text().trimmed();
    if (!codigo.isEmpty()) {
        _processarQRCode(codigo);
    }
}

// A coroutine whose task both callers drop: it starts at once, suspends at the co_await and
// finishes later from the event loop. The code is passed by value so that the coroutine owns it
// across that wait.
QCoro::Task<> IdentificacaoOperadorScreen::_processarQRCode(QString code)
{
    const QString codigo = code.trimmed();
    if (codigo.isEmpty() || _isProcessing) {
        co_return;
    }
    // Set before the first suspension, because one scan can lead here twice, through Enter and
    // through the quiet timer. If the answer arrives before the timer fires, the field is already
    // empty and the timer finds no code.
    _isProcessing = true;
    _atualizarLeitor();

    QPointer<IdentificacaoOperadorScreen> alive(this);
    std::optional<Operador> operador;
    std::optional<QString> falha;
    try {
        // The data source keeps a found operator and the server's "not found"; an absence that
        // came from a failed request is asked again here.
        operador = co_await _container->get<ApontamentoProviders>()
                       .buscarOperadorPorQrCodeProvider(codigo)
                       .future();
    } catch (...) {
        // The exception is only turned into text here. Showing it needs the screen, and whether
        // that still exists is checked after the try block.
        falha = errorText(std::current_exception());
    }
    // The screen can be destroyed during the wait. Until this check has passed, no member may be
    // touched, not even _isProcessing.
    if (!alive) {
        co_return;
    }

    _isProcessing = false;
    _atualizarLeitor();
    // Cleared whatever the outcome, or the next badge would be appended to the code just read.
    _campo->clear();
    if (falha) {
        Notices::failure(this, QStringLiteral("Erro ao processar crachá: ") + *falha, 3000);
        _focarCampo();
    } else if (operador && operador->estaAtivo()) {
        _operadorIdentificado = operador;
        // What he typed before a restart and the server does not have yet goes now.
        _container->get<WriteJournalNotifier>().ativarOperador(operador->codOperador);
        _atualizarOperador();
        Notices::success(this, QStringLiteral("Operador identificado: ") + operador->nomeOperador,
                         2000, QStringLiteral("check_circle"));
        // With this as the context object, the call is dropped if the screen goes within the 100
        // ms.
        QTimer::singleShot(100, this, [this] { _focarCampo(); });
    } else {
        // An unknown badge and an inactive operator share this message. As with a failed lookup,
        // _operadorIdentificado is left alone, so an operator identified earlier stays on screen.
        Notices::failure(this, QStringLiteral("Crachá não reconhecido ou operador inativo"), 3000,
                         QStringLiteral("error"));
        _focarCampo();
    }
}

void IdentificacaoOperadorScreen::_focarCampo()
{
    if (_campo->isEnabled()) {
        _campo->setFocus(Qt::OtherFocusReason);
    }
}

void IdentificacaoOperadorScreen::_atualizarLeitor()
{
    if (_isProcessing) {
        _iconeLeitor->setIcon(QStringLiteral("sync"), Colors::warning);
        _linhaEstado->setText(QStringLiteral("Processando QR Code..."));
        _luz->setColor(Colors::warning);
        _luz->setOpacity(1.0);
        _rotuloLuz->setText(QStringLiteral("Processando..."));
        _rotuloLuz->setStyleSheet(QStringLiteral("color: #E65100; background: transparent;"));
    } else {
        _iconeLeitor->setIcon(QStringLiteral("qr_code_scanner"), Colors::success);
        _linhaEstado->setText(QStringLiteral("Aguardando leitura do QR Code"));
        _luz->setColor(Colors::success);
        // Rejoins the animation at its present value, so the light does not wait for the next
        // step; 1.0 serves as long as the animation has no value.
        _luz->setOpacity(_blink.currentValue().isValid() ? _blink.currentValue().toDouble() : 1.0);
        _rotuloLuz->setText(QStringLiteral("Leitor ativo"));
        _rotuloLuz->setStyleSheet(QStringLiteral("color: #2E7D32; background: transparent;"));
    }
    // Read-only, not disabled, while a badge is looked up: a disabled field hands the keyboard
    // to the next control (a running logging that acts on Enter), and a second read would reach it.
    _campo->setReadOnly(_isProcessing);
}

// Works in two parts: the header is made anew on each call, while the section is rebuilt only when
// the operator's code changes. The flow's stateChanged leads here too, and a rebuild each time
// would throw away the card of running loggings.
void IdentificacaoOperadorScreen::_atualizarOperador()
{
    const std::optional<Operador> operador = operadorExibido();
    const std::optional<int> codigo =
        operador ? std::optional<int>(operador->codOperador) : std::nullopt;

    // Header: the title with the operator's name in a green chip.
    if (operador) {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("CabecalhoOperador"));
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *titulo = ui::label(QStringLiteral("Identificação do Operador - "), 18,
                                 QFont::DemiBold, Colors::primary, header);
        titulo->setWordWrap(false);
        row->addWidget(titulo);
        auto *chip = ui::label(operador->nomeOperador, 14, QFont::DemiBold, Qt::white, header);
        chip->setObjectName(QStringLiteral("ChipOperador"));
        chip->setWordWrap(false);
        chip->setFixedHeight(28);
        chip->setStyleSheet(QStringLiteral("#ChipOperador { color: white; background: %1; "
                                           "border-radius: 14px; padding: 0 12px; }")
                                .arg(Theme::css(Colors::success)));
        row->addWidget(chip);
        row->addStretch(1);
        _card->setHeader(header);
    } else {
        _card->setHeader(nullptr);
    }

    // The flag matters on the first call without an operator: both codes are then empty and equal,
    // and without it the method would return here and leave the empty section visible.
    if (_secaoPronta && codigo == _codOperadorNaTela) {
        return;
    }
    _secaoPronta = true;
    _codOperadorNaTela = codigo;
    QLayout *secao = _secaoOperador->layout();
    // takeAt gives up the layout item, which must be deleted here, but its widget remains a child
    // of the section. It is hidden at once and deleted later, so a widget whose own signal led
    // here outlives its handler.
    while (QLayoutItem *item = secao->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old card lives until the event loop deletes it, so the QPointer is cleared by hand to
    // keep cardApontamentosAtivos() from returning it.
    _cardAtivos = nullptr;
    _secaoOperador->setVisible(operador.has_value());
    if (!operador) {
        return;
    }
    secao->addWidget(ui::divider(_secaoOperador));
    // Without the server the terminal shows what it remembers, and says so.
    _semConexao = ui::label(QStringLiteral("Sem conexão com o servidor: apontamentos como lidos "
                                           "por último neste terminal. O que for registrado "
                                           "aguarda a conexão; um novo apontamento exige o "
                                           "servidor."),
                            13, QFont::Medium, QColor(0xE6, 0x51, 0x00), _secaoOperador);
    _semConexao->setObjectName(QStringLiteral("AvisoSemConexao"));
    _semConexao->setTextFormat(Qt::PlainText);
    _semConexao->setWordWrap(true);
    secao->addWidget(_semConexao);
    // Sets the new notice's first visibility; estadoChanged takes care of it from then on.
    _mostrarConexao();
    _cardAtivos = new ActiveApontamentosCard(*_container, operador->codOperador, _secaoOperador);
    connect(_cardAtivos, &ActiveApontamentosCard::continuarFalhou, this, [this] { _focarCampo(); });
    secao->addWidget(_cardAtivos);
    auto *novo = ui::filledButton(QStringLiteral("NOVO APONTAMENTO"), Colors::success,
                                  QStringLiteral("add"), _secaoOperador);
    novo->setObjectName(QStringLiteral("BotaoNovoApontamento"));
    novo->setMinimumHeight(52);
    novo->setFont(Theme::font(16, QFont::Bold));
    connect(novo, &QPushButton::clicked, this, &IdentificacaoOperadorScreen::_novoApontamento);
    secao->addWidget(novo);
}

void IdentificacaoOperadorScreen::_mostrarConexao()
{
    // The notice exists only within an operator's section, while the connection can change at any
    // time, also before the first operator.
    if (_semConexao) {
        _semConexao->setVisible(!_container->graphQL().conexao().online());
    }
}

void IdentificacaoOperadorScreen::esquecerOperador()
{
    // Resets this screen's operator only. The flow's state is not touched, and the redraw goes by
    // operadorExibido().
    _operadorIdentificado.reset();
    _atualizarOperador();
    _campo->clear();
    _focarCampo();
}

void IdentificacaoOperadorScreen::_novoApontamento()
{
    // Takes the operator on display rather than _operadorIdentificado, so the button also works
    // for one who came from the flow.
    if (const std::optional<Operador> operador = operadorExibido()) {
        _container->get<ApontamentoProviders>().apontamentoFlowProvider().avancarParaEscolhaOP(
            *operador);
    }
}
