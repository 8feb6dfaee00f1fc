/*
 * Shows the departments of a production flow as a horizontally scrolling row of circles joined by
 * connector lines. setDepartamentos stores the list and the current department and rebuilds the
 * whole row, because a step's state and child widgets are fixed when it is constructed. A tap or
 * key press on a step goes through activate, which emits the step's signal and then runs its
 * action; that action calls the stepper's callback and emits the stepper's signal. Departments
 * that may not be logged get no action, so their steps do not react.
 */
#include "features/dashboard/apontamentos/widgets/cycle_flow_stepper.h"

#include "core/widgets/icons.h"
#include "core/widgets/tap_accessible.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/elided_label.h"
#include "features/dashboard/apontamentos/widgets/region_content.h"
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QColor kCinza(0xBD, 0xBD, 0xBD);
const QColor kVerde(0x43, 0xA0, 0x47);
const QColor kAzul(0x1E, 0x88, 0xE5);
const QColor kLaranja(0xFF, 0xA7, 0x26);
const QColor kBordaAtual(0x19, 0x76, 0xD2);
const QColor kBrilho(0x21, 0x96, 0xF3);
const QColor kConectorCompleto(0x4C, 0xAF, 0x50);
const QColor kConector(0xE0, 0xE0, 0xE0);

constexpr int kCircle = 60;
constexpr int kCircleArea = 72; // the circle with room for the current step's glow
constexpr int kStepWidth = 108;
// The step width less the layout's side margins of 4.
constexpr int kNameWidth = 100;
constexpr int kConnectorLength = 40;
} // namespace

// --- StepItem --------------------------------------------------------------------------------

