/*
 * Builds the order card once and afterwards rewrites it in place. The constructor and setInputs()
 * share one path: watchTimer() finds the timer for the current inputs and takes its state, then
 * apply() writes the texts, visibility and button states and ends in applyTimer() for the clock
 * and the badge. Between those calls the timer's stateChanged signal enters at applyTimer() alone,
 * so a timer change does not rewrite the labels. Both ways read _inputs and _timerState, which
 * must be current before the widgets are written.
 */
#include "features/dashboard/apontamentos/widgets/apontamento_header.h"

#include "core/providers/op_timer_provider.h"
#include "core/state/state_container.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/blinking_status_badge.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/cronometro_widget.h"
#include "features/dashboard/apontamentos/widgets/elided_label.h"
#include "features/dashboard/apontamentos/widgets/icon_bubble.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ApontamentoHeader::ApontamentoHeader(StateContainer &container, ApontamentoHeaderInputs inputs,
                                     QWidget *parent)
    : CardFrame(Style{.border = QColor(0xC7, 0xD0, 0xD8, 77), .radius = 16, .shadow = true},
                parent),
      _container(container), _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("ApontamentoHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(16);

    // Title, "Ordem de Produção" with the code badge, and the status badge at the right.
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(6);
    _titulo = new ElidedLabel(QString(), 2, this);
    _titulo->setObjectName(QStringLiteral("headerTitulo"));
    _titulo->setFont(Theme::font(20, QFont::Bold));
    _titulo->setColor(Colors::primary);
    textos->addWidget(_titulo);
    auto *sub = new QHBoxLayout;
    sub->setSpacing(10);
    auto *ordem =
        ui::label(QStringLiteral("Ordem de Produção"), 14, QFont::Normal, Colors::textMuted, this);
    ordem->setWordWrap(false);
    sub->addWidget(ordem);
    _codigoBadge = new QFrame(this);
    _codigoBadge->setObjectName(QStringLiteral("headerCodigo"));
    _codigoBadge->setAttribute(Qt::WA_StyledBackground);
    _codigoBadge->setStyleSheet(
        QStringLiteral("#headerCodigo { background: %1; border-radius: 6px; }")
            .arg(Theme::cssAlpha(Colors::primary, 0.1)));
    auto *codigoRow = new QHBoxLayout(_codigoBadge);
    codigoRow->setContentsMargins(8, 3, 10, 3);
    codigoRow->setSpacing(4);
    codigoRow->addWidget(
        new IconLabel(QStringLiteral("qr_code"), Colors::primary, 14, _codigoBadge));
    _codigoText = ui::label(QString(), 12, QFont::DemiBold, Colors::primary, _codigoBadge);
    _codigoText->setWordWrap(false);
    codigoRow->addWidget(_codigoText);
    sub->addWidget(_codigoBadge);
    sub->addStretch(1);
    textos->addLayout(sub);
    // The stretch of 1 gives the spare width to the texts, so the badge stays at its own size in
    // the top right corner.
    top->addLayout(textos, 1);
    _badge = new BlinkingStatusBadge(QString(), false, this);
    top->addWidget(_badge, 0, Qt::AlignTop | Qt::AlignRight);
    column->addLayout(top);

    // Starts on a default state as a placeholder; applyTimer() hides the clock until there is a
    // timer state to show.
    _cronometro = new CronometroWidget(OpTimerState(), this);
    column->addWidget(_cronometro);

    // Department, machine, operator and quantity, wrapping onto further lines.
    auto *details = new QWidget(this);
    details->setObjectName(QStringLiteral("headerDetalhes"));
    auto *flow = new FlowLayout(details, 12, 12);
    // Each call hands back its value label through the last argument. All four pointers must be
    // set before apply() runs, because it writes to them without a null check.
    flow->addWidget(_buildDetailContainer(QStringLiteral("Departamento"), QStringLiteral("factory"),
                                          QColor(0xE3, 0xF2, 0xFD), QColor(0x19, 0x76, 0xD2),
                                          &_departamento));
    flow->addWidget(
        _buildDetailContainer(QStringLiteral("Máquina"), QStringLiteral("precision_manufacturing"),
                              QColor(0xFF, 0xF3, 0xE0), QColor(0xF5, 0x7C, 0x00), &_maquina));
    flow->addWidget(_buildDetailContainer(QStringLiteral("Operador"), QStringLiteral("person"),
                                          QColor(0xF3, 0xE5, 0xF5), QColor(0x7B, 0x1F, 0xA2),
                                          &_operador));
    flow->addWidget(_buildDetailContainer(QStringLiteral("Qtd. Produzir"),
                                          QStringLiteral("inventory_2"), QColor(0xE8, 0xF5, 0xE9),
                                          QColor(0x38, 0x8E, 0x3C), &_qtdeProduzir));
    column->addWidget(details);

    column->addWidget(ui::divider(this, Colors::border));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _imagem = _buildActionButton(QStringLiteral("Imagem"), QStringLiteral("image"), false);
    _desenho = _buildActionButton(QStringLiteral("Desenho"), QStringLiteral("architecture"), false);
    _inspecao = _buildActionButton(QStringLiteral("Inspeção"), QStringLiteral("science"), true);
    buttons->addWidget(_imagem, 1);
    buttons->addWidget(_desenho, 1);
    buttons->addWidget(_inspecao, 1);
    column->addLayout(buttons);

    // The three handlers look up the callback in _inputs at the moment of the click, so
    // setInputs() can swap callbacks without reconnecting. The test is needed because calling an
    // empty std::function throws.
    connect(_imagem, &QPushButton::clicked, this, [this] {
        if (_inputs.onImagem) {
            _inputs.onImagem();
        }
    });
    connect(_desenho, &QPushButton::clicked, this, [this] {
        if (_inputs.onDesenho) {
            _inputs.onDesenho();
        }
    });
    connect(_inspecao, &QPushButton::clicked, this, [this] {
        if (_inputs.onInspecao) {
            _inputs.onInspecao();
        }
    });

    // The timer comes first: apply() ends in applyTimer(), which shows whatever _timerState holds
    // by then.
    watchTimer();
    apply();
}

