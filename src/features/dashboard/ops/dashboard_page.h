#pragma once

#include <QWidget>

// The page shown for any path that matches no route: a static placeholder with no behaviour.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit DashboardPage(QWidget *parent = nullptr);
};