StepItem::StepItem(const ProgressoDepto &depto, bool isCurrent, bool isComplete, bool podeApontar,
                   std::function<void()> action, QWidget *parent)
    : QWidget(parent), _depto(depto), _isCurrent(isCurrent), _isComplete(isComplete),
      _podeApontar(podeApontar), _action(std::move(action))
{
    tap_accessible::expose("StepItem"); // before anything asks for its accessible view
    setObjectName(QStringLiteral("StepItem_") + QString::number(depto.codDepto));
    setFixedWidth(kStepWidth);
    setAccessibleName(depto.descDepto);
    // A step without an action keeps the normal cursor and stays out of the Tab order.
    if (_action) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }

    const QColor cor = _getStepColor();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 0, 4, 6);
    column->setSpacing(4);
    // Keeps 74 pixels free for what paintEvent draws. The circle's centre is at y 38 with radius
    // 30, and the glow adds 6, so the painting spans 2 to 74.
    column->addSpacing(kCircleArea + 2);

    auto *nome = new ElidedLabel(depto.descDepto, 2, this);
    nome->setObjectName(QStringLiteral("stepNome"));
    nome->setFont(Theme::font(12, _isCurrent ? QFont::Bold : QFont::Normal));
    nome->setColor(_isCurrent ? kBordaAtual : QColor(0, 0, 0, 222));
    nome->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    nome->setFixedWidth(kNameWidth);
    column->addWidget(nome, 0, Qt::AlignHCenter);

    // Reads "12/40" with a limit and "12" without one.
    QString contagem = QString::number(depto.qtdeProduzida);
    if (depto.qtdeMaxima) {
        contagem += QLatin1Char('/') + QString::number(*depto.qtdeMaxima);
    }
    auto *count = ui::label(contagem, 11, QFont::Normal, QColor(0x75, 0x75, 0x75), this);
    count->setObjectName(QStringLiteral("stepContagem"));
    count->setAlignment(Qt::AlignCenter);
    count->setWordWrap(false);
    column->addWidget(count, 0, Qt::AlignHCenter);

    if (hasBar()) {
        auto *bar = new ColorProgressBar(6, this);
        bar->setObjectName(QStringLiteral("stepBarra"));
        bar->setFixedWidth(80);
        bar->setTrackColor(QColor(0xEE, 0xEE, 0xEE));
        // The cast avoids integer division, which would turn 30 of 40 into 0 instead of 0.75.
        // hasBar has already established that the limit exists and is not zero.
        bar->setValue(static_cast<double>(depto.qtdeProduzida) / *depto.qtdeMaxima, cor);
        column->addWidget(bar, 0, Qt::AlignHCenter);
    }

    const QString tag = tagText();
    if (!tag.isEmpty()) {
        const bool bloqueado = estado() == Estado::Bloqueado;
        auto *l = new QLabel(tag, this);
        l->setObjectName(QStringLiteral("stepTag"));
        l->setFont(Theme::font(9, QFont::Bold));
        l->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border: none; border-radius: 8px; "
                           "padding: 2px 8px;")
                .arg(bloqueado ? QStringLiteral("rgba(0,0,0,0.54)") : QStringLiteral("#F57C00"),
                     bloqueado ? QStringLiteral("#E0E0E0") : QStringLiteral("#FFE0B2")));
        column->addSpacing(2);
        column->addWidget(l, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

// The order of the tests sets the priority: blocked beats complete, and complete beats current. A
// current step that has reached its limit is therefore green with a check mark, while paintEvent
// still gives it the glow and blue ring because it looks at _isCurrent directly.
StepItem::Estado StepItem::estado() const
{
    if (!_podeApontar) {
        return Estado::Bloqueado;
    }
    if (_isComplete) {
        return Estado::Completo;
    }
    if (_isCurrent) {
        return Estado::Atual;
    }
    if (_depto.qtdeProduzida < 1) {
        return Estado::NaoIniciado;
    }
    return Estado::EmAndamento;
}

QColor StepItem::_getStepColor() const
{
    switch (estado()) {
    case Estado::Bloqueado:
    case Estado::NaoIniciado:
        return kCinza;
    case Estado::Completo:
        return kVerde;
    case Estado::Atual:
        return kAzul;
    case Estado::EmAndamento:
        return kLaranja;
    }
    // The switch handles each state; this return covers a value outside the enum.
    return kCinza;
}

QString StepItem::iconName() const
{
    switch (estado()) {
    case Estado::Bloqueado:
        return QStringLiteral("lock");
    case Estado::Completo:
        return QStringLiteral("check_circle");
    case Estado::Atual:
        return QStringLiteral("play_circle");
    case Estado::NaoIniciado:
        return QStringLiteral("radio_button_unchecked");
    case Estado::EmAndamento:
        return QStringLiteral("pending");
    }
    return {};
}

// A blocked final department reads "Bloqueado", since that test comes first.
QString StepItem::tagText() const
{
    if (estado() == Estado::Bloqueado) {
        return QStringLiteral("Bloqueado");
    }
    if (_depto.isFinal) {
        return QStringLiteral("Final");
    }
    return {};
}

// A limit of zero gives no bar, because the fraction would divide by zero.
bool StepItem::hasBar() const
{
    return _depto.qtdeMaxima && *_depto.qtdeMaxima != 0;
}

// Paints from back to front: the highlight, the glow, the circle and the icon. The texts and the
// bar are child widgets and draw themselves.
void StepItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_action && (underMouse() || hasFocus() || _pressed)) {
        p.setPen(Qt::NoPen);
        // The strongest state decides the alpha: 28 when pressed, 20 with focus, 12 for hover
        // alone.
        p.setBrush(QColor(0x2C, 0x3E, 0x50, _pressed ? 28 : (hasFocus() ? 20 : 12)));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    const QPointF centre(width() / 2.0, kCircleArea / 2.0 + 2);
    const double radius = kCircle / 2.0;
    if (_isCurrent) {
        // A soft blue glow around the current step.
        p.setPen(Qt::NoPen);
        // Goes from the largest disc inwards, with alpha rising from about 0.02 at i = 6 to about
        // 0.13 at i = 1. The discs overlap, so the colour also builds up towards the circle.
        for (int i = 6; i >= 1; --i) {
            QColor glow = kBrilho;
            glow.setAlphaF(0.30 * (7 - i) / 7.0 * 0.5);
            p.setBrush(glow);
            p.drawEllipse(centre, radius + i, radius + i);
        }
    }
    p.setBrush(_getStepColor());
    if (_isCurrent) {
        p.setPen(QPen(kBordaAtual, 3));
        // A pen of 3 is centred on the outline and reaches 1.5 beyond it. The smaller radius keeps
        // the outer edge at 30, the same as the other circles.
        p.drawEllipse(centre, radius - 1.5, radius - 1.5);
    } else {
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, radius, radius);
    }
    const QPixmap icon = Icons::pixmap(iconName(), Qt::white, 28, devicePixelRatioF());
    // Half of the icon's 28 pixels, to centre it on the circle.
    p.drawPixmap(QPointF(centre.x() - 14, centre.y() - 14), icon);
}

void StepItem::mousePressEvent(QMouseEvent *event)
{
    if (_action && event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
        // Returning without the base handler keeps the event accepted, so the matching release
        // comes to this widget.
        return;
    }
    QWidget::mousePressEvent(event);
}

void StepItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Remembered before the reset, so a release counts only after a press that began here.
    // Releasing outside the step cancels the tap.
    const bool wasPressed = _pressed;
    _pressed = false;
    update();
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StepItem::keyPressEvent(QKeyEvent *event)
{
    if (_action && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                    event->key() == Qt::Key_Enter)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StepItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // The hover highlight is read from underMouse in paintEvent, so entering and leaving each need
    // a repaint.
    update();
}

void StepItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    update();
}

