#pragma once

#include <QPropertyAnimation>
#include <QWidget>

class QLabel;

// The OP status pill: a dot and an upper-case label in the status colour (10 % background, 20 %
// border). "PAUSADO" in red when paused, whatever the status. The dot blinks (0 → 1 → 0, 800 ms
// each way, endlessly) only for status "P" not paused; otherwise it is steady.
class BlinkingStatusBadge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double dotOpacity READ dotOpacity WRITE setDotOpacity)
public:
    static constexpr int kBlinkMs = 800;

    explicit BlinkingStatusBadge(const QString &status, bool paused = false, QWidget *parent = nullptr);

    // Restarts the blinking from the beginning when the arguments change to "P" not paused, stops
    // it otherwise; the same arguments leave it undisturbed.
    void setStatus(const QString &status, bool paused);

    [[nodiscard]] const QString &status() const { return _status; }
    [[nodiscard]] bool paused() const { return _paused; }
    [[nodiscard]] bool isBlinking() const;
    [[nodiscard]] QString text() const;
    [[nodiscard]] QColor color() const;
    [[nodiscard]] double dotOpacity() const { return _dotOpacity; }
    void setDotOpacity(double v);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void apply();
    QString _status;
    bool _paused;
    double _dotOpacity = 1.0;
    QLabel *_label;
    QPropertyAnimation _blink;
};
