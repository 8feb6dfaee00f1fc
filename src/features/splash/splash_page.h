#pragma once

#include "core/helper/clock.h"

#include <QWidget>

class StateContainer;

// The first page: the logo and a progress indicator; after 2 seconds, if still shown, it
// replaces itself by the start route ("/dashboard" unless configured otherwise).
class SplashPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 2000;

    SplashPage(StateContainer &container, QString target = QStringLiteral("/dashboard"),
               QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _navigateToDashboard();

    StateContainer *_container;
    QString _target;
    bool _started = false;
    TimerHandle _wait;
};
