#pragma once

#include <QPointer>
#include <QWidget>

class Router;
class StateContainer;

// The application root: the main window with the router, the overlay layer for floating panels,
// in-window dialogs and the notice bar. Title "Orvanto"; starts at "/" (the splash).
class MyApp : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Where the splash leads after its wait.
        QString startRoute = QStringLiteral("/dashboard");
        // Where the router starts.
        QString initialPath = QStringLiteral("/");
        // A machine-side terminal: closing the window asks first (the caller shows it full
        // screen, without the title bar).
        bool kiosk = false;
    };

    MyApp(StateContainer &container, Options options, QWidget *parent = nullptr);
    explicit MyApp(StateContainer &container, QWidget *parent = nullptr) : MyApp(container, Options{}, parent) {}

    [[nodiscard]] Router &router() const { return *_router; }
    [[nodiscard]] StateContainer &container() const { return *_container; }
    [[nodiscard]] const Options &options() const { return _options; }

Q_SIGNALS:
    // The first frame has been painted (start-up measurement).
    void firstFramePainted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    StateContainer *_container;
    Options _options;
    Router *_router;
    bool _painted = false;
    bool _fecharConfirmado = false;
    bool _perguntandoFechar = false;
};

// Registers the application's routes (one place; each page's issue adds its line).
void registerRoutes(Router &router, StateContainer &container, const MyApp::Options &options);
// Whether the splash may lead straight to `path` (a start route): the public pages only.
[[nodiscard]] bool isPublicStartRoute(const QString &path);
