#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

class Spinner;

namespace pform {

// A button that shows a small spinner instead of its text while busy (and is disabled then).
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString &text, const QString &icon, const QColor &color,
               QWidget *parent = nullptr);
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _text;
    QString _icon;
    QColor _color;
    Spinner *_spinner;
    bool _busy = false;
    QSize _idleHint;
};

} // namespace pform
