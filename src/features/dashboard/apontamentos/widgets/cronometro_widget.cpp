/*
 * Shows a production timer on a dark card: status, elapsed time and pause reason. The constructor
 * and setState both store a copy of the state and call apply, which pushes it into the labels.
 * Nothing here ticks on its own, so the displayed time advances when the owner calls setState
 * again. The time label measures and paints its text character by character, and both steps must
 * use the same cell widths.
 */
#include "features/dashboard/apontamentos/widgets/cronometro_widget.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
const QColor kFundo(0x21, 0x2F, 0x3D);
const QColor kRodando(0x27, 0xAE, 0x60);
const QColor kParado(0xF3, 0x9C, 0x12);
const QColor kMotivo(0x62, 0x75, 0x7E);
} // namespace

// --- TabularTimeLabel ------------------------------------------------------------------------

TabularTimeLabel::TabularTimeLabel(QWidget *parent) : QLabel(parent)
{
    // The height stays at the one line given by sizeHint. The width may grow, and paintEvent
    // centres the text in it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TabularTimeLabel::setColor(const QColor &color)
{
    _color = color;
    update();
}

// The widest of the ten digits in the current font, so each digit fits its cell.
int TabularTimeLabel::digitWidth() const
{
    const QFontMetrics fm(font());
    int w = 0;
    for (QChar c = QLatin1Char('0'); c <= QLatin1Char('9'); c = QChar(c.unicode() + 1)) {
        w = std::max(w, fm.horizontalAdvance(c));
    }
    return w;
}

// Digits count as full cells and other characters keep their own width. With a cell of 30 and a
// colon of 12, "01:02:05" measures 6 * 30 + 2 * 12 = 204. paintEvent relies on this sum for
// centring.
int TabularTimeLabel::textWidth() const
{
    const QFontMetrics fm(font());
    const int cell = digitWidth();
    int w = 0;
    for (const QChar c : text()) {
        w += c.isDigit() ? cell : fm.horizontalAdvance(c);
    }
    return w;
}

QSize TabularTimeLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return {textWidth() + 4, fm.height()};
}

void TabularTimeLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(_color);
    const QFontMetrics fm(font());
    const int cell = digitWidth();
    // Kept as a double so an odd remainder is split evenly: a width of 301 and a text of 204 start
    // at 48.5.
    double x = (width() - textWidth()) / 2.0;
    const QRect r = rect();
    for (const QChar c : text()) {
        const int w = c.isDigit() ? cell : fm.horizontalAdvance(c);
        p.drawText(QRectF(x, r.top(), w, r.height()), Qt::AlignCenter, QString(c));
        x += w;
    }
}

// --- CronometroWidget ------------------------------------------------------------------------

CronometroWidget::CronometroWidget(const OpTimerState &state, QWidget *parent)
    : CardFrame(
          Style{.background = kFundo, .border = Qt::transparent, .radius = 12, .borderWidth = 0},
          parent),
      _state(state)
{
    setObjectName(QStringLiteral("CronometroWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addStretch(1);
    _icon = new IconLabel(QStringLiteral("play_arrow"), kRodando, 20, this);
    statusRow->addWidget(_icon);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("cronometroStatus"));
    _status->setFont(Theme::font(16, QFont::Bold));
    statusRow->addWidget(_status);
    statusRow->addStretch(1);
    column->addLayout(statusRow);

    _time = new TabularTimeLabel(this);
    _time->setObjectName(QStringLiteral("cronometroTempo"));
    _time->setFont(Theme::font(48, QFont::Bold));
    column->addWidget(_time);

    _motivo = ui::label(QString(), 12, QFont::Normal, kMotivo, this);
    _motivo->setObjectName(QStringLiteral("cronometroMotivo"));
    _motivo->setAlignment(Qt::AlignCenter);
    column->addWidget(_motivo);
    // Replaces the initial icon and fills the empty labels from the given state.
    apply();
}

void CronometroWidget::setState(const OpTimerState &state)
{
    _state = state;
    apply();
}

// Splits the seconds by division: 3725 gives 1, 2 and 5, read as "01:02:05". Hours are not wrapped
// into days.
QString CronometroWidget::_formatarTempo(std::chrono::seconds elapsed)
{
    qint64 total = elapsed.count();
    const bool negativo = total < 0;
    if (negativo) {
        // The sign is removed first, because division and remainder of a negative number would
        // make each part negative. -65 becomes "-00:01:05".
        total = -total;
    }
    const qint64 horas = total / 3600;
    const qint64 minutos = (total % 3600) / 60;
    const qint64 segundos = total % 60;
    const auto dois = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return (negativo ? QStringLiteral("-") : QString()) + dois(horas) + QLatin1Char(':') +
           dois(minutos) + QLatin1Char(':') + dois(segundos);
}

QString CronometroWidget::statusText() const
{
    return _state.isRunning() ? QStringLiteral("Em Produção") : QStringLiteral("Pausado");
}

QColor CronometroWidget::statusColor() const
{
    return _state.isRunning() ? kRodando : kParado;
}

QString CronometroWidget::timeText() const
{
    return _time->text();
}

QString CronometroWidget::motivoText() const
{
    // Visibility is asked relative to this widget, so the answer is right even while the window
    // itself is not shown.
    return _motivo->isVisibleTo(this) ? _motivo->text() : QString();
}

void CronometroWidget::apply()
{
    const QColor cor = statusColor();
    _icon->setIcon(_state.isRunning() ? QStringLiteral("play_arrow") : QStringLiteral("pause"),
                   cor);
    _status->setText(statusText());
    _status->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(Theme::css(cor)));
    const QString tempo = _formatarTempo(_state.elapsed());
    // Several calls within the same second leave the label and its layout alone.
    if (tempo != _time->text()) {
        _time->setText(tempo);
        // sizeHint depends on the text: going from "99:59:59" to "100:00:00" adds a cell, and the
        // layout has to learn of it.
        _time->updateGeometry();
    }
    const auto &motivo = _state.motivoPausa();
    _motivo->setText(motivo.value_or(QString()));
    // A missing reason and an empty one are treated alike, and both hide the label.
    _motivo->setVisible(motivo.has_value() && !motivo->isEmpty());
}