// Shared by mouse and keyboard. The action comes last because it may lead to a rebuild that
// discards this step.
void StepItem::activate()
{
    if (!_action) {
        return;
    }
    Q_EMIT tapped();
    _action();
}

// --- CycleFlowStepper ------------------------------------------------------------------------

CycleFlowStepper::CycleFlowStepper(const QList<ProgressoDepto> &departamentos,
                                   std::optional<int> codDeptoAtual, StepAction onStepTapped,
                                   QWidget *parent)
    : QWidget(parent), _onStepTapped(std::move(onStepTapped))
{
    setObjectName(QStringLiteral("CycleFlowStepper"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _card = new CardFrame(CardFrame::Style{.shadow = true}, this);
    outer->addWidget(_card);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(12);
    auto *titulo = textLabel(QStringLiteral("Fluxo de Produção"), 16, QFont::Bold,
                             QColor(0, 0, 0, 222), _card);
    column->addWidget(titulo);
    _scroll = new QScrollArea(_card);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row fill the viewport when it is narrower than the card.
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(_scroll);
    // Must come last, as building the steps needs the scroll area.
    setDepartamentos(departamentos, codDeptoAtual);
}

// Rebuilds on each call, even with equal data, and hides the whole widget when the list is empty.
void CycleFlowStepper::setDepartamentos(const QList<ProgressoDepto> &departamentos,
                                        std::optional<int> codDeptoAtual)
{
    _departamentos = departamentos;
    _codDeptoAtual = codDeptoAtual;
    _buildSteps();
    setVisible(!_departamentos.isEmpty());
}

void CycleFlowStepper::_buildSteps()
{
    // Read before the row is swapped, so that an update does not throw the user back to the first
    // step.
    const int scrollX = _scroll->horizontalScrollBar()->value();
    // Both lists hold plain pointers into the old row and are emptied before that row is
    // discarded.
    _steps.clear();
    _connectors.clear();
    _row = new QWidget;
    auto *row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < _departamentos.size(); ++i) {
        const ProgressoDepto &d = _departamentos.at(i);
        // Without a current department no step is marked.
        const bool atual = _codDeptoAtual && d.codDepto == *_codDeptoAtual;
        // A department without a limit does not count as complete. Producing more than the limit
        // does: 12 of 10 is complete, and so is 0 of 0.
        const bool completo = d.qtdeMaxima && d.qtdeProduzida >= *d.qtdeMaxima;
        std::function<void()> action;
        if (d.podeApontar) {
            // The lambda holds its own copy of the department, so the signal still has valid data
            // if the callback calls setDepartamentos and replaces the list.
            action = [this, d] {
                if (_onStepTapped) {
                    _onStepTapped(d);
                }
                Q_EMIT stepTapped(d);
            };
        }
        auto *step = new StepItem(d, atual, completo, d.podeApontar, action, _row);
        _steps << step;
        row->addWidget(step, 0, Qt::AlignTop);
        // Connectors go between steps, so the last step has none: four departments give three
        // lines.
        if (i + 1 < _departamentos.size()) {
            // The connector sits level with the centres of the circles.
            auto *holder = new QWidget(_row);
            holder->setFixedWidth(kConnectorLength);
            auto *holderLayout = new QVBoxLayout(holder);
            // The margin is 37 and the line is 2 high, which puts its middle at 38, the y of the
            // circle centres in StepItem.
            holderLayout->setContentsMargins(0, kCircleArea / 2 + 1, 0, 0);
            holderLayout->setSpacing(0);
            auto *line = new QFrame(holder);
            line->setObjectName(QStringLiteral("stepConector"));
            line->setFixedSize(kConnectorLength, 2);
            // The colour follows the step on the left: green once that department is complete.
            const QColor cor = completo ? kConectorCompleto : kConector;
            // Stored as a property so connectorColors can read the colour back without parsing the
            // style sheet.
            line->setProperty("cor", cor);
            line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cor.name()));
            holderLayout->addWidget(line);
            holderLayout->addStretch(1);
            row->addWidget(holder, 0, Qt::AlignTop);
            _connectors << line;
        }
    }
    row->addStretch(1);
    // The old row has to be taken out first, because setWidget would delete it at once.
    discardLater(_scroll->takeWidget()); // may be the row of the step being tapped
    _scroll->setWidget(_row);
    const int h = _row->sizeHint().height();
    // The vertical scroll bar is off, so the area must be as tall as the row. The extra 12 leaves
    // space for the horizontal bar, which takes its height from the viewport.
    _scroll->setFixedHeight(h + 12);
    _scroll->horizontalScrollBar()->setValue(scrollX);
}

// Lists the colours in row order, from left to right, as _buildSteps stored them.
QList<QColor> CycleFlowStepper::connectorColors() const
{
    QList<QColor> out;
    for (QWidget *line : _connectors) {
        out << line->property("cor").value<QColor>();
    }
    return out;
}
