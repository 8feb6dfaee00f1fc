/*
 * Fills the router with one factory per path, each building its page when called, and tells which
 * paths the splash may lead to. The factories keep references to the container and the router, so
 * both must outlive them; MyApp registers them before its first go().
 */
#include "app/my_app.h"

#include "core/routes/router.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/ops/dashboard_page.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "features/splash/splash_page.h"
#include "presentation/screens/produto/produto_form_page.h"

void registerRoutes(Router &router, StateContainer &container, const MyApp::Options &options)
{
    // options is captured by copy, so the start route stays valid however long the caller's object
    // lives.
    router.addRoute(QStringLiteral("/"), QStringLiteral("splash"), [&container, options] {
        return new SplashPage(container, options.startRoute);
    });
    router.addRoute(QStringLiteral("/dashboard"), QStringLiteral("dashboard"),
                    [&container] { return new GerenciarOps(container); });
    router.addRoute(QStringLiteral("/apontamento"), QStringLiteral("apontamento"),
                    [&container] { return new ApontamentoOps(container); });
    // Product registration: pushed over the home after the login; its back arrow pops it.
    router.addRoute(QStringLiteral("/produtos"), QStringLiteral("produtos"), [&container, &router] {
        return new ProdutoFormPage(container, [&router] {
            // With nothing beneath this page to return to, the back arrow goes to the dashboard
            // instead.
            if (router.canPop()) {
                router.pop();
            } else {
                router.goNamed(QStringLiteral("dashboard"));
            }
        });
    });
    router.setErrorPage([] { return new DashboardPage; });
}

// The comparison is exact: "/dashboard/" and the splash's own "/" are both refused.
bool isPublicStartRoute(const QString &path)
{
    // Routes behind a login (product registration) are reached only through it.
    return path == QLatin1String("/dashboard") || path == QLatin1String("/apontamento");
}
