#pragma once

#include <QWidget>

class StateContainer;

// The production logging screen: the last step of the logging flow, on which a logging runs.
class TelaApontamentoView : public QWidget {
    Q_OBJECT
public:
    explicit TelaApontamentoView(StateContainer &container, QWidget *parent = nullptr);

private:
    StateContainer *_container;
};
