/*
 * Drives the product registration page as a user would, against a running demo backend, and
 * compares what the widgets show with what the server holds. The three window tests reset the
 * backend, build a TestEnv and a MyApp on it, open the page through the router and work through
 * its tabs; the last one starts the application binary as a separate process. Static helpers at
 * the top read records over REST, find rows by product code and wait for dialogs and tabs.
 * Requests are answered asynchronously, so most steps click first and then poll for a notice,
 * state or row before going on.
 */
#include "app/my_app.h"
#include "core/routes/router.h"
#include "core/services/rest_client.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "presentation/screens/produto/produto_form_page.h"
#include "presentation/screens/produto/produto_tab_bar.h"
#include "presentation/screens/produto/tabs/bom_list_view.h"
#include "presentation/screens/produto/tabs/dados_gerais_editor.h"
#include "presentation/screens/produto/tabs/produto_bom_tab.h"
#include "presentation/screens/produto/tabs/produto_complementos_tab.h"
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"
#include "presentation/screens/produto/tabs/produto_ficha_tecnica_tab.h"
#include "presentation/screens/produto/tabs/produto_producao_tab.h"
#include "presentation/screens/produto/tabs/produto_qualidade_expedicao_tab.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/bom_item_crud_dialog.h"
#include "presentation/widgets/dialogs/complementos_crud_dialog.h"
#include "presentation/widgets/dialogs/expedicao_crud_dialog.h"
#include "presentation/widgets/dialogs/ficha_tecnica_crud_dialog.h"
#include "presentation/widgets/dialogs/molde_crud_dialog.h"
#include "presentation/widgets/dialogs/qualidade_crud_dialog.h"
#include "presentation/widgets/dialogs/tempo_producao_dialog.h"
#include "presentation/widgets/dialogs/tipo_subproduto_crud_dialog.h"
#include "presentation/widgets/dropdown_with_crud.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/pdf_attachment_section.h"
#include "presentation/widgets/popup_menu.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"
#include "presentation/widgets/web_pdf_viewer.h"
#include "support/await.h"
#include "support/devserver.h"
#include "support/e2e_steps.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Product registration against the demo backend, in a real window: product 10011 (which has a
// complement with a PDF) is linked with a subproduct type created on the spot, the complement
// keeps everything else on the server, and a BOM line is added, edited, refused as a duplicate
// and deleted. The page is opened through the router (the route the login pushes).
//
// With ORVANTO_SCREENSHOT_DIR set, a picture of the window is saved at each step.
class ProdutoCadastroTest : public QObject {
    Q_OBJECT

    static void shot(QWidget *window, const QString &name) { th::screenshot(window, name); }

    // A record as the server holds it now.
    static QJsonValue server(const QString &path)
    {
        // Uses a network manager and client of its own, apart from those of the app under test, so
        // the answer is the server's record and not something the page has kept in memory.
        QNetworkAccessManager nam;
        RestClient rest(nam);
        const HttpResponse r = th::await(
            rest.get(devserver::baseUrl() + QStringLiteral("/api/produto-modelo") + path));
        // The body is wrapped in brackets so that one parse handles an object, an array or a bare
        // null alike: {"a":1} becomes [{"a":1}] and element 0 is the record. An empty body gives
        // [] and so an undefined value, which toObject() and toArray() turn into empty containers.
        return QJsonDocument::fromJson('[' + r.body + ']').array().at(0);
    }

    // Finds a row by the start of its text, because the rows may show more than the code: "10011"
    // matches "10011 - Bojo Bolha". The first match wins, so a longer code with the same beginning
    // would match too; pass the full code.
    static int rowOf(QAbstractItemModel *model, const QString &codigo, int role)
    {
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->index(i, 0).data(role).toString().startsWith(codigo)) {
                return i;
            }
        }
        // No match is reported as -1, which lets the wait conditions poll with ">= 0" while the
        // results are still on their way.
        return -1;
    }

    // Polls up to ten seconds for a visible descendant of the given dialog type. The search goes
    // by type alone, so an earlier dialog of the same type has to be gone before the next one is
    // opened. Being present is not enough: a hidden dialog keeps the wait going.
    template<typename T> static T *waitForDialog(QWidget *window)
    {
        T *found = nullptr;
        th::waitUntil(
            [&] {
                found = window->findChild<T *>();
                return found && found->isVisible();
            },
            10000);
        // After a timeout this is whatever the last poll found, which is null when there was no
        // such dialog. The tests check the pointer before relying on what was opened.
        return found;
    }

    // Opens the product page from the home, links `codigo` on the first tab (without a subproduct
    // type) and answers the page once it shows the BOM.
    static ProdutoFormPage *openAndLink(MyApp &app, const QString &codigo)
    {
        return th::e2e::openProduto(app, codigo);
    }

    // Switches the tab and hands back its content as the expected type. The wait lets the page
    // swap the content after the index change; if the tab at that index is of another type, the
    // cast gives null and the caller's QVERIFY stops the test there.
    template<typename T> static T *showTab(ProdutoFormPage *page, int index)
    {
        page->tabBar()->setCurrentIndex(index);
        th::waitUntil([&] { return qobject_cast<T *>(page->currentTab()) != nullptr; });
        return qobject_cast<T *>(page->currentTab());
    }

    // Waits until no dialog is open over the window (a closed dialog goes at once).
    static bool dialogsClosed(QWidget *window)
    {
        // Tests call this before opening the next dialog. waitForDialog looks up by type, and the
        // BOM test alone opens BomItemCrudDialog three times, so one still open could be mistaken
        // for the new one.
        return th::waitUntil([&] { return OverlayDialog::openDialogs(window).isEmpty(); }, 10000);
    }

