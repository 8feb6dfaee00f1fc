/*
 * Walks the real screens as a user would, by typing and clicking, and waits after each action for
 * the visible sign that the next screen is ready. A step that does not come is recorded as a QTest
 * failure and ends the walk with an empty result, so the calling test has to check that result and
 * return. showApp() has to run before enterLogging(), which types into whichever widget holds the
 * focus and so needs an active window.
 */
#include "support/e2e_steps.h"

#include "app/my_app.h"
#include "core/routes/router.h"
#include "core/widgets/overlay_dialog.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/apontamentos/escolha_op_view.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "features/dashboard/view_models/escolha_operador_view.h"
#include "presentation/screens/produto/produto_form_page.h"
#include "presentation/screens/produto/tabs/produto_bom_tab.h"
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/auth_dialog.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace th::e2e {

namespace {
// Records the failure in the running test; the caller stops there.
std::nullopt_t fail(const char *what)
{
    // qFail() records the failure and returns, it does not leave the test function. The file and
    // line are those of this helper for every step, so the text must be enough to tell the steps
    // apart.
    QTest::qFail(what, __FILE__, __LINE__);
    return std::nullopt;
}
} // namespace

std::optional<int> enterLogging(MyApp &app, const LoggingEntry &entry,
                                const std::function<void(const QString &)> &shot)
{
    const auto snap = [&](const QString &name) {
        // The default `shot` is an empty function, and calling one would throw.
        if (shot) {
            shot(name);
        }
    };
    if (!th::waitForRoute(app.router(), QStringLiteral("/apontamento"), 5000)) {
        return fail("the logging page did not open");
    }
    auto *page = qobject_cast<ApontamentoOps *>(app.router().currentPage());
    if (!page || !th::waitUntil([&] { return page->currentStepKey() == "identificacao"; })) {
        return fail("no badge step");
    }
    auto *identificacao = qobject_cast<IdentificacaoOperadorScreen *>(page->currentStepScreen());
    // The keys below go to the application's focus widget, not to this field by name, so typing
    // before the focus arrives would send the badge elsewhere.
    if (!th::waitUntil([&] { return identificacao->campoCracha()->hasFocus(); })) {
        return fail("the badge field has no focus");
    }
    snap(QStringLiteral("1-identificacao"));

    // The reader types the badge and Enter into the focused field.
    QTest::keyClicks(QApplication::focusWidget(), entry.cracha);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (!th::waitForNotice(&app, QStringLiteral("Operador identificado: ") + entry.operadorNome,
                           10000)) {
        return fail("the operator was not identified");
    }
    QAbstractButton *novo = th::findButton(&app, QStringLiteral("NOVO APONTAMENTO"));
    if (!novo) {
        return fail("no \"NOVO APONTAMENTO\"");
    }
    snap(QStringLiteral("2-operador"));
    th::click(novo);

    // Search and choose the OP.
    if (!th::waitUntil([&] { return page->currentStepKey() == "op"; })) {
        return fail("no OP step");
    }
    auto *escolhaOp = qobject_cast<EscolhaOpView *>(page->currentStepScreen());
    // Waits for at least two cards, so that a single card after the search shows that the filter
    // worked and not that the list was short. The data therefore needs two or more OPs.
    if (!th::waitUntil([&] { return escolhaOp->cardsVisiveis().size() > 1; }, 10000)) {
        return fail("the OP list did not load");
    }
    snap(QStringLiteral("3-ops"));
    th::typeText(escolhaOp->campoBusca(), QString::number(entry.codOp));
    // Checked once, without waiting: the list must already be filtered when typeText() returns.
    if (escolhaOp->cardsVisiveis().size() != 1 ||
        escolhaOp->cardsVisiveis().first()->op().codOp != entry.codOp) {
        return fail("the search did not leave the one OP");
    }
    OpCard *card = escolhaOp->cardsVisiveis().first();
    // A row that the layout has not reached yet has no height and so no area to click.
    if (!th::waitUntil([&] { return card->linha()->height() > 0; })) { // laid out
        return fail("the OP card was not laid out");
    }
    th::click(card->linha());

    // The department, then the first machine.
    if (!th::waitUntil([&] { return page->currentStepKey() == "operador"; })) {
        return fail("no department step");
    }
    DepartamentoChip *depto = nullptr;
    // The top dialog is looked up again at each poll, since it may not be open yet. Its object
    // name tells the department dialog from the machine dialog that follows, and an open dialog
    // whose chips have not arrived just keeps the wait going.
    const bool deptoShown = th::waitUntil(
        [&] {
            OverlayDialog *d = OverlayDialog::topDialog(&app);
            if (!d || d->objectName() != "DialogoDepartamento") {
                return false;
            }
            for (DepartamentoChip *c : d->findChildren<DepartamentoChip *>()) {
                if (c->info().departamento.codDepto == entry.codDepto) {
                    depto = c;
                }
            }
            return depto != nullptr;
        },
        10000);
    if (!deptoShown) {
        return fail("the department was not offered");
    }
    snap(QStringLiteral("4-departamento"));
    th::click(depto);
    TapFrame *maquina = nullptr;
    const bool maquinaShown = th::waitUntil(
        [&] {
            OverlayDialog *d = OverlayDialog::topDialog(&app);
            if (!d || d->objectName() != "DialogoMaquina") {
                return false;
            }
            const auto chips = d->findChildren<TapFrame *>(QStringLiteral("MaquinaChip"));
            maquina = chips.isEmpty() ? nullptr : chips.first();
            return maquina != nullptr;
        },
        10000);
    if (!maquinaShown) {
        return fail("no machine was offered");
    }
    // Read before the click, because choosing the machine leads on to the next step and the chip
    // may not outlive its dialog.
    const int codMaq = maquina->property("codMaq").toInt();
    snap(QStringLiteral("5-maquina"));
    th::click(maquina);

    if (!th::waitUntil([&] { return page->currentStepKey() == "timer"; }, 10000)) {
        return fail("the logging screen did not open");
    }
    snap(QStringLiteral("6-tela"));
    return codMaq;
}

} // namespace th::e2e