// QObject would drop the connection too, but only in its base destructor, when _timerState and the
// other members are already gone. Disconnecting here keeps the lambda from running on a
// half-destroyed card.
ApontamentoHeader::~ApontamentoHeader()
{
    QObject::disconnect(_timerConnection);
}

// Replaces the whole set and merges nothing: a field the caller leaves out becomes absent, and its
// part of the card falls back to "-", is hidden or is disabled.
void ApontamentoHeader::setInputs(ApontamentoHeaderInputs inputs)
{
    _inputs = std::move(inputs);
    watchTimer();
    apply();
}

// A product name that is present but empty still wins over descricao. For example, codOp 123
// without a name and with descricao "Eixo" gives "OP 123 - Eixo"; without either it gives "OP 123
// - Carregando...".
QString ApontamentoHeader::titulo(const ApontamentoHeaderInputs &inputs)
{
    const QString codigo = inputs.op ? QString::number(inputs.op->codOp) : QStringLiteral("-");
    QString nome;
    if (inputs.nomeProduto) {
        nome = *inputs.nomeProduto;
    } else if (inputs.op && inputs.op->descricao) {
        nome = *inputs.op->descricao;
    } else {
        nome = QStringLiteral("Carregando...");
    }
    return QStringLiteral("OP ") + codigo + QStringLiteral(" - ") + nome;
}

