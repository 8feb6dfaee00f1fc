/*
 * Drives the product form's first three tabs through the real widgets while the demo backend is
 * told to fail on a chosen path. The test functions loop over effects() and hand under() a path
 * and a lambda; the lambda acts, checks what the user sees of the failure, calls clearFaults() and
 * then repeats the action to see it succeed. The server is reset before each test function, but
 * inside one function the data carries over from pass to pass. Later blocks therefore rely on what
 * earlier ones created, and the order of the loops matters.
 */
#include "app/my_app.h"
#include "core/routes/router.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "presentation/screens/produto/produto_form_page.h"
#include "presentation/screens/produto/produto_tab_bar.h"
#include "presentation/screens/produto/tabs/bom_list_view.h"
#include "presentation/screens/produto/tabs/dados_gerais_editor.h"
#include "presentation/screens/produto/tabs/producao_editor.h"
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
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"
#include "support/devserver.h"
#include "support/e2e_steps.h"
#include "support/produto_falhas.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace falhas;

// Product registration against a server that fails, its first tabs: general data, BOM and
// complements (the other tabs are in falhas_cadastro_abas). Every read and write answers in turn
// with a 500, a body that is not JSON and a dropped connection. A load shows its tab's error
// state and loads again when the tab is shown again; a write keeps its dialog open with what was
// typed, tells the failure, and the same save goes through once the server is back.
class FalhasCadastroTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once before the test functions, and a failure here stops them all from
    // running. The theme is thus in place before the first App is built.
    void initTestCase()
    {
        // The cast result is dereferenced directly, which holds because QTEST_MAIN below creates a
        // QApplication in a widgets build. A main without widgets would give a null pointer here.
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
    }
    // Runs before each test function. The three tests all write to product 10011, so without the
    // reset the types, BOM lines and depósito texts saved by one would be the starting data of the
    // next. If the reset fails, QtTest does not run that test function.
    void init() { QVERIFY(devserver::reset()); }
    // The result is not checked: no test follows, and this only keeps the last test's writes from
    // staying on the server.
    void cleanupTestCase() { devserver::reset(); }

    // The general data tab: the subproduct types (list and inline create), "Salvar e Avançar" and
    // "Salvar", and the stored model read when the tab is shown again.
    void dadosGerais()
    {
        App a;
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
        // Declared outside the lambdas and captured by reference, so that the tab found by
        // openNew() or reload() in one pass is the one the later blocks use. A pointer kept from
        // before a reopening must not be used again.
        ProdutoDadosGeraisTab *geral = nullptr;

        // The type list: its error in place of the dropdown; the page opened again lists them.
        for (const Effect &e : effects()) {
            // QVERIFY and QCOMPARE return only from the function they stand in, here the lambda.
            // The test function would carry on after a failed check, so the outcome comes back as
            // ok and the loop leaves by hand.
            const bool ok =
                under(&a.app, e, "tipos de subproduto", "/api/produto-modelo/tipo-subproduto", [&] {
                    QVERIFY((geral = openNew(a.app)));
                    QVERIFY(choose(geral->searchField(), QStringLiteral("10011")));
                    // Polled rather than checked once, because the list is requested
                    // asynchronously. The label may not exist yet, hence the null test before its
                    // text is read, and only the prefix is compared since the rest varies with the
                    // effect.
                    QVERIFY(th::waitUntil(
                        [&] {
                            auto *erro = geral->findChild<QLabel *>(QStringLiteral("TiposErro"));
                            return erro && erro->isVisible() &&
                                   erro->text().startsWith(QStringLiteral("Erro ao carregar: "));
                        },
                        10000));
                    // The failed type list must not take the product card with it: the product
                    // chosen above is still shown.
                    QVERIFY(geral->detail()->isVisible());
                    // The fault is lifted before the form is left and opened anew, so the second
                    // opening makes its request to a working server. The form is cancelled again
                    // at the end because the next pass opens a new one from the dashboard.
                    QVERIFY(devserver::clearFaults());
                    th::click(geral->cancelButton());
                    QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
                    QVERIFY((geral = openNew(a.app)));
                    QVERIFY(choose(geral->searchField(), QStringLiteral("10011")));
                    QVERIFY(th::waitUntil([&] { return geral->tipoDropdown() != nullptr; }, 10000));
                    th::click(geral->cancelButton());
                    QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
                });
            if (!ok) {
                return;
            }
        }

        QVERIFY((geral = openNew(a.app)));
        // Taken only after the loop above, since each pass there leaves the form. This page stays
        // open for the rest of the test, and the reload() calls further down go through it.
        auto *page = qobject_cast<ProdutoFormPage *>(a.app.router().currentPage());
        QVERIFY(choose(geral->searchField(), QStringLiteral("10011")));
        // Waits for a selected entry and not just for the dropdown, so the add button is used once
        // the list has settled.
        QVERIFY(th::waitUntil(
            [&] { return geral->tipoDropdown() && geral->tipoDropdown()->currentIndex() >= 0; },
            10000));

        // A new type: the dialog stays open with both fields, then "Criar" creates it.
        int n = 0;
        for (const Effect &e : effects()) {
            // Each pass needs its own code, as the previous pass has already stored one. The
            // post-increment gives 91, then 92, then 93, with "Tipo 91" and so on as descriptions;
            // the save block below picks the second of them by name.
            const QString codigo = QString::number(91 + n++);
            const QString descricao = QStringLiteral("Tipo ") + codigo;
            const bool ok = under(
                &a.app, e, "novo tipo de subproduto", "/api/produto-modelo/tipo-subproduto", [&] {
                    th::click(geral->tipoDropdown()->addButton());
                    auto *d = dialog<TipoSubprodutoCrudDialog>(&a.app);
                    QVERIFY(d);
                    th::typeText(d->codigoField()->edit(), codigo);
                    th::typeText(d->descricaoField()->edit(), descricao);
                    th::click(d->criarButton());
                    // The failed save must report itself and leave the dialog usable: still
                    // visible, both texts unchanged and the button enabled again. The wait on the
                    // button matters because a disabled button ignores the click of the retry.
                    QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                    QVERIFY(d->isVisible());
                    QCOMPARE(d->codigoField()->text(), codigo);
                    QCOMPARE(d->descricaoField()->text(), descricao);
                    QVERIFY(th::waitUntil([&] { return d->criarButton()->isEnabled(); }));

                    QVERIFY(devserver::clearFaults());
                    th::click(d->criarButton());
                    QVERIFY(
                        notice(&a.app, QStringLiteral("Tipo de Subproduto criado com sucesso!")));
                    QVERIFY(closed(&a.app));
                    // The new type has to reach the dropdown without the page being reopened. The
                    // dropdown is fetched on each poll and tested for null, so a list that is
                    // being rebuilt only prolongs the wait. The entry looked for is code and
                    // description joined, for example "91 - Tipo 91".
                    QVERIFY(th::waitUntil(
                        [&] {
                            return geral->tipoDropdown() &&
                                   geral->tipoDropdown()->combo()->findText(codigo + " - " +
                                                                            descricao) >= 0;
                        },
                        10000));
                });
            if (!ok) {
                return;
            }
        }

        // "Salvar e Avançar", then "Salvar": the tab stays as it was (product, chosen type, the
        // other tabs still locked on the first save) and the same save goes through after.
        const int tipo = geral->tipoDropdown()->combo()->findText(QStringLiteral("92 - Tipo 92"));
        QVERIFY(tipo >= 0);
        geral->tipoDropdown()->combo()->setCurrentIndex(tipo);
        // setCurrentIndex() alone does not emit activated(), which QComboBox keeps for a choice
        // made by the user. Emitting it by hand makes the form see the change as a user's choice;
        // without it a slot on activated() would not run.
        Q_EMIT geral->tipoDropdown()->combo()->activated(tipo);
        // Tells the linking save from the later ones. It stays true through the failed attempt and
        // turns false only when the first save has gone through, because title, success notice and
        // the tab shown afterwards all differ between the two cases.
        bool primeiro = true;
        for (const Effect &e : effects()) {
            const bool ok =
                under(&a.app, e, "salvar dados gerais", "/api/produto-modelo/complementos", [&] {
                    QVERIFY(th::waitUntil([&] { return geral->saveButton()->isEnabled(); }, 10000));
                    th::click(geral->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                    // A failed save must not advance. The page is still on this tab, and the title
                    // still reads "Cadastro de Produto" in the first pass, which shows that the
                    // product was not taken as linked; in later passes it reads "Editando
                    // Produto".
                    QCOMPARE(page->currentTab(), geral);
                    QCOMPARE(page->titleLabel()->text(), primeiro
                                                             ? QStringLiteral("Cadastro de Produto")
                                                             : QStringLiteral("Editando Produto"));
                    QVERIFY(geral->detail()->isVisible());
                    QCOMPARE(geral->tipoDropdown()->combo()->currentText(),
                             QStringLiteral("92 - Tipo 92"));

                    QVERIFY(devserver::clearFaults());
                    QVERIFY(th::waitUntil([&] { return geral->saveButton()->isEnabled(); }, 10000));
                    th::click(geral->saveButton());
                    if (primeiro) {
                        QVERIFY(notice(
                            &a.app,
                            QStringLiteral("Produto vinculado! Avance para a próxima etapa.")));
                        // The first successful save moves on to the BOM tab. The test then returns
                        // to tab 0 and waits for "92 - Tipo 92" there, which proves that the type
                        // was stored and read back, and leaves geral pointing at the shown tab for
                        // the next pass.
                        QVERIFY(th::waitUntil(
                            [&] {
                                return qobject_cast<ProdutoBomTab *>(page->currentTab()) != nullptr;
                            },
                            10000));
                        geral = reload<ProdutoDadosGeraisTab>(page, 0);
                        QVERIFY(geral);
                        QVERIFY(th::waitUntil(
                            [&] {
                                return geral->detail()->isVisible() && geral->tipoDropdown() &&
                                       geral->tipoDropdown()->combo()->currentText() ==
                                           QStringLiteral("92 - Tipo 92");
                            },
                            10000));
                        primeiro = false;
                    } else {
                        // Once the product is linked, the same button only saves: the notice is a
                        // different one and no change of tab is awaited, so geral stays valid for
                        // the next pass.
                        QVERIFY(notice(
                            &a.app,
                            QStringLiteral("Informações complementares salvas com sucesso!")));
                    }
                });
            if (!ok) {
                return;
            }
        }

        // The stored model read when the tab is shown again: the notice, then the product after
        // the tab is shown once more. The product itself failing only leaves the card out.
        for (const Effect &e : effects()) {
            const bool ok = under(
                &a.app, e, "carregar modelo", "/api/produto-modelo/produto-completo/10011", [&] {
                    geral = reload<ProdutoDadosGeraisTab>(page, 0);
                    QVERIFY(geral);
                    QVERIFY(notice(&a.app, QStringLiteral("Erro ao carregar dados do produto: ")));
                    // The error notice alone is not enough: the editor must also leave its loading
                    // state, or the tab would be stuck after a failed read.
                    QVERIFY(th::waitUntil([&] { return !geral->editor()->isLoading(); }));
                    QVERIFY(devserver::clearFaults());
                    geral = reload<ProdutoDadosGeraisTab>(page, 0);
                    QVERIFY(geral);
                    QVERIFY(th::waitUntil([&] { return geral->detail()->isVisible(); }, 10000));
                });
            if (!ok) {
                return;
            }
        }
        for (const Effect &e : effects()) {
            const bool ok =
                under(&a.app, e, "carregar produto", "/api/produto-modelo/produto/10011", [&] {
                    geral = reload<ProdutoDadosGeraisTab>(page, 0);
                    QVERIFY(geral);
                    // Only the end of loading is awaited here. Unlike the block above, no error
                    // notice is expected when this read fails, so none is looked for; the card is
                    // checked after the second reload, with the fault lifted.
                    QVERIFY(th::waitUntil([&] { return !geral->editor()->isLoading(); }, 10000));
                    QVERIFY(devserver::clearFaults());
                    geral = reload<ProdutoDadosGeraisTab>(page, 0);
                    QVERIFY(geral);
                    QVERIFY(th::waitUntil([&] { return geral->detail()->isVisible(); }, 10000));
                });
            if (!ok) {
                return;
            }
        }
    }

    // "ESTRUTURA (BOM)": the list and the units load, a line is added, edited and deleted.
    void bom()
    {
        App a;
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
        // Opens the product in the form directly, so the BOM tab can be reached without the
        // linking save that dadosGerais() goes through.
        ProdutoFormPage *page = th::e2e::openProduto(a.app, QStringLiteral("10011"));
        QVERIFY(page);
        ProdutoBomTab *bom = nullptr;

        for (const Effect &e : effects()) {
            const bool ok = under(&a.app, e, "carregar BOM", "/api/produto-modelo/bom/10011", [&] {
                QVERIFY((bom = reload<ProdutoBomTab>(page, 1)));
                QVERIFY(
                    th::waitUntil([&] { return bom->state() == QStringLiteral("error"); }, 10000));
                QVERIFY(
                    th::hasTextContaining(bom, QStringLiteral("Erro ao carregar componentes: ")));
                QVERIFY(devserver::clearFaults());
                // The tab is loaded again through reload(), and bom is replaced by the result. The
                // state must then go from "error" to "list", so a failed load leaves nothing
                // behind that blocks the next one.
                QVERIFY((bom = reload<ProdutoBomTab>(page, 1)));
                QVERIFY(
                    th::waitUntil([&] { return bom->state() == QStringLiteral("list"); }, 10000));
            });
            if (!ok) {
                return;
            }
        }

        for (const Effect &e : effects()) {
            const bool ok = under(&a.app, e, "unidades", "/api/produto-modelo/unidade-medida", [&] {
                QVERIFY((bom = reload<ProdutoBomTab>(page, 1)));
                // Failing units do not fail the list: the state is still "list", and just the unit
                // column of the first row reads "Erro". This needs the product to have at least
                // one BOM line after the server reset.
                QVERIFY(th::waitUntil(
                    [&] {
                        return bom->state() == QStringLiteral("list") &&
                               bom->listModel()->index(0, 0).data(BomListModel::UnidadeRole) ==
                                   QStringLiteral("Erro");
                    },
                    10000));
                th::click(bom->addButton());
                auto *d = dialog<BomItemCrudDialog>(&a.app);
                QVERIFY(d);
                // The dialog loads the units for itself and meets the same fault. It shows the
                // error instead of the field, so unidadeField() is null and the dialog can only be
                // cancelled here.
                QVERIFY(th::waitUntil(
                    [&] { return th::hasTextContaining(d, QStringLiteral("Erro: ")); }, 10000));
                QVERIFY(!d->unidadeField());
                th::click(d->cancelButton());
                QVERIFY(closed(&a.app));
                QVERIFY(devserver::clearFaults());
                QVERIFY((bom = reload<ProdutoBomTab>(page, 1)));
                QVERIFY(th::waitUntil(
                    [&] {
                        // Both "Erro" and "..." are rejected, so the wait goes on past the failure
                        // text and the placeholder until a real unit name is in the row.
                        const QString u = bom->listModel()
                                              ->index(0, 0)
                                              .data(BomListModel::UnidadeRole)
                                              .toString();
                        return bom->state() == QStringLiteral("list") && u != "Erro" && u != "...";
                    },
                    10000));
            });
            if (!ok) {
                return;
            }
        }

        // Each effect on a new line: added, edited, deleted.
        QVERIFY((bom = reload<ProdutoBomTab>(page, 1)));
        QVERIFY(th::waitUntil([&] { return bom->state() == QStringLiteral("list"); }, 10000));
        // The row count without the test's own line. Each pass adds one line and deletes it again,
        // so the count goes from antes to antes + 1 and back, and the next pass can add the same
        // component 30006.
        const int antes = bom->listModel()->rowCount();
        // Finds the line by its code at each call, because the list is loaded again after a write
        // and a stored row number could be out of date. The callers check that rowOf() is not
        // negative first, as line() needs an existing row.
        const auto linha = [&] {
            return bom->listModel()->line(rowOf(bom->listModel(), "30006", Qt::DisplayRole));
        };
        for (const Effect &e : effects()) {
            bool ok = under(&a.app, e, "adicionar componente", "/api/produto-modelo/bom", [&] {
                th::click(bom->addButton());
                auto *d = dialog<BomItemCrudDialog>(&a.app);
                QVERIFY(d);
                // The unit field exists only once the units have loaded, so it must be awaited
                // before its combo is touched.
                QVERIFY(th::waitUntil([&] { return d->unidadeField() != nullptr; }, 10000));
                QVERIFY(choose(d->produtoField(), QStringLiteral("30006")));
                const int kg =
                    d->unidadeField()->combo()->findText(QStringLiteral("KG - Quilograma"));
                d->unidadeField()->combo()->setCurrentIndex(kg);
                Q_EMIT d->unidadeField()->combo()->activated(kg);
                th::typeText(d->quantidadeField()->edit(), QStringLiteral("0.002"));
                th::click(d->saveButton());
                QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                QVERIFY(d->isVisible());
                // After the failure the quantity, the unit and the chosen component are all
                // compared, since the retry below clicks save again without entering any of them a
                // second time.
                QCOMPARE(d->quantidadeField()->text(), QStringLiteral("0.002"));
                QCOMPARE(d->unidadeField()->combo()->currentIndex(), kg);
                QVERIFY(d->componenteLabel()->text().contains(QStringLiteral("30006")));

                QVERIFY(devserver::clearFaults());
                QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                th::click(d->saveButton());
                // The new row is awaited before the dialog is checked as closed. The edit and
                // delete that follow depend on this row being in the model.
                QVERIFY(th::waitUntil([&] { return bom->listModel()->rowCount() == antes + 1; },
                                      10000));
                QVERIFY(closed(&a.app));
            });
            // The edit and the delete answer with their status alone: a 200 with any body is
            // the server's yes.
            if (ok && !e.malformed) {
                // Runs only if the line was added. For the malformed effect it is skipped, so the
                // line goes on to the delete with its quantity of 0.002.
                ok = under(
                    &a.app, e, "editar componente", "/api/produto-modelo/bom/10011/30006", [&] {
                        QVERIFY(rowOf(bom->listModel(), "30006", Qt::DisplayRole) >= 0);
                        bom->_showBomItemDialog(linha());
                        auto *d = dialog<BomItemCrudDialog>(&a.app);
                        QVERIFY(d && d->isEditing());
                        QVERIFY(th::waitUntil(
                            [&] {
                                return d->unidadeField() &&
                                       d->unidadeField()->combo()->currentIndex() >= 0;
                            },
                            10000));
                        // Selects the loaded quantity so that typing replaces it. Without this the
                        // new digits would be added to the old text instead of giving 0.003.
                        d->quantidadeField()->edit()->selectAll();
                        th::typeText(d->quantidadeField()->edit(), QStringLiteral("0.003"));
                        th::click(d->saveButton());
                        QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                        QVERIFY(d->isVisible());
                        QCOMPARE(d->quantidadeField()->text(), QStringLiteral("0.003"));

                        QVERIFY(devserver::clearFaults());
                        QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                        th::click(d->saveButton());
                        // The row is searched again on each poll, and a missing row counts as not
                        // yet done. The list passes through a reload after the save, so neither
                        // its position nor its presence can be assumed meanwhile.
                        QVERIFY(th::waitUntil(
                            [&] {
                                const int r = rowOf(bom->listModel(), "30006", Qt::DisplayRole);
                                return r >= 0 && bom->listModel()
                                                         ->index(r, 0)
                                                         .data(BomListModel::QtdeRole)
                                                         .toString() == "0.003";
                            },
                            10000));
                        QVERIFY(closed(&a.app));
                    });
            }
            if (ok) {
                // This step also runs for the malformed effect, because the line must be removed
                // before the next pass. The fault is then aimed at another path, "nada", and the
                // failing half is skipped, leaving a plain delete that has to succeed.
                ok = under(
                    &a.app, e, "excluir componente",
                    e.malformed ? "/api/produto-modelo/nada"
                                : "/api/produto-modelo/bom/10011/30006",
                    [&] {
                        if (!e.malformed) {
                            QVERIFY(rowOf(bom->listModel(), "30006", Qt::DisplayRole) >= 0);
                            bom->_showDeleteConfirmation(linha());
                            QVERIFY(confirm(&a.app, QStringLiteral("Excluir")));
                            QVERIFY(notice(&a.app, QStringLiteral("Erro ao excluir: ")));
                            // Unlike a failed save, a failed delete closes its dialog. The row
                            // count must still be antes + 1, so the line is not taken out of the
                            // list before the server has agreed, and the second attempt opens a
                            // new confirmation.
                            QVERIFY(th::waitUntil([&] { return closed(&a.app); }));
                            QCOMPARE(bom->listModel()->rowCount(), antes + 1);
                            QVERIFY(devserver::clearFaults());
                        }
                        QVERIFY(rowOf(bom->listModel(), "30006", Qt::DisplayRole) >= 0);
                        bom->_showDeleteConfirmation(linha());
                        QVERIFY(confirm(&a.app, QStringLiteral("Excluir")));
                        QVERIFY(notice(&a.app, QStringLiteral("Componente excluído com sucesso!")));
                        QVERIFY(th::waitUntil([&] { return bom->listModel()->rowCount() == antes; },
                                              10000));
                        QVERIFY(closed(&a.app));
                    });
            }
            if (!ok) {
                return;
            }
        }
    }

    // "COMPLEMENTOS": the record and its four descriptions load; the dialog's lists fail while
    // saving still keeps every code; the save itself fails and then goes through.
    void complementos()
    {
        App a;
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
        ProdutoFormPage *page = th::e2e::openProduto(a.app, QStringLiteral("10011"));
        QVERIFY(page);
        ProdutoComplementosTab *comp = nullptr;

        for (const Effect &e : effects()) {
            const bool ok = under(
                &a.app, e, "carregar complementos", "/api/produto-modelo/complementos/10011", [&] {
                    QVERIFY((comp = reload<ProdutoComplementosTab>(page, 2)));
                    QVERIFY(th::waitUntil([&] { return comp->state() == QStringLiteral("error"); },
                                          10000));
                    QVERIFY(th::hasTextContaining(
                        comp, QStringLiteral("Erro ao carregar complementos: ")));
                    QVERIFY(devserver::clearFaults());
                    QVERIFY((comp = reload<ProdutoComplementosTab>(page, 2)));
                    QVERIFY(th::waitUntil([&] { return comp->state() == QStringLiteral("card"); },
                                          10000));
                });
            if (!ok) {
                return;
            }
        }

        // The four lists at once ("tipo-*" covers material and subproduct types).
        QVERIFY((comp = reload<ProdutoComplementosTab>(page, 2)));
        // True once the tab shows five lines, the depósito and four descriptions, with none of
        // them failed or still loading. The size test comes first because an empty list would
        // contain neither marker and pass for a finished one.
        const auto semErro = [&] {
            const QStringList l = comp->lines();
            return l.size() == 5 && !l.join('|').contains(QStringLiteral(": Erro")) &&
                   !l.join('|').contains(QStringLiteral(": ..."));
        };
        QVERIFY(th::waitUntil(semErro, 10000));
        // The four descriptions from a load without faults, with the depósito line left out since
        // each pass changes it. They are the reference that the later saves are compared with.
        const QStringList descricoes = comp->lines().mid(1);
        int n = 0;
        for (const Effect &e : effects()) {
            const QString deposito = QStringLiteral("ALM-0%1 Falha").arg(++n);
            // under() takes a single path, so the faults for cycles and colours are set
            // beforehand. With "tipo-*" covering two lists, the three faults make four failures,
            // the number counted below in both the tab and the dialog.
            QVERIFY(devserver::fault(at("/api/produto-modelo/ciclos", e.json)));
            QVERIFY(devserver::fault(at("/api/produto-modelo/cores", e.json)));
            const bool ok =
                under(&a.app, e, "listas dos complementos", "/api/produto-modelo/tipo-*", [&] {
                    QVERIFY((comp = reload<ProdutoComplementosTab>(page, 2)));
                    QVERIFY(th::waitUntil(
                        [&] {
                            const QStringList l = comp->lines();
                            return l.size() == 5 &&
                                   l.mid(1).filter(QStringLiteral(": Erro")).size() == 4;
                        },
                        10000));
                    th::click(comp->editButton());
                    auto *d = dialog<ComplementosCrudDialog>(&a.app);
                    QVERIFY(d);
                    QVERIFY(th::waitUntil(
                        [&] {
                            return th::visibleTexts(d).filter(QStringLiteral("Erro: ")).size() == 4;
                        },
                        10000));
                    d->depositoField()->edit()->selectAll();
                    th::typeText(d->depositoField()->edit(), deposito);
                    // The record's own path has no fault, so this save succeeds although the
                    // dialog could load none of its lists. It must send back the codes it was
                    // opened with; dropping them would empty descriptions that the user never
                    // touched.
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Complementos salvos com sucesso!")));
                    QVERIFY(closed(&a.app));
                    QVERIFY(devserver::clearFaults());
                    QVERIFY((comp = reload<ProdutoComplementosTab>(page, 2)));
                    // Waits for all four descriptions, so it also shows that clearFaults() lifted
                    // the two faults set before under(). Only then can the lines be compared with
                    // the reference.
                    QVERIFY(th::waitUntil(semErro, 10000));
                    // Every code was kept by the save.
                    QCOMPARE(comp->lines().value(0), QStringLiteral("Depósito: ") + deposito);
                    QCOMPARE(comp->lines().mid(1), descricoes);
                });
            if (!ok) {
                return;
            }
        }

        // Restarted because the texts differ by prefix: this loop types "ALM-11 Salvo", "ALM-12
        // Salvo" and so on, where the one above typed "ALM-01 Falha". Each value is new, so
        // finding it in the tab proves that this pass stored it.
        n = 0;
        for (const Effect &e : effects()) {
            const QString deposito = QStringLiteral("ALM-1%1 Salvo").arg(++n);
            const bool ok =
                under(&a.app, e, "salvar complementos", "/api/produto-modelo/complementos", [&] {
                    th::click(comp->editButton());
                    auto *d = dialog<ComplementosCrudDialog>(&a.app);
                    QVERIFY(d);
                    // Waits until the lists have produced their dropdowns, so the dialog is filled
                    // in and saved in its normal state, and the failure that follows comes from
                    // the save alone.
                    QVERIFY(th::waitUntil([&] { return d->dropdown(3) != nullptr; }, 10000));
                    d->depositoField()->edit()->selectAll();
                    th::typeText(d->depositoField()->edit(), deposito);
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                    QVERIFY(d->isVisible());
                    QCOMPARE(d->depositoField()->text(), deposito);
                    QVERIFY(devserver::clearFaults());
                    QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Complementos salvos com sucesso!")));
                    // Here the tab is not reloaded by the test: the dialog's save has to refresh
                    // it. The same comp therefore serves the next pass.
                    QVERIFY(th::waitUntil(
                        [&] {
                            return comp->lines().value(0) ==
                                   QStringLiteral("Depósito: ") + deposito;
                        },
                        10000));
                    QVERIFY(closed(&a.app));
                });
            if (!ok) {
                return;
            }
        }
    }
};

QTEST_MAIN(FalhasCadastroTest)
#include "falhas_cadastro.moc"
