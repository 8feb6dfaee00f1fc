#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QStackedLayout;

// The page router: named routes on URL paths and a page stack. `go` replaces the whole stack,
// `push` puts a page over the current one, `pop` removes the top page. A path that matches no
// route shows the error page. Page changes cross-fade.
class Router : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *()>;

    explicit Router(QWidget *parent = nullptr);

    void addRoute(const QString &path, const QString &name, Builder build);
    void setErrorPage(Builder build);
    void setTransitionMs(int ms) { _transitionMs = ms; }

    void go(const QString &path);
    void goNamed(const QString &name);
    void push(const QString &path);
    void pushNamed(const QString &name);
    void pop();
    [[nodiscard]] bool canPop() const { return _stack.size() > 1; }

    [[nodiscard]] QString currentPath() const;
    [[nodiscard]] QWidget *currentPage() const;
    [[nodiscard]] QStringList stackPaths() const;
    [[nodiscard]] QString pathForName(const QString &name) const;

    // The router that shows `widget`, or null.
    static Router *of(const QWidget *widget);

Q_SIGNALS:
    void navigated(const QString &path);

private:
    struct Route {
        QString path;
        QString name;
        Builder build;
    };
    struct Entry {
        QString path;
        QPointer<QWidget> page;
    };

    QWidget *build(const QString &path);
    void showPage(QWidget *page, QWidget *previous);

    std::vector<Route> _routes;
    Builder _errorPage;
    std::vector<Entry> _stack;
    QStackedLayout *_layout;
    int _transitionMs = 250;
};
