/*
 * Pages are built on demand from the route table and held in a stack whose last entry is the
 * current one. Navigation notes the outgoing page, changes the stack, lets showPage switch the
 * layout, then drops discarded pages and emits navigated. Builders must return a fresh widget on
 * each call, because go and pop delete the pages they drop.
 */
#include "core/routes/router.h"

#include "core/helper/logging.h"
#include "core/widgets/ui_kit.h"

#include <QLabel>
#include <QStackedLayout>
#include <QUrl>

Router::Router(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Router"));
    _layout = new QStackedLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
}

void Router::addRoute(const QString &path, const QString &name, Builder build)
{
    _routes.push_back(Route{path, name, std::move(build)});
}

void Router::setErrorPage(Builder build) { _errorPage = std::move(build); }

QString Router::pathForName(const QString &name) const
{
    for (const auto &r : _routes) {
        if (r.name == name) {
            return r.path;
        }
    }
    // An unregistered name still becomes a path: "foo" gives "/foo", which build matches against
    // the routes or sends to the error page.
    return QStringLiteral("/") + name;
}

QWidget *Router::build(const QString &path)
{
    // Query and fragment are ignored for matching only: "/a?x=1" finds route "/a", while the stack
    // keeps the full string. Among duplicate paths the first one added wins.
    const QString clean = QUrl(path).path();
    for (const auto &r : _routes) {
        if (r.path == clean) {
            return r.build();
        }
    }
    OLOG(lcApp) << QStringLiteral("Rota desconhecida: ") + path;
    return _errorPage ? _errorPage() : new QLabel(path);
}

void Router::go(const QString &path)
{
    QWidget *previous = currentPage();
    QWidget *page = build(path);
    std::vector<Entry> old = std::move(_stack);
    _stack.clear();
    _stack.push_back(Entry{path, page});
    // The new page goes up before the old ones leave, so showPage still finds the previous page
    // visible and can fade it.
    showPage(page, previous);
    for (auto &e : old) {
        if (e.page) {
            _layout->removeWidget(e.page);
            e.page->hide();
            // Deferred deletion lets a page navigate from its own signal handler and return from
            // it before being destroyed.
            e.page->deleteLater();
        }
    }
    OLOG(lcApp) << QStringLiteral("🧭 [ROUTER] go ") + path;
    Q_EMIT navigated(path);
}

void Router::goNamed(const QString &name) { go(pathForName(name)); }

void Router::push(const QString &path)
{
    QWidget *previous = currentPage();
    QWidget *page = build(path);
    _stack.push_back(Entry{path, page});
    showPage(page, previous);
    OLOG(lcApp) << QStringLiteral("🧭 [ROUTER] push ") + path;
    Q_EMIT navigated(path);
}

void Router::pushNamed(const QString &name) { push(pathForName(name)); }

void Router::pop()
{
    // The last entry stays: with one page nothing changes and navigated is not emitted.
    if (_stack.size() <= 1) {
        return;
    }
    Entry top = _stack.back();
    _stack.pop_back();
    showPage(currentPage(), top.page);
    if (top.page) {
        _layout->removeWidget(top.page);
        top.page->hide();
        top.page->deleteLater();
    }
    OLOG(lcApp) << QStringLiteral("🧭 [ROUTER] pop -> ") + currentPath();
    Q_EMIT navigated(currentPath());
}

QString Router::currentPath() const { return _stack.empty() ? QString() : _stack.back().path; }

QWidget *Router::currentPage() const { return _stack.empty() ? nullptr : _stack.back().page.data(); }

QStringList Router::stackPaths() const
{
    QStringList out;
    for (const auto &e : _stack) {
        out << e.path;
    }
    return out;
}

Router *Router::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *r = qobject_cast<Router *>(const_cast<QWidget *>(w))) {
            return r;
        }
    }
    // Dialogs live on the window, outside the router: look in the window.
    if (widget && widget->window()) {
        return widget->window()->findChild<Router *>();
    }
    return nullptr;
}

void Router::showPage(QWidget *page, QWidget *previous)
{
    if (!page) {
        return;
    }
    if (previous && previous != page && previous->isVisible() && _transitionMs > 0) {
        crossFadeOut(previous, _transitionMs);
    }
    // After a pop the page is already in the layout; only a newly built one is added.
    if (_layout->indexOf(page) < 0) {
        _layout->addWidget(page);
    }
    _layout->setCurrentWidget(page);
}