// Only the OP and the operator are required. Without an active logging or a machine the key is
// still built, with idApProd or codMaq left absent.
std::optional<TimerIdentifier> ApontamentoHeader::timerKey(const ApontamentoHeaderInputs &inputs)
{
    if (!inputs.op || !inputs.operador) {
        return std::nullopt;
    }
    TimerIdentifier key;
    key.codOp = inputs.op->codOp;
    key.codOperador = inputs.operador->codOperador;
    key.idApProd = inputs.apontamentoAtivo ? inputs.apontamentoAtivo->idApProd : std::nullopt;
    // The explicit optional is needed because an int and std::nullopt have no common type for the
    // conditional operator.
    key.codMaq = inputs.maquina ? std::optional<int>(inputs.maquina->codMaq) : std::nullopt;
    return key;
}

// Zero elapsed time separates a timer that has not counted yet from a paused one: stopped at 0
// gives false, stopped at 90 gives true, and no state at all gives false.
bool ApontamentoHeader::pausado(const std::optional<OpTimerState> &state)
{
    return state && !state->isRunning() && state->elapsed().count() > 0;
}

QString ApontamentoHeader::titleText() const
{
    return _titulo->text();
}

// Moves the subscription to the timer of the current inputs. It is cheap to call on every change,
// because an unchanged key with a living timer returns early.
void ApontamentoHeader::watchTimer()
{
    const std::optional<TimerIdentifier> key = timerKey(_inputs);
    // Two absent keys count as the same. Both optionals are dereferenced only when has_value()
    // agrees and key is set, so neither is read while empty.
    const bool same = key.has_value() == _timerKey.has_value() && (!key || *key == *_timerKey);
    // _timer is a QPointer and turns null when the notifier is destroyed. The same key then still
    // goes on to fetch the timer again.
    if (same && (!key || _timer)) {
        return;
    }
    // The old connection must go first, or the previous timer would keep writing its state into
    // _timerState. On the first call the connection is empty and this does nothing.
    QObject::disconnect(_timerConnection);
    _timer = nullptr;
    _timerState.reset();
    _timerKey = key;
    if (key) {
        OpTimerNotifier &timer = _container.get<OpTimerProviders>().opTimerProvider(*key);
        _timer = &timer;
        // The signal reports later changes only, so the current state is read here for the apply()
        // that follows.
        _timerState = timer.state();
        _timerConnection = connect(&timer, &OpTimerNotifier::stateChanged, this,
                                   [this](const OpTimerState &state) {
                                       _timerState = state;
                                       applyTimer();
                                   });
    }
}

// Writes the parts that depend on the timer. Without a state the clock is hidden; without an OP
// the badge keeps its last status, which does not show because apply() hides it.
void ApontamentoHeader::applyTimer()
{
    _cronometro->setVisible(_timerState.has_value());
    if (_timerState) {
        _cronometro->setState(*_timerState);
    }
    if (_inputs.op) {
        _badge->setStatus(_inputs.op->status, pausado(_timerState));
    }
}

// Writes every input-dependent part again, whether it changed or not, so no widget keeps a value
// from earlier inputs.
void ApontamentoHeader::apply()
{
    _titulo->setText(titulo(_inputs));
    _titulo->setToolTip(_titulo->text());
    _codigoBadge->setVisible(_inputs.codigoProduto.has_value());
    _codigoText->setText(QStringLiteral("Cód: ") + _inputs.codigoProduto.value_or(QString()));
    _badge->setVisible(_inputs.op.has_value());

    _departamento->setText(_inputs.departamento ? _inputs.departamento->descDepto
                                                : QStringLiteral("-"));
    _maquina->setText(_inputs.maquina ? _inputs.maquina->descMaq : QStringLiteral("-"));
    _operador->setText(_inputs.operador ? _inputs.operador->nomeOperador : QStringLiteral("-"));
    // A missing OP and a missing quantity both show as "0 un.", not as the "-" used by the other
    // boxes.
    const int produzir = _inputs.op ? _inputs.op->qtdeProduzir.value_or(0) : 0;
    _qtdeProduzir->setText(QString::number(produzir) + QStringLiteral(" un."));
    // A new text can change the size a label asks for. updateGeometry() makes the layouts ask
    // again, so the boxes can wrap differently.
    for (ElidedLabel *l : {_departamento, _maquina, _operador, _qtdeProduzir}) {
        l->setToolTip(l->text());
        l->updateGeometry();
    }

    _imagem->setEnabled(static_cast<bool>(_inputs.onImagem));
    _desenho->setEnabled(static_cast<bool>(_inputs.onDesenho));
    _inspecao->setEnabled(static_cast<bool>(_inputs.onInspecao));
    applyTimer();
}

