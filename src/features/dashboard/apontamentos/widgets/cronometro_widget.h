#pragma once

#include "domain/models/op_timer_state.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"

#include <QLabel>
#include <chrono>

class IconLabel;

// A time text drawn with every digit in a cell of the same width, so the figures do not jump
// while the clock counts. `text()` is the plain text.
class TabularTimeLabel : public QLabel {
    Q_OBJECT
public:
    explicit TabularTimeLabel(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] int digitWidth() const;
    [[nodiscard]] int textWidth() const;
    QColor _color = Qt::white;
};

// The logging's clock on a dark box: "Em Produção" (green, play) while the timer runs, else
// "Pausado" (orange, pause); the elapsed time as hours:minutes:seconds; the pause reason below.
class CronometroWidget : public CardFrame {
    Q_OBJECT
public:
    explicit CronometroWidget(const OpTimerState &state, QWidget *parent = nullptr);

    void setState(const OpTimerState &state);

    // Whole hours, minutes of the hour and seconds of the minute, each at least two digits
    // ("01:02:05", "100:00:00"); a negative duration reads with a leading "-".
    [[nodiscard]] static QString _formatarTempo(std::chrono::seconds elapsed);

    [[nodiscard]] const OpTimerState &state() const { return _state; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QColor statusColor() const;
    [[nodiscard]] QString timeText() const;
    // The pause reason shown, or empty when none is.
    [[nodiscard]] QString motivoText() const;

private:
    void apply();

    OpTimerState _state;
    IconLabel *_icon;
    QLabel *_status;
    TabularTimeLabel *_time;
    QLabel *_motivo;
};
