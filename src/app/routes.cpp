#include "app/my_app.h"

#include "core/routes/router.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/ops/dashboard_page.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "features/splash/splash_page.h"

void registerRoutes(Router &router, StateContainer &container, const MyApp::Options &options)
{
    router.addRoute(QStringLiteral("/"), QStringLiteral("splash"), [&container, options] {
        return new SplashPage(container, options.startRoute);
    });
    router.addRoute(QStringLiteral("/dashboard"), QStringLiteral("dashboard"),
                    [&container] { return new GerenciarOps(container); });
    router.addRoute(QStringLiteral("/apontamento"), QStringLiteral("apontamento"),
                    [&container] { return new ApontamentoOps(container); });
    router.setErrorPage([] { return new DashboardPage; });
}