// Builds one caption-and-value box and stores the value label in *value. The box owns that label,
// so the caller's pointer is valid only as long as the box lives.
QWidget *ApontamentoHeader::_buildDetailContainer(const QString &label, const QString &icon,
                                                  const QColor &square, const QColor &iconColor,
                                                  ElidedLabel **value)
{
    auto *box = new CardFrame(CardFrame::Style{.background = QColor(0xF5, 0xF7, 0xFA),
                                               .border = Qt::transparent,
                                               .radius = 10,
                                               .borderWidth = 0},
                              this);
    // The object name contains the visible caption, for example "detalhe_Operador", so rewording a
    // caption renames its box. The value labels all share the name "detalheValor" and can be told
    // apart only through their box.
    box->setObjectName(QStringLiteral("detalhe_") + label);
    box->setMaximumWidth(300);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 14, 8);
    row->setSpacing(10);
    auto *bubble = new IconBubble(icon, iconColor, 32, 18, box);
    bubble->setSquare(8, square);
    row->addWidget(bubble, 0, Qt::AlignVCenter);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(1);
    auto *rotulo = ui::label(label, 10, QFont::Normal, Colors::textMuted, box);
    rotulo->setWordWrap(false);
    textos->addWidget(rotulo);
    *value = new ElidedLabel(QString(), 1, box);
    (*value)->setObjectName(QStringLiteral("detalheValor"));
    (*value)->setFont(Theme::font(13, QFont::DemiBold));
    (*value)->setColor(Colors::primary);
    textos->addWidget(*value);
    row->addLayout(textos, 1);
    return box;
}

// Builds an unconnected button; the constructor attaches the click and apply() decides whether it
// is enabled. As with the boxes, the visible text is part of the object name.
QPushButton *ApontamentoHeader::_buildActionButton(const QString &text, const QString &icon,
                                                   bool primary)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QStringLiteral("headerBotao_") + text);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Theme::font(14, QFont::DemiBold));
    b->setFixedHeight(44);
    b->setMinimumWidth(0);
    // Ignored drops the width the text asks for. Together with the equal stretch in the button row
    // this makes the three buttons equally wide, whatever their captions.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The icon takes its colour here because the style sheet's color property reaches the text
    // only.
    b->setIcon(Icons::icon(icon, primary ? Qt::white : Colors::primary));
    b->setIconSize(QSize(20, 20));
    if (primary) {
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: #2C3E50; color: white; border: none; border-bottom: 2px "
            "solid #1B2631; border-radius: 8px; padding: 0 12px; }"
            "QPushButton:hover { background: #34495E; }"
            "QPushButton:pressed { background: #1B2631; }"
            "QPushButton:focus { border: 2px solid #90CAF9; }"
            "QPushButton:disabled { background: #CFD8DC; color: #78909C; border: none; }"));
    } else {
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: white; color: #2C3E50; border: 1px solid "
                           "rgba(199,208,216,0.5); border-radius: 8px; padding: 0 12px; }"
                           "QPushButton:hover { background: #F5F7FA; }"
                           "QPushButton:pressed { background: #ECEFF1; }"
                           "QPushButton:focus { border: 2px solid #90CAF9; }"
                           "QPushButton:disabled { color: #90A4AE; background: #FAFAFA; }"));
    }
    return b;
}