private Q_SLOTS:
    // Qt Test runs this slot once, before the first test. The theme goes on the QApplication that
    // QTEST_MAIN created, so the windows of all the tests here share it.
    void initTestCase()
    {
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    // Covers the first two tabs for product 10011. The parts build on each other: the type created
    // inline unlocks the save, the save unlocks the BOM, and the line added there is the one
    // edited and deleted later. A failing QVERIFY returns from the slot, so later parts don't run
    // on a broken state.
    void linkTypeAndBom()
    {
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
        // The tests write to the same products (10011 here and in complementsAndSheets), so each
        // starts from the backend's initial data instead of what the one before left.
        QVERIFY(devserver::reset());
        // Declared before the app, which is built on its container. Locals are destroyed in
        // reverse order, so the app goes first and the environment outlives it.
        TestEnv env(devserver::baseUrl());
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        QVERIFY(th::e2e::showApp(app, QStringLiteral("/dashboard")));
        app.router().pushNamed(QStringLiteral("produtos"));
        QVERIFY(th::waitForRoute(app.router(), QStringLiteral("/produtos")));
        auto *page = qobject_cast<ProdutoFormPage *>(app.router().currentPage());
        QVERIFY(page);
        auto *geral = qobject_cast<ProdutoDadosGeraisTab *>(page->currentTab());
        QVERIFY(geral);
        shot(&app, QStringLiteral("produto-1-cadastro"));

        // Search and choose 10011 from the floating list.
        ProdutoSearchField *busca = geral->searchField();
        // Only part of the code is typed, so the list may offer several products. The wait below
        // needs both the popup on screen and the wanted row in the model, since either can come
        // first.
        th::typeText(busca->edit(), QStringLiteral("1001"));
        QVERIFY(th::waitUntil(
            [&] {
                return busca->isPopupVisible() &&
                       rowOf(busca->model(), "10011", ProdutoSearchModel::CodigoRole) >= 0;
            },
            10000));
        shot(&app, QStringLiteral("produto-2-autocomplete"));
        const int row = rowOf(busca->model(), "10011", ProdutoSearchModel::CodigoRole);
        QListView *lista = busca->popupList();
        // The click below is a real mouse event at a position in the viewport. A row further down
        // the list would have its rectangle outside the visible area, so it is scrolled into view
        // before visualRect is asked for.
        lista->scrollTo(busca->model()->index(row, 0));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualRect(busca->model()->index(row, 0)).center());
        QCOMPARE(busca->edit()->text(), QStringLiteral("10011 - Bojo Bolha Tam. M Nude"));
        // The stored type shows as chosen.
        QVERIFY(th::waitUntil(
            [&] { return geral->tipoDropdown() && geral->tipoDropdown()->currentIndex() >= 0; },
            10000));
        // The wait above ends when the index leaves -1, that is when an entry is selected; reading
        // the text sooner could compare an empty string.
        QCOMPARE(geral->tipoDropdown()->combo()->currentText(), QStringLiteral("1 - Bojo"));
        shot(&app, QStringLiteral("produto-3-produto"));

        // A new subproduct type, created inline.
        th::click(geral->tipoDropdown()->addButton());
        auto *tipoDialog = waitForDialog<TipoSubprodutoCrudDialog>(&app);
        QVERIFY(tipoDialog);
        th::typeText(tipoDialog->codigoField()->edit(), QStringLiteral("9"));
        th::typeText(tipoDialog->descricaoField()->edit(), QStringLiteral("Bojo Duplo"));
        shot(&app, QStringLiteral("produto-4-tipo-dialogo"));
        th::click(tipoDialog->criarButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Tipo de Subproduto criado com sucesso!"),
                                  10000));
        // The notice tells that the type was created; the dropdown gets the entry separately, so
        // its arrival is awaited on its own. The text is built from both typed fields: code 9 and
        // "Bojo Duplo" give "9 - Bojo Duplo".
        QVERIFY(th::waitUntil(
            [&] {
                return geral->tipoDropdown()->combo()->findText(QStringLiteral("9 - Bojo Duplo")) >=
                       0;
            },
            10000));
        QCOMPARE(geral->tipoDropdown()->combo()->currentText(),
                 QStringLiteral("1 - Bojo")); // not chosen by itself
        const int nove = geral->tipoDropdown()->combo()->findText(QStringLiteral("9 - Bojo Duplo"));
        geral->tipoDropdown()->combo()->setCurrentIndex(nove);
        // QComboBox emits activated() only when a user picks an entry, not on setCurrentIndex().
        // The signal is sent by hand so that code listening for a user's choice runs as well.
        Q_EMIT geral->tipoDropdown()->combo()->activated(nove);

        // Save and advance: the tabs unlock on the BOM.
        th::click(geral->saveButton());
        QVERIFY(th::waitForNotice(
            &app, QStringLiteral("Produto vinculado! Avance para a próxima etapa."), 10000));
        // The test does not touch the tab bar here: the save itself has to move the page from the
        // first tab to the BOM.
        QVERIFY(th::waitUntil(
            [&] { return qobject_cast<ProdutoBomTab *>(page->currentTab()) != nullptr; }));
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Editando Produto"));
        auto *bom = qobject_cast<ProdutoBomTab *>(page->currentTab());
        // The tab exists before its lines have arrived. The row count taken further down is only a
        // usable baseline once the tab is in its "list" state.
        QVERIFY(th::waitUntil([&] { return bom->state() == QStringLiteral("list"); }, 10000));
        shot(&app, QStringLiteral("produto-5-bom"));

        // On the server the complement kept its PDF and every other member.
        const QJsonObject complemento = server(QStringLiteral("/complementos/10011")).toObject();
        // Code 9 is the one typed in the type dialog. The checks after it cover members the first
        // tab was not asked to change, so a save that sent the new type alone and dropped the rest
        // would show up here.
        QCOMPARE(complemento.value("tipoSubproduto").toInt(), 9);
        QCOMPARE(complemento.value("prodImagem").toString(), QStringLiteral("produto_10011.pdf"));
        QCOMPARE(complemento.value("deposito").toString(), QStringLiteral("ALM-01 Acabados"));
        QCOMPARE(complemento.value("idEmpresa").toString(), QStringLiteral("01"));
        QCOMPARE(complemento.value("tipoMaterial").toInt(), 4);
        QCOMPARE(complemento.value("idCiclo").toInt(), 1);
        QCOMPARE(complemento.value("idCor").toInt(), 3);

        // Add a line: the empty form is refused first.
        const int antes = bom->listModel()->rowCount();
        th::click(bom->addButton());
        auto *dialog = waitForDialog<BomItemCrudDialog>(&app);
        QVERIFY(dialog);
        // The unit field is created later than the dialog, so the pointer stays null for a while.
        // Every use of unidadeField() below depends on this wait.
        QVERIFY(th::waitUntil([&] { return dialog->unidadeField() != nullptr; }, 10000));
        shot(&app, QStringLiteral("produto-6-bom-dialogo"));
        th::click(dialog->saveButton());
        // Read straight after the click, with no wait: the form checks itself before anything is
        // sent, so the message has to be there when the click returns.
        QCOMPARE(dialog->quantidadeField()->error().value_or(QString()),
                 QStringLiteral("Quantidade é obrigatória"));
        shot(&app, QStringLiteral("produto-7-bom-dialogo-invalido"));
        th::typeText(dialog->produtoField()->edit(), QStringLiteral("3000"));
        QVERIFY(th::waitUntil(
            [&] {
                return rowOf(dialog->produtoField()->model(), "30006",
                             ProdutoSearchModel::CodigoRole) >= 0;
            },
            10000));
        // chooseRow stands in for the mouse click on the list, which the search on the first tab
        // has already exercised. The row is looked up again at this moment, as typing "3000" can
        // list more than one product.
        dialog->produtoField()->chooseRow(
            rowOf(dialog->produtoField()->model(), "30006", ProdutoSearchModel::CodigoRole));
        // The index is kept because the edit dialog further down must come up with the same unit
        // selected.
        const int kg = dialog->unidadeField()->combo()->findText(QStringLiteral("KG - Quilograma"));
        dialog->unidadeField()->combo()->setCurrentIndex(kg);
        Q_EMIT dialog->unidadeField()->combo()->activated(kg);
        th::typeText(dialog->quantidadeField()->edit(), QStringLiteral("0.002"));
        th::click(dialog->saveButton());
        QVERIFY(th::waitUntil([&] { return bom->listModel()->rowCount() == antes + 1; }, 10000));
        // The new line is found by its code rather than assumed to be the last row, so the test
        // does not depend on how the list is sorted.
        const int nova = rowOf(bom->listModel(), "30006", Qt::DisplayRole);
        QVERIFY(nova >= 0);
        QCOMPARE(bom->listModel()->index(nova, 0).data(BomListModel::UnidadeRole).toString(),
                 QStringLiteral("KG"));

        // Edit it through its card's menu.
        QVERIFY(dialogsClosed(&app));
        BomListView *view = bom->listView();
        view->scrollTo(bom->listModel()->index(nova, 0));
        // The menu button is located by a rectangle the view gives for the row, not by a widget,
        // so it is hit with a mouse click in viewport coordinates. As in the search list, the row
        // must be scrolled into view first.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->menuButtonRect(nova).center());
        auto *menu = app.findChild<pform::PopupMenu *>();
        QVERIFY(menu && menu->isVisible());
        // The first entry of the card's menu is the edit action; isEditing() on the dialog that
        // opens confirms it.
        th::click(menu->buttons().at(0));
        auto *editar = waitForDialog<BomItemCrudDialog>(&app);
        QVERIFY(editar && editar->isEditing());
        // The form counts as filled once its unit matches the one picked on creation. Typing
        // before that would run against a form that is still loading.
        QVERIFY(th::waitUntil(
            [&] {
                return editar->unidadeField() &&
                       editar->unidadeField()->combo()->currentIndex() == kg;
            },
            10000));
        // The field already holds the old quantity. Selecting it makes the typed 0.003 replace the
        // text instead of being added to it.
        editar->quantidadeField()->edit()->selectAll();
        th::typeText(editar->quantidadeField()->edit(), QStringLiteral("0.003"));
        shot(&app, QStringLiteral("produto-8-bom-dialogo-editando"));
        th::click(editar->saveButton());
        // The row is searched again at each poll rather than reusing nova, because the list is
        // refreshed after the save and the line may sit elsewhere or be missing for a moment.
        QVERIFY(th::waitUntil(
            [&] {
                const int r = rowOf(bom->listModel(), "30006", Qt::DisplayRole);
                return r >= 0 &&
                       bom->listModel()->index(r, 0).data(BomListModel::QtdeRole).toString() ==
                           "0.003";
            },
            10000));
        // Stays false when the server has no line for 30006, so the one check after the loop
        // covers both a missing line and wrong values. The quantity is compared as text and the
        // unit as a number.
        bool editada = false;
        for (const auto &v : server(QStringLiteral("/bom/10011")).toArray()) {
            const QJsonObject l = v.toObject();
            if (l.value("produtoComp").toString() == "30006") {
                editada = l.value("quantidade").toString() == "0.003" &&
                          l.value("idUnidadeMed").toInt() == 5;
            }
        }
        QVERIFY(editada);

        // A component already in the BOM is refused: the dialog stays open with what was typed.
        QVERIFY(dialogsClosed(&app));
        th::click(bom->addButton());
        auto *duplicado = waitForDialog<BomItemCrudDialog>(&app);
        QVERIFY(th::waitUntil([&] { return duplicado->unidadeField() != nullptr; }, 10000));
        th::typeText(duplicado->produtoField()->edit(), QStringLiteral("20011"));
        QVERIFY(th::waitUntil(
            [&] {
                return rowOf(duplicado->produtoField()->model(), "20011",
                             ProdutoSearchModel::CodigoRole) >= 0;
            },
            10000));
        duplicado->produtoField()->chooseRow(
            rowOf(duplicado->produtoField()->model(), "20011", ProdutoSearchModel::CodigoRole));
        // Any unit will do here: the form only has to be complete, so that the refusal comes from
        // the server and concerns the component, not an empty field.
        duplicado->unidadeField()->combo()->setCurrentIndex(0);
        Q_EMIT duplicado->unidadeField()->combo()->activated(0);
        th::typeText(duplicado->quantidadeField()->edit(), QStringLiteral("1"));
        th::click(duplicado->saveButton());
        QVERIFY(th::waitForNotice(
            &app, QStringLiteral("Erro ao salvar: Exception: Falha ao salvar componente"), 10000));
        // These two checks are the point of this part: after a refused save the user can correct
        // the entry without typing it all again. The dialog is then left with Escape, as nothing
        // was saved.
        QVERIFY(duplicado->isVisible());
        QCOMPARE(duplicado->quantidadeField()->text(), QStringLiteral("1"));
        QTest::keyClick(duplicado->quantidadeField()->edit(), Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return OverlayDialog::openDialogs(&app).isEmpty(); }));

        // Delete the new line, after the confirmation.
        QVERIFY(dialogsClosed(&app));
        const int apagar = rowOf(bom->listModel(), "30006", Qt::DisplayRole);
        // Asks for the confirmation directly instead of going through the card's menu, which the
        // edit above has already opened. The line is looked up by code once more, since earlier
        // row numbers may be out of date.
        bom->_showDeleteConfirmation(bom->listModel()->line(apagar));
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&app) != nullptr; }));
        shot(&app, QStringLiteral("produto-9-excluir"));
        // The confirmation is reached as the topmost dialog and its button by the label, because
        // it has no type of its own here to search for.
        th::click(th::findButton(OverlayDialog::topDialog(&app), QStringLiteral("Excluir")));
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Componente excluído com sucesso!"), 10000));
        QVERIFY(th::waitUntil([&] { return bom->listModel()->rowCount() == antes; }, 10000));
        // The shorter list on screen could come from the page alone; reading the BOM again shows
        // that the line is gone on the server too.
        for (const auto &v : server(QStringLiteral("/bom/10011")).toArray()) {
            QVERIFY(v.toObject().value("produtoComp").toString() != "30006");
        }
    }

    // Product 10061 has no production, quality or shipping data: the mould is set, two times are
    // added (a second time for the same machine is refused and the dialog stays open), quality
    // and shipping are set, and the product opened again shows everything as saved.
    void productionQualityAndShipping()
    {
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
        // Starting data matters here: the test relies on 10061 having nothing in these sections,
        // and it leaves a mould, times, quality and shipping behind.
        QVERIFY(devserver::reset());
        TestEnv env(devserver::baseUrl());
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        QVERIFY(th::e2e::showApp(app, QStringLiteral("/dashboard")));
        ProdutoFormPage *page = openAndLink(app, QStringLiteral("10061"));
        QVERIFY(page);

        // Production: both sections empty.
        auto *producao = showTab<ProdutoProducaoTab>(page, 3);
        QVERIFY(producao);
        // The mould and the times have separate states, and both must settle on "empty". Checking
        // one alone could let the test go on while the other is still loading.
        QVERIFY(th::waitUntil(
            [&] {
                return producao->moldeState() == QStringLiteral("empty") &&
                       producao->temposState() == QStringLiteral("empty");
            },
            10000));
        shot(&app, QStringLiteral("producao-1-vazia"));

        // The mould: a quantity that is not whole is refused first.
        th::click(producao->moldeButton());
        auto *molde = waitForDialog<MoldeCrudDialog>(&app);
        QVERIFY(molde);
        QCOMPARE(molde->qtdProdMoldeField()->text(), QStringLiteral("1"));
        shot(&app, QStringLiteral("producao-2-molde-dialogo"));
        th::typeText(molde->moldeField()->edit(), QStringLiteral("vinte"));
        // The field starts with "1", so typing without clearing it first would add to that text
        // instead of giving 2.5.
        molde->qtdProdMoldeField()->edit()->clear();
        th::typeText(molde->qtdProdMoldeField()->edit(), QStringLiteral("2.5"));
        th::click(molde->saveButton());
        // Both fields are checked after one click, so the form has to mark all its invalid fields
        // at once and not stop at the first. "vinte" is no number, and 2.5 is a number but not a
        // whole one.
        QCOMPARE(molde->moldeField()->error().value_or(QString()),
                 QStringLiteral("Digite um número válido"));
        QCOMPARE(molde->qtdProdMoldeField()->error().value_or(QString()),
                 QStringLiteral("Digite um número válido"));
        shot(&app, QStringLiteral("producao-3-molde-invalido"));
        molde->moldeField()->edit()->clear();
        th::typeText(molde->moldeField()->edit(), QStringLiteral("51"));
        th::typeText(molde->tempInferiorField()->edit(), QStringLiteral("165"));
        th::typeText(molde->tempSuperiorField()->edit(), QStringLiteral("172"));
        molde->qtdProdMoldeField()->edit()->clear();
        th::typeText(molde->qtdProdMoldeField()->edit(), QStringLiteral("4"));
        // A slow answer, to see the dialog while it saves.
        QVERIFY(
            devserver::fault(R"({"path":"/api/produto-modelo/molde","delayMs":800,"times":1})"));
        // The delay must be registered before this click, since it applies to the request the
        // click sends. With "times":1 it is meant for one request only, leaving the later ones at
        // normal speed.
        th::click(molde->saveButton());
        // There is no wait here, so the button has to be busy by the time the click returns. The
        // 800 ms delay keeps the answer from arriving before the check and the picture.
        QVERIFY(molde->saveButton()->isBusy());
        shot(&app, QStringLiteral("producao-4-molde-salvando"));
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Molde salvo com sucesso!"), 10000));
        QVERIFY(
            th::waitUntil([&] { return producao->moldeState() == QStringLiteral("card"); }, 10000));
        QVERIFY(dialogsClosed(&app));

        // Two times; the second one for the same machine is refused.
        const auto addTime = [&](const QString &maquina, const QString &tempo,
                                 const QString &name) -> TempoProducaoDialog * {
            // Fills in and sends the time dialog, then returns it without waiting for the outcome,
            // which is for the caller to check: one call expects success, the other a refusal. An
            // empty picture name means no picture. Failures come back as null because QVERIFY
            // cannot be used in a lambda that returns a value.
            th::click(producao->addButton());
            auto *d = waitForDialog<TempoProducaoDialog>(&app);
            if (!d || !th::waitUntil([&] { return d->state() == QStringLiteral("form"); }, 10000)) {
                return nullptr;
            }
            if (!name.isEmpty()) {
                shot(&app, name);
            }
            // The machine is picked by its label, and the entries are only there once the dialog
            // has reached its "form" state, hence the wait above.
            d->chooseMaquina(d->maquinaField()->combo()->findText(maquina));
            th::typeText(d->tempoField()->edit(), tempo);
            th::click(d->saveButton());
            return d;
        };
        // Only tested for null. After a successful save the dialog closes, so this pointer is not
        // kept.
        QVERIFY(addTime(QStringLiteral("Moldadeira Térmica MT-01"), QStringLiteral("00:01:10"),
                        QStringLiteral("producao-5-tempo-dialogo")));
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Tempo de produção adicionado!"), 10000));
        QVERIFY(dialogsClosed(&app));
        TempoProducaoDialog *repetido = addTime(QStringLiteral("Moldadeira Térmica MT-01"),
                                                QStringLiteral("00:01:20"), QString());
        QVERIFY(repetido);
        QVERIFY(th::waitForNotice(
            &app, QStringLiteral("Erro ao salvar: Exception: Falha ao criar tempo de produção"),
            10000));
        QVERIFY(repetido->isVisible());
        shot(&app, QStringLiteral("producao-6-tempo-recusado"));
        // Only the machine changes; the 00:01:20 typed before the refusal stays in the form and is
        // saved with MT-02. That is why the reopened page must list both 00:01:10 and 00:01:20.
        repetido->chooseMaquina(repetido->maquinaField()->combo()->findText(
            QStringLiteral("Moldadeira Térmica MT-02")));
        th::click(repetido->saveButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Tempo de produção adicionado!"), 10000));
        QVERIFY(dialogsClosed(&app));
        // The delete buttons serve as the count of times shown: two were accepted, and the refused
        // one must not have left a third.
        QVERIFY(th::waitUntil([&] { return producao->deleteButtons().size() == 2; }, 10000));
        shot(&app, QStringLiteral("producao-7-preenchida"));

        // Quality and shipping, both empty first.
        auto *qe = showTab<ProdutoQualidadeExpedicaoTab>(page, 4);
        QVERIFY(qe);
        // Same pattern as on the production tab: two sections with a state each, and both have to
        // be empty before either is filled.
        QVERIFY(th::waitUntil(
            [&] {
                return qe->qualidadeState() == QStringLiteral("empty") &&
                       qe->expedicaoState() == QStringLiteral("empty");
            },
            10000));
        shot(&app, QStringLiteral("qualidade-1-vazia"));
        th::click(qe->qualidadeButton());
        auto *qualidade = waitForDialog<QualidadeCrudDialog>(&app);
        QVERIFY(qualidade);
        th::typeText(qualidade->cotaField()->edit(), QStringLiteral("Largura 40 ±1 mm"));
        shot(&app, QStringLiteral("qualidade-2-dialogo"));
        th::click(qualidade->saveButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Qualidade salva com sucesso!"), 10000));
        QVERIFY(dialogsClosed(&app));

        th::click(qe->expedicaoButton());
        auto *expedicao = waitForDialog<ExpedicaoCrudDialog>(&app);
        QVERIFY(expedicao);
        shot(&app, QStringLiteral("qualidade-3-expedicao-dialogo"));
        th::typeText(expedicao->qtdPcCxField()->edit(), QStringLiteral("300"));
        th::typeText(expedicao->tamCxField()->edit(), QStringLiteral("2"));
        // The comma is deliberate. The height is parsed as a number and takes only a dot, so 40,5
        // is refused, while the net weight below is kept as text and 2,1 passes.
        th::typeText(expedicao->alturaField()->edit(), QStringLiteral("40,5"));
        th::typeText(expedicao->larguraField()->edit(), QStringLiteral("60"));
        th::typeText(expedicao->espessuraField()->edit(), QStringLiteral("9"));
        th::typeText(expedicao->pesoLiquidoField()->edit(), QStringLiteral("2,1"));
        th::click(expedicao->saveButton());
        QCOMPARE(expedicao->alturaField()->error().value_or(QString()),
                 QStringLiteral("Digite um número válido"));
        shot(&app, QStringLiteral("qualidade-4-expedicao-invalida"));
        expedicao->alturaField()->edit()->clear();
        // Only the refused field is typed again. The other five keep their values, and the checks
        // at the end of the test compare them as first entered.
        th::typeText(expedicao->alturaField()->edit(), QStringLiteral("40.5"));
        QVERIFY(devserver::fault(
            R"({"path":"/api/produto-modelo/expedicao","delayMs":800,"times":1})"));
        th::click(expedicao->saveButton());
        // As with the mould, the busy state is checked without a wait and relies on the delay set
        // just before the click.
        QVERIFY(expedicao->saveButton()->isBusy());
        shot(&app, QStringLiteral("qualidade-5-expedicao-salvando"));
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Expedição salva com sucesso!"), 10000));
        QVERIFY(dialogsClosed(&app));
        QVERIFY(th::waitUntil(
            [&] {
                return qe->qualidadeState() == QStringLiteral("card") &&
                       qe->expedicaoState() == QStringLiteral("card");
            },
            10000));
        shot(&app, QStringLiteral("qualidade-6-preenchida"));

        // Leave, open the product again: everything as saved.
        th::click(page->backButton());
        QVERIFY(th::waitForRoute(app.router(), QStringLiteral("/dashboard")));
        // Opening the product again gives a new page, so page, producao and qe are all assigned
        // anew. The old pointers belong to the page that was left and must not be used after this
        // point.
        page = openAndLink(app, QStringLiteral("10061"));
        QVERIFY(page);
        producao = showTab<ProdutoProducaoTab>(page, 3);
        QVERIFY(producao);
        QVERIFY(th::waitUntil(
            [&] {
                return producao->moldeState() == QStringLiteral("card") &&
                       producao->temposState() == QStringLiteral("list");
            },
            10000));
        // The first four are the mould's values: mould 51, 4 pieces, 165 and 172 degrees typed as
        // the lower and upper temperature. The times follow, where the cards name the machines as
        // Máquina 201 and 202, unlike the MT-01 and MT-02 labels in the dialog.
        for (const char *t : {"51", "4", "165", "172", "Máquina 201", "Tempo: 00:01:10",
                              "Máquina 202", "Tempo: 00:01:20"}) {
            QVERIFY2(th::hasText(producao, QString::fromUtf8(t)), t);
        }
        QCOMPARE(producao->deleteButtons().size(), 2);
        qe = showTab<ProdutoQualidadeExpedicaoTab>(page, 4);
        QVERIFY(qe);
        QVERIFY(th::waitUntil(
            [&] {
                return qe->qualidadeState() == QStringLiteral("card") &&
                       qe->expedicaoState() == QStringLiteral("card");
            },
            10000));
        const QJsonObject salva = server(QStringLiteral("/expedicao/10061")).toObject();
        // The height comes back as a number and the net weight as the text that was typed, comma
        // included, which matches how the form treated the two.
        QCOMPARE(salva.value("altura").toDouble(), 40.5);
        QCOMPARE(salva.value("pesoLiquido").toString(), QStringLiteral("2,1"));
        QCOMPARE(salva.value("qtdPcCx").toInt(), 300);
        QStringList tiles;
        // The tiles are read through the accessible names of their labels, which hold caption and
        // value together, so one string checks that a value stands under the right caption.
        for (QLabel *l : qe->findChildren<QLabel *>()) {
            tiles << l->accessibleName();
        }
        // Measurements are shown with one decimal, whole numbers too: 60 becomes 60.0 and 9
        // becomes 9.0. The counts stay whole, and the net weight appears as typed because it is
        // text.
        for (const char *t :
             {"Cota Controlada: Largura 40 ±1 mm", "Peças/Caixa: 300", "Tamanho Caixa: 2",
              "Altura: 40.5", "Largura: 60.0", "Espessura: 9.0", "Peso Líquido: 2,1"}) {
            QVERIFY2(tiles.contains(QString::fromUtf8(t)), t);
        }
    }

    // The documents of product 10011: a new product picture and a drawing for a new sheet are
    // uploaded and linked, the complement and the sheet are edited (both PDFs stay linked on
    // the server), the picture is viewed, and the drawing is removed (the file is gone from the
    // store and the sheet names none).
    void complementsAndSheets()
    {
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
        QVERIFY(devserver::reset());
        // Holds the PDF to upload and deletes it when the test returns. It is declared before the
        // app, so the file exists for as long as the app might read it.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Desenho Bojo.pdf"));
        {
            // The inner block matters: leaving it destroys the painter and then the writer, which
            // finishes the PDF. Without it the upload could read an incomplete file.
            QPdfWriter writer(pdf);
            QPainter p(&writer);
            p.setFont(QFont(QStringLiteral("Sans"), 28));
            p.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter,
                       QStringLiteral("Bojo Bolha Tam. M"));
            p.drawRect(writer.width() / 4, writer.height() / 3, writer.width() / 2,
                       writer.height() / 4);
        }
        TestEnv env(devserver::baseUrl());
        // Replaces the step that asks the user for a file. A real file dialog would wait for input
        // that the test cannot give, so the picker answers with the prepared path at once.
        env.container().get<PdfFilePicker>().choose = [pdf](QWidget *) -> std::optional<QString> {
            return pdf;
        };
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        QVERIFY(th::e2e::showApp(app, QStringLiteral("/dashboard")));
        ProdutoFormPage *page = th::e2e::openProduto(app, QStringLiteral("10011"));
        QVERIFY(page);

        // COMPLEMENTOS: the stored picture, replaced by a new upload.
        page->tabBar()->setCurrentIndex(2);
        auto *comp = qobject_cast<ProdutoComplementosTab *>(page->currentTab());
        QVERIFY(comp);
        // The state is tested first because at(4) needs the lines to exist. Waiting for the
        // colour's name as well makes sure the card shows its final text and not one still being
        // completed.
        QVERIFY(th::waitUntil(
            [&] { return comp->state() == "card" && comp->lines().at(4) == "Cor: Nude"; }, 10000));
        shot(&app, QStringLiteral("produto-10-complementos"));
        th::click(comp->pdfSection()->uploadButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("PDF enviado e salvo com sucesso!"), 15000));
        // The product starts with produto_10011.pdf, which lacks the underscore after the code, so
        // the old name cannot satisfy this wait. The section is fetched again at each poll and
        // tested for null, as the tab may rebuild it after the upload.
        QVERIFY(th::waitUntil(
            [&] {
                return comp->pdfSection() &&
                       comp->pdfSection()->config().fileName.value_or(QString()).startsWith(
                           "produto_10011_");
            },
            10000));
        const QString imagem = comp->pdfSection()->config().fileName.value_or(QString());
        // The server keeps the chosen name as the ending and turns the space into an underscore:
        // "Desenho Bojo.pdf" ends up as "Desenho_Bojo.pdf" behind the produto_10011_ prefix.
        QVERIFY(imagem.endsWith(QStringLiteral("Desenho_Bojo.pdf")));

        // Edit the complement: the picture stays linked.
        QVERIFY(dialogsClosed(&app));
        th::click(comp->editButton());
        auto *cd = waitForDialog<ComplementosCrudDialog>(&app);
        QVERIFY(cd);
        // The dropdowns appear after the dialog itself; the one at index 3 being there is taken as
        // the sign that the form is ready to be filled and saved.
        QVERIFY(th::waitUntil([&] { return cd->dropdown(3) != nullptr; }, 10000));
        cd->depositoField()->edit()->selectAll();
        th::typeText(cd->depositoField()->edit(), QStringLiteral("ALM-09 Revisado"));
        shot(&app, QStringLiteral("produto-11-complementos-dialogo"));
        th::click(cd->saveButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Complementos salvos com sucesso!"), 10000));
        // value(0) is used instead of at(0) because the lines may be empty while the card reloads;
        // it then gives an empty string and the poll goes on.
        QVERIFY(th::waitUntil([&] { return comp->lines().value(0) == "Depósito: ALM-09 Revisado"; },
                              10000));
        QJsonObject complemento = server(QStringLiteral("/complementos/10011")).toObject();
        // The expected name is the one from the upload above, not the initial file, so this also
        // catches an edit dialog that writes back an outdated record.
        QCOMPARE(complemento.value("prodImagem").toString(), imagem);
        QCOMPARE(complemento.value("idEmpresa").toString(), QStringLiteral("01"));

        // View it.
        QVERIFY(dialogsClosed(&app));
        th::click(comp->pdfSection()->viewButton());
        auto *viewer = waitForDialog<WebPdfViewer>(&app);
        QVERIFY(viewer);
        // The viewer component may not exist yet when the dialog opens, hence the null test before
        // its state is read. The picture is taken only once it reports Pronto.
        QVERIFY(th::waitUntil(
            [&] {
                return viewer->viewer() &&
                       viewer->viewer()->estado() == PdfViewerComponent::Estado::Pronto;
            },
            15000));
        QCOMPARE(viewer->title(), QStringLiteral("Imagem do Produto"));
        shot(&app, QStringLiteral("produto-12-visualizador"));
        QTest::keyClick(viewer, Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return OverlayDialog::openDialogs(&app).isEmpty(); }));

        // FICHA TÉCNICA: a new sheet, then its drawing.
        page->tabBar()->setCurrentIndex(5);
        auto *fichas = qobject_cast<ProdutoFichaTecnicaTab *>(page->currentTab());
        QVERIFY(fichas);
        QVERIFY(th::waitUntil([&] { return fichas->state() == "list"; }, 10000));
        // The product already has sheets, so success is measured as one more than before.
        const qsizetype antes = fichas->fichas().size();
        th::click(fichas->addButton());
        auto *fd = waitForDialog<FichaTecnicaCrudDialog>(&app);
        QVERIFY(fd);
        th::typeText(fd->codigoFichaField()->edit(), QStringLiteral("FT-10011-B"));
        th::typeText(fd->nrRevisaoField()->edit(), QStringLiteral("2"));
        th::typeText(fd->dataField()->edit(), QStringLiteral("2026-12-15"));
        shot(&app, QStringLiteral("produto-13-ficha-dialogo"));
        th::click(fd->saveButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Ficha técnica adicionada!"), 10000));
        QVERIFY(th::waitUntil([&] { return fichas->fichas().size() == antes + 1; }, 10000));
        // The sheet's key, found by the code just typed. pdfSection(), isBusy() and the server
        // lookups below take this key and not the visible FT-10011-B.
        QString chave;
        for (const auto &f : fichas->fichas()) {
            if (f.codigoFicha == QStringLiteral("FT-10011-B")) {
                chave = f.codigo;
            }
        }
        QVERIFY(!chave.isEmpty());
        QVERIFY(th::hasText(fichas->pdfSection(chave), QStringLiteral("Nenhum arquivo carregado")));
        th::click(fichas->pdfSection(chave)->uploadButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("PDF enviado e salvo com sucesso!"), 15000));
        // The prefix ficha_10011_ sets a sheet's drawing apart from a product picture. The section
        // is looked up on every poll because the list is rebuilt after the upload, and it can be
        // missing for a moment.
        QVERIFY(th::waitUntil(
            [&] {
                auto *s = fichas->pdfSection(chave);
                return s && s->config().fileName.value_or(QString()).startsWith("ficha_10011_");
            },
            10000));
        const QString desenho = fichas->pdfSection(chave)->config().fileName.value_or(QString());
        shot(&app, QStringLiteral("produto-14-fichas"));

        // Edit the sheet: its drawing stays linked. (Its edit opens once the link and the reload
        // after it are over.)
        QVERIFY(dialogsClosed(&app));
        QVERIFY(th::waitUntil([&] { return !fichas->work()->isBusy(chave); }, 10000));
        // Takes a copy from the current list, so the dialog is opened on the record that already
        // names the drawing. A copy from before the upload would lack it, and saving that could
        // unlink the file.
        produtomodelo::ProdFichaProduto nova;
        for (const auto &f : fichas->fichas()) {
            if (f.codigo == chave) {
                nova = f;
            }
        }
        fichas->_showFichaDialog(nova);
        auto *fe = waitForDialog<FichaTecnicaCrudDialog>(&app);
        QVERIFY(fe);
        fe->acoesField()->setText(QStringLiteral("Contorno ajustado."));
        th::click(fe->saveButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Ficha técnica atualizada!"), 10000));
        // Fetches the sheet from the server at each call, so it can be used both after the edit
        // and after the removal. If the sheet is missing it returns an empty object.
        auto fichaNoServidor = [&] {
            for (const auto &v : server(QStringLiteral("/ficha/10011")).toArray()) {
                if (v.toObject().value("codigo").toString() == chave) {
                    return v.toObject();
                }
            }
            return QJsonObject();
        };
        QJsonObject f = fichaNoServidor();
        QCOMPARE(f.value("acoes").toString(), QStringLiteral("Contorno ajustado."));
        QCOMPARE(f.value("imagem").toString(), desenho);
        // Work on the sheet must not touch the complement: the product picture still has to be the
        // one uploaded at the start.
        QCOMPARE(server(QStringLiteral("/complementos/10011")).toObject().value("prodImagem"),
                 QJsonValue(imagem));

        // Remove the drawing: the sheet is clean and the file is gone.
        QVERIFY(dialogsClosed(&app));
        QVERIFY(th::waitUntil([&] { return fichas->pdfSection(chave) != nullptr; }, 10000));
        th::click(fichas->pdfSection(chave)->removeButton());
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&app) != nullptr; }));
        shot(&app, QStringLiteral("produto-15-remover-pdf"));
        th::click(th::findButton(OverlayDialog::topDialog(&app), QStringLiteral("Remover")));
        QVERIFY(th::waitForNotice(&app, QStringLiteral("PDF removido com sucesso!"), 10000));
        // The section itself stays and only its file goes, so the wait asks for a section that
        // exists and has no file.
        QVERIFY(th::waitUntil(
            [&] {
                auto *s = fichas->pdfSection(chave);
                return s && !s->config().hasFile();
            },
            10000));
        f = fichaNoServidor();
        // isNull() is true only for a member that is present and null. If the sheet were gone, the
        // empty object would give an undefined value and this check would fail, so it also proves
        // that the sheet survived.
        QVERIFY(f.value("imagem").isNull());
        QNetworkAccessManager nam;
        RestClient rest(nam);
        // The pair of checks shows that exactly the right file was removed: the drawing answers
        // 404, while the product picture is still served.
        QCOMPARE(th::await(rest.get(devserver::baseUrl() + "/api/pdfs/" + desenho)).status, 404);
        QCOMPARE(th::await(rest.get(devserver::baseUrl() + "/api/pdfs/" + imagem)).status, 200);
    }

    // A product without complementary data or sheets (10061): both empty states, a complement
    // created with the dialog, its picture uploaded (the section busy meanwhile), and a sheet
    // added with a date from the calendar and deleted from its card's menu.
    void emptyTabsAndDialogs()
    {
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
        QVERIFY(devserver::reset());
        // Holds the upload answer back for 1.5 seconds, long enough to see the section busy and to
        // take a picture of it. No "times" is given, unlike the delays in the other test.
        QVERIFY(devserver::fault(R"({"path":"/api/pdfs/upload","delayMs":1500})"));
        QTemporaryDir dir;
        // The upper case ending is intended: the upload further down must succeed with .PDF just
        // as it does with .pdf.
        const QString pdf = dir.filePath(QStringLiteral("almofada.PDF"));
        {
            QPdfWriter writer(pdf);
            QPainter p(&writer);
            p.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter,
                       QStringLiteral("Almofada"));
        }
        TestEnv env(devserver::baseUrl());
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        // Set after the app is built because the lambda refers to it. The picture is taken 600 ms
        // after the file is chosen, well inside the 1500 ms the upload is held. With the app as
        // the timer's context, the shot is dropped if the app is gone by then.
        env.container().get<PdfFilePicker>().choose = [pdf, &app](QWidget *) {
            // The upload is held for a moment: the section shows it is busy meanwhile.
            QTimer::singleShot(600, &app,
                               [&app] { shot(&app, QStringLiteral("produto-19-enviando")); });
            return std::optional<QString>(pdf);
        };
        QVERIFY(th::e2e::showApp(app, QStringLiteral("/dashboard")));
        ProdutoFormPage *page = th::e2e::openProduto(app, QStringLiteral("10061"));
        QVERIFY(page);

        page->tabBar()->setCurrentIndex(2);
        auto *comp = qobject_cast<ProdutoComplementosTab *>(page->currentTab());
        QVERIFY(th::waitUntil([&] { return comp->state() == "empty"; }, 10000));
        // The pictures show the tab without the notice of the save before.
        const auto noNotice = [&] {
            // A notice goes away by itself after a while. The wait gives it up to six seconds and
            // answers false if one is still showing.
            return th::waitUntil([&] { return !th::currentNotice(&app); }, 6000);
        };
        QVERIFY(noNotice());
        shot(&app, QStringLiteral("produto-16-complementos-vazio"));
        th::click(th::findButton(comp, QStringLiteral("Cadastrar Complementos")));
        auto *cd = waitForDialog<ComplementosCrudDialog>(&app);
        QVERIFY(cd);
        QVERIFY(th::waitUntil([&] { return cd->dropdown(3) != nullptr; }, 10000));
        // Only the dropdown at index 3 is set, and the rest of the form stays blank. The card must
        // then read "Cor: Branco" for it and "Depósito: N/A" for the empty text field, which shows
        // that a partly filled complement can be saved.
        cd->dropdown(3)->combo()->setCurrentIndex(1);
        Q_EMIT cd->dropdown(3)->combo()->activated(1);
        shot(&app, QStringLiteral("produto-17-complementos-novo"));
        th::click(cd->saveButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Complementos salvos com sucesso!"), 10000));
        QVERIFY(th::waitUntil([&] { return comp->state() == "card"; }, 10000));
        QVERIFY(th::waitUntil([&] { return comp->lines().value(4) == "Cor: Branco"; }, 10000));
        QCOMPARE(comp->lines().value(0), QStringLiteral("Depósito: N/A"));
        QVERIFY(th::hasText(comp->pdfSection(), QStringLiteral("Nenhum arquivo carregado")));
        QVERIFY(noNotice());
        shot(&app, QStringLiteral("produto-18-complementos-sem-pdf"));
        th::click(comp->pdfSection()->uploadButton());
        // The busy state lasts only as long as the delayed upload, so it is looked for right after
        // the click and before the success notice.
        QVERIFY(th::waitUntil([&] { return comp->pdfSection()->isBusy(); }));
        QVERIFY(th::waitForNotice(&app, QStringLiteral("PDF enviado e salvo com sucesso!"), 15000));
        QVERIFY(th::waitUntil([&] { return comp->pdfSection()->config().hasFile(); }, 10000));

        page->tabBar()->setCurrentIndex(5);
        auto *fichas = qobject_cast<ProdutoFichaTecnicaTab *>(page->currentTab());
        QVERIFY(th::waitUntil([&] { return fichas->state() == "empty"; }, 10000));
        QVERIFY(noNotice());
        shot(&app, QStringLiteral("produto-20-fichas-vazio"));
        th::click(fichas->addButton());
        auto *fd = waitForDialog<FichaTecnicaCrudDialog>(&app);
        QVERIFY(fd);
        th::typeText(fd->codigoFichaField()->edit(), QStringLiteral("FT-10061"));
        // The date is not typed this time: clicking into the field has to open the calendar.
        th::click(fd->dataField()->edit());
        CalendarMonthView *calendar = nullptr;
        QVERIFY(th::waitUntil(
            [&] {
                // Looked up by object name as well as by type, so another month view in the window
                // would not be taken for the one of this date field.
                calendar = app.findChild<CalendarMonthView *>(QStringLiteral("DatePickerCalendar"));
                return calendar && calendar->isVisible();
            },
            10000));
        shot(&app, QStringLiteral("produto-21-data"));
        // The first day exists in every month and the month is read from the calendar itself, so
        // the test gives the same result whatever day it runs on.
        const QDate dia(calendar->shownMonth().year(), calendar->shownMonth().month(), 1);
        QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->dayRect(dia).center());
        // The field holds the date as year, month and day with two digits each, for example
        // 2026-03-01, the same form that is typed by hand in the test before.
        QVERIFY(th::waitUntil(
            [&] { return fd->dataField()->text() == dia.toString(QStringLiteral("yyyy-MM-dd")); }));
        shot(&app, QStringLiteral("produto-22-ficha-nova"));
        th::click(fd->saveButton());
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Ficha técnica adicionada!"), 10000));
        QVERIFY(th::waitUntil([&] { return fichas->state() == "list"; }, 10000));
        // The tab was empty before, so the first sheet is the one just added and its key can be
        // taken directly.
        const QString chave = fichas->fichas().first().codigo;
        QVERIFY(th::hasText(fichas->pdfSection(chave), QStringLiteral("Upload PDF")));
        QVERIFY(th::hasText(fichas->pdfSection(chave), QStringLiteral("Nenhum arquivo carregado")));

        // Delete it from its card's menu.
        QVERIFY(dialogsClosed(&app));
        // The button is searched inside the first card rather than the whole tab, which ties the
        // menu to that sheet.
        auto *menuButton =
            fichas->cards().first()->findChild<QPushButton *>(QStringLiteral("FichaMenu"));
        th::click(menuButton);
        auto *menu = app.findChild<pform::PopupMenu *>();
        QVERIFY(menu && menu->isVisible());
        shot(&app, QStringLiteral("produto-23-ficha-menu"));
        // The second entry is the delete action. The confirmation naming FT-10061 proves that the
        // right entry and the right sheet were hit.
        th::click(menu->buttons().at(1));
        QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&app) != nullptr; }));
        QVERIFY(th::waitUntil([&] {
            return th::hasText(OverlayDialog::topDialog(&app),
                               QStringLiteral("Deseja realmente excluir a ficha técnica \"FT-10061\"?"));
        }));
        shot(&app, QStringLiteral("produto-24-ficha-excluir"));
        th::click(th::findButton(OverlayDialog::topDialog(&app), QStringLiteral("Excluir")));
        QVERIFY(th::waitForNotice(&app, QStringLiteral("Ficha técnica excluída!"), 10000));
        QVERIFY(th::waitUntil([&] { return fichas->state() == "empty"; }, 10000));
        // The server is asked as well, so an empty tab that only hides the sheet would not pass.
        QVERIFY(server(QStringLiteral("/ficha/10061")).toArray().isEmpty());
    }

    // The product page needs a login, so the command line must not open it directly. The real
    // binary is started with --start-route /produtos, and the test reads its error output to see
    // that the route was refused and the dashboard opened instead.
    void productPageIsNoStartRoute()
    {
        // Gives the process a data directory of its own, so it neither reads nor changes the
        // settings of whoever runs the tests. It is deleted when the test returns.
        QTemporaryDir data;
        QProcess app;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Keeps the started process from opening a window; the rest of the environment is passed
        // on unchanged.
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("ORVANTO_DATA_DIR"), data.path());
        app.setProcessEnvironment(e);
        app.start(QStringLiteral(ORVANTO_APP_BINARY),
                  {"--base-url", devserver::baseUrl(), "--start-route", "/produtos", "--quit-after",
                   "2600"});
        QVERIFY(app.waitForStarted());
        // The process ends by itself through --quit-after, and the wait is much longer to allow
        // for a slow start. Output and exit code are read only after it has stopped, so both are
        // complete.
        QVERIFY(th::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 20000));
        const QString err = QString::fromUtf8(app.readAllStandardError());
        // A refused start route counts as a warning and not as a failure: the application still
        // runs and exits with 0.
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(err.contains(QStringLiteral("--start-route aceita apenas as rotas públicas")),
                 qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("🧭 [ROUTER] go /dashboard")), qPrintable(err));
        // The message alone would not show that the page stayed closed, so the router's log is
        // checked too: it must contain the dashboard and no entry for /produtos.
        QVERIFY2(!err.contains(QStringLiteral("[ROUTER] go /produtos")), qPrintable(err));
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The .moc include after
// it is needed because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ProdutoCadastroTest)
#include "produto_cadastro.moc"
