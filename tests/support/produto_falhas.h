#pragma once

#include "app/my_app.h"
#include "core/routes/router.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/screens/produto/produto_form_page.h"
#include "presentation/screens/produto/produto_tab_bar.h"
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"
#include "support/devserver.h"
#include "support/fault_sweep.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QTest>
#include <functional>

// Steps shared by the fault sweeps of product registration: the effects a fault can have, a step
// run under one of them, and the dialogs, confirmations and tabs those steps go through.
namespace falhas {

using faults::Effect;
inline QList<Effect> effects()
{
    return faults::effects();
}

// A fault at a path: {"path": path, effect}.
inline QByteArray at(const QByteArray &path, const QByteArray &effect)
{
    return "{" + faults::path(path) + "," + effect + "}";
}

// The window, on the home.
struct App : faults::App {
    App() : faults::App(QStringLiteral("/dashboard")) {}
};

// Runs `step` with `effect` injected at `where` (a "path" member) and clears the faults after
// it. The notices of earlier steps are forgotten first. False when the step failed; the
// warning names the operation and the effect.
inline bool under(QWidget *window, const Effect &effect, const char *op, const QByteArray &where,
                  const std::function<void()> &step)
{
    NoticeHost::of(window)->clearHistory();
    if (!devserver::fault(at(where, effect.json))) {
        QTest::qFail("the fault was not accepted", __FILE__, __LINE__);
        return false;
    }
    step();
    devserver::clearFaults();
    if (QTest::currentTestFailed()) {
        qWarning("failed: %s with \"%s\"", op, effect.name);
        return false;
    }
    return true;
}

inline bool notice(QWidget *window, const QString &text)
{
    return th::waitForNotice(window, text, 15000);
}

template<typename T> T *dialog(QWidget *window)
{
    T *found = nullptr;
    th::waitUntil(
        [&] {
            found = nullptr;
            for (T *d : window->findChildren<T *>()) {
                if (d->isVisible()) {
                    found = d;
                }
            }
            return found != nullptr;
        },
        10000);
    return found;
}

// No dialog over the window any more (a closed dialog goes at once).
inline bool closed(QWidget *window)
{
    return th::waitUntil([&] { return OverlayDialog::openDialogs(window).isEmpty(); }, 10000);
}

// Presses `button` of the dialog on top once it is there and can be pressed.
inline bool confirm(QWidget *window, const QString &button)
{
    QAbstractButton *b = nullptr;
    if (!th::waitUntil([&] {
            OverlayDialog *top = OverlayDialog::topDialog(window);
            b = top ? th::findButton(top, button) : nullptr;
            return b && b->isEnabled();
        })) {
        return false;
    }
    th::click(b);
    return true;
}

// Shows another tab and then `index` again: a new tab that loads from the server.
template<typename T> T *reload(ProdutoFormPage *page, int index)
{
    page->tabBar()->setCurrentIndex(index == 5 ? 1 : 5);
    QTest::qWait(50);
    page->tabBar()->setCurrentIndex(index);
    T *tab = nullptr;
    th::waitUntil([&] { return (tab = qobject_cast<T *>(page->currentTab())) != nullptr; });
    return tab;
}

inline int rowOf(QAbstractItemModel *model, const QString &codigo, int role)
{
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->index(i, 0).data(role).toString().startsWith(codigo)) {
            return i;
        }
    }
    return -1;
}

inline bool choose(ProdutoSearchField *busca, const QString &codigo)
{
    th::typeText(busca->edit(), codigo);
    if (!th::waitUntil(
            [&] { return rowOf(busca->model(), codigo, ProdutoSearchModel::CodigoRole) >= 0; },
            10000)) {
        return false;
    }
    busca->chooseRow(rowOf(busca->model(), codigo, ProdutoSearchModel::CodigoRole));
    return true;
}

inline ProdutoDadosGeraisTab *openNew(MyApp &app)
{
    app.router().pushNamed(QStringLiteral("produtos"));
    if (!th::waitForRoute(app.router(), QStringLiteral("/produtos"))) {
        return nullptr;
    }
    auto *page = qobject_cast<ProdutoFormPage *>(app.router().currentPage());
    return page ? qobject_cast<ProdutoDadosGeraisTab *>(page->currentTab()) : nullptr;
}

} // namespace falhas