namespace th::e2e {

namespace {
// The counterpart of fail() for steps that answer a bool; openProduto() ignores the value and
// returns nullptr itself.
bool failed(const char *what)
{
    QTest::qFail(what, __FILE__, __LINE__);
    return false;
}

// The row of the product search list whose code is `codigo`, else the first whose code starts
// with it, or -1.
int produtoRow(ProdutoSearchField *busca, const QString &codigo)
{
    // An exact code wins wherever it stands. Searching "12" in a list of "120", "12" notes row 0
    // as a prefix match and then returns row 1; in a list of "120", "125" it returns row 0.
    QAbstractItemModel *model = busca->model();
    int prefixo = -1;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QString c = model->index(i, 0).data(ProdutoSearchModel::CodigoRole).toString();
        if (c == codigo) {
            return i;
        }
        if (prefixo < 0 && c.startsWith(codigo)) {
            prefixo = i;
        }
    }
    return prefixo;
}
} // namespace

bool showApp(MyApp &app, const QString &route)
{
    // Sized before it is shown, so that the first layout is already made for the size of the run.
    app.resize(th::windowSize());
    app.show();
    if (!QTest::qWaitForWindowActive(&app)) {
        return failed("the window did not become active");
    }
    if (!th::waitForRoute(app.router(), route)) {
        return failed("the first page did not open");
    }
    return true;
}

bool logIn(MyApp &app, const QString &usuario, const QString &senha)
{
    th::click(th::findButton(&app, QStringLiteral("Acesso ao Sistema")));
    AuthDialog *login = nullptr;
    // The assignment inside the condition keeps the dialog that ended the wait, so it need not be
    // searched for again.
    if (!th::waitUntil([&] { return (login = app.findChild<AuthDialog *>()) != nullptr; })) {
        return failed("no login dialog");
    }
    th::typeText(login->usuarioField(), usuario);
    th::typeText(login->senhaField(), senha);
    th::click(login->entrarButton());
    // Reaching this route is the proof that the login was accepted; a refused one shows up here as
    // a timeout.
    if (!th::waitForRoute(app.router(), QStringLiteral("/produtos"), 10000)) {
        return failed("the login did not open product registration");
    }
    return true;
}

ProdutoFormPage *openProduto(MyApp &app, const QString &codigo)
{
    app.router().pushNamed(QStringLiteral("produtos"));
    if (!th::waitForRoute(app.router(), QStringLiteral("/produtos"))) {
        failed("product registration did not open");
        return nullptr;
    }
    auto *page = qobject_cast<ProdutoFormPage *>(app.router().currentPage());
    // A wrong page and a wrong tab both end as a null `geral`, so the one check below covers them.
    auto *geral = page ? qobject_cast<ProdutoDadosGeraisTab *>(page->currentTab()) : nullptr;
    if (!geral) {
        failed("no general data tab");
        return nullptr;
    }
    ProdutoSearchField *busca = geral->searchField();
    th::typeText(busca->edit(), codigo);
    // The wait is for the wanted row and not just for a filled list, as results of an earlier
    // search may still be showing.
    if (!th::waitUntil([&] { return produtoRow(busca, codigo) >= 0; }, 10000)) {
        failed("the product is not in the search list");
        return nullptr;
    }
    // The row is worked out again from the list as it stands now; a number kept from an earlier
    // poll could point at another product.
    busca->chooseRow(produtoRow(busca, codigo));
    // A disabled button ignores clicks, so pressing it too early would leave the step waiting for
    // a tab that never opens.
    if (!th::waitUntil([&] { return geral->saveButton()->isEnabled(); }, 10000)) {
        failed("\"Salvar\" did not become usable");
        return nullptr;
    }
    th::click(geral->saveButton());
    // The change of tab is what shows that the save went through.
    if (!th::waitUntil([&] { return qobject_cast<ProdutoBomTab *>(page->currentTab()) != nullptr; },
                       10000)) {
        failed("the BOM tab did not open");
        return nullptr;
    }
    return page;
}

} // namespace th::e2e
