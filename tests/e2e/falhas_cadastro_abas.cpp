/*
 * Drives a live app window against the demo backend while one endpoint at a time misbehaves. A
 * test slot opens one product, then runs its loops over effects(), handing under() an endpoint and
 * a lambda that performs the user's steps. Inside such a lambda QVERIFY and QCOMPARE leave just
 * the lambda, so the bool from under() is what tells the slot to stop. The turns of a loop share
 * the window and the server's data, so they either undo what they stored or use fresh values, and
 * the later loops work on the tab that the first loop loaded. Between slots the backend is reset.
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

// Product registration against a server that fails, its last tabs: production, quality and
// shipping, the technical sheets and the PDF attachments (the first tabs are in falhas_cadastro).
// Every read and write answers in turn with a 500, a body that is not JSON and a dropped
// connection. A load shows its tab's error state and loads again when the tab is shown again; a
// write keeps its dialog open with what was typed, tells the failure, and the same save goes
// through once the server is back.
class FalhasCadastroAbasTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The cast relies on QTEST_MAIN having built a QApplication rather than a plain
        // QCoreApplication, which it does when Qt Widgets is in use; the result is dereferenced
        // without a check.
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        // A failure in initTestCase makes Qt Test skip the test slots, so a backend that was not
        // started gives this one message instead of a series of time-outs.
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
    }
    // Runs before each slot, so moulds, sheets and files stored by one slot are not there for the
    // next. It does not run between effects: the loops inside a slot have to look after their own
    // data.
    void init() { QVERIFY(devserver::reset()); }
    void cleanupTestCase() { devserver::reset(); }

    // "PRODUÇÃO" of a product without mould or times: both loads, the machine list of the time
    // dialog, the mould's save, and a time added and deleted.
    void producao()
    {
        // One window serves all the loops of the slot, so an effect that left it in a bad state
        // would also show up in the turns that follow.
        App a;
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
        ProdutoFormPage *page = th::e2e::openProduto(a.app, QStringLiteral("10061"));
        QVERIFY(page);
        // Declared outside the lambdas, which capture it by reference: the load loop sets it and
        // the two loops after it use the last value it was given.
        ProdutoProducaoTab *tab = nullptr;

        for (const Effect &e : effects()) {
            // The tab reads from two endpoints and under() takes one path, so the fault on the
            // times is set by hand, with the same effect, before under() deals with the mould.
            QVERIFY(devserver::fault(at("/api/produto-modelo/tempo-producao/10061", e.json)));
            const bool ok =
                under(&a.app, e, "carregar molde e tempos", "/api/produto-modelo/molde/10061", [&] {
                    // The inner parentheses make this an assignment whose result is tested: the
                    // tab is stored for later and a null fails the step. 3 is the position of the
                    // production tab.
                    QVERIFY((tab = reload<ProdutoProducaoTab>(page, 3)));
                    // The mould and the times load separately and may fail at different moments,
                    // so the wait ends when both report the error, not at the first one.
                    QVERIFY(th::waitUntil(
                        [&] {
                            return tab->moldeState() == QStringLiteral("error") &&
                                   tab->temposState() == QStringLiteral("error");
                        },
                        10000));
                    QVERIFY(
                        th::hasTextContaining(tab, QStringLiteral("Erro ao carregar tempos: ")));
                    // The faults have to go before the tab is shown again, or the second load
                    // would fail like the first.
                    QVERIFY(devserver::clearFaults());
                    QVERIFY((tab = reload<ProdutoProducaoTab>(page, 3)));
                    // This product has neither mould nor times, so "empty" is the sign of a load
                    // that worked. It is also the starting point that the add and delete steps
                    // below count from.
                    QVERIFY(th::waitUntil(
                        [&] {
                            return tab->moldeState() == QStringLiteral("empty") &&
                                   tab->temposState() == QStringLiteral("empty");
                        },
                        10000));
                });
            // Going on would be pointless: the later loops use the tab pointer, which may still be
            // null, and expect the tab to have loaded.
            if (!ok) {
                return;
            }
        }

        // The machines are read when the time dialog opens, so recovery is checked by cancelling
        // the failed dialog and opening another, not by a retry inside it.
        for (const Effect &e : effects()) {
            const bool ok = under(&a.app, e, "máquinas", "/api/produto-modelo/maquinas", [&] {
                th::click(tab->addButton());
                auto *d = dialog<TempoProducaoDialog>(&a.app);
                QVERIFY(d);
                QVERIFY(
                    th::waitUntil([&] { return d->state() == QStringLiteral("error"); }, 10000));
                QVERIFY(th::hasTextContaining(d, QStringLiteral("Erro ao carregar máquinas: ")));
                th::click(d->cancelButton());
                // The first dialog has to be gone before the button is clicked again, so that the
                // lookup that follows finds the new dialog and not the one on its way out.
                QVERIFY(closed(&a.app));
                QVERIFY(devserver::clearFaults());
                th::click(tab->addButton());
                d = dialog<TempoProducaoDialog>(&a.app);
                QVERIFY(d);
                QVERIFY(th::waitUntil([&] { return d->state() == QStringLiteral("form"); }, 10000));
                th::click(d->cancelButton());
                QVERIFY(closed(&a.app));
            });
            if (!ok) {
                return;
            }
        }

        int n = 0;
        for (const Effect &e : effects()) {
            // Gives 61 for the first effect, 62 for the second and so on. With one fixed number,
            // the check of the stored mould could be met by the value left from the turn before.
            const QString molde = QString::number(61 + n++);
            bool ok = under(&a.app, e, "salvar molde", "/api/produto-modelo/molde", [&] {
                // moldeButton() can be null while the tab has no such button to offer, for
                // instance during a reload, so the click waits for it.
                QVERIFY(th::waitUntil([&] { return tab->moldeButton() != nullptr; }, 10000));
                th::click(tab->moldeButton());
                auto *d = dialog<MoldeCrudDialog>(&a.app);
                QVERIFY(d);
                // From the second effect on a mould is already stored. Selecting the text makes
                // the typing replace it; without this, typing 62 behind a 61 would give 6162.
                d->moldeField()->edit()->selectAll();
                th::typeText(d->moldeField()->edit(), molde);
                th::click(d->saveButton());
                QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                // The error notice alone is not enough: the dialog must still be open and hold the
                // typed number, because the second click saves exactly that, with nothing typed
                // again.
                QVERIFY(d->isVisible());
                QCOMPARE(d->moldeField()->text(), molde);
                QVERIFY(devserver::clearFaults());
                // A click on a disabled button does nothing, so the retry waits until the failed
                // save has released the button.
                QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                th::click(d->saveButton());
                QVERIFY(notice(&a.app, QStringLiteral("Molde salvo com sucesso!")));
                QVERIFY(th::waitUntil(
                    [&] {
                        // Looks at the editor's data rather than at the screen. The tests run from
                        // left to right: data must have arrived and the mould must exist before
                        // its number is read and compared.
                        const auto &m = tab->editor()->molde();
                        return m.hasData() && m.value() && m.value()->molde == molde.toInt();
                    },
                    10000));
                QVERIFY(closed(&a.app));
            });
            // The stages of a turn build on one another, so a failed one skips the rest: the
            // delete further down needs the time added here.
            if (ok) {
                ok = under(&a.app, e, "adicionar tempo", "/api/produto-modelo/tempo-producao", [&] {
                    th::click(tab->addButton());
                    auto *d = dialog<TempoProducaoDialog>(&a.app);
                    QVERIFY(d);
                    QVERIFY(
                        th::waitUntil([&] { return d->state() == QStringLiteral("form"); }, 10000));
                    // The index is looked up by label, so the test does not depend on the order in
                    // which the server lists the machines. It is compared again after the failed
                    // save to show that the choice was kept.
                    const int mt01 = d->maquinaField()->combo()->findText(
                        QStringLiteral("Moldadeira Térmica MT-01"));
                    d->chooseMaquina(mt01);
                    th::typeText(d->tempoField()->edit(), QStringLiteral("00:01:10"));
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                    QVERIFY(d->isVisible());
                    QCOMPARE(d->tempoField()->text(), QStringLiteral("00:01:10"));
                    QCOMPARE(d->maquinaField()->combo()->currentIndex(), mt01);
                    QVERIFY(devserver::clearFaults());
                    QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Tempo de produção adicionado!")));
                    QVERIFY(closed(&a.app));
                    // The product had no times before this step, so one button means one stored
                    // row. Two would mean that the failed attempt had been recorded as well as the
                    // retry.
                    QVERIFY(th::waitUntil([&] { return tab->deleteButtons().size() == 1; }, 10000));
                });
            }
            if (ok) {
                // The delete answers with its status alone.
                QByteArray onde = "/api/produto-modelo/nada";
                // With a malformed body there is no failure to expect, so the fault stays on a
                // path this step does not call and the lambda goes straight to the delete that
                // works. Otherwise the path needs the codigo of the row just added, which is why
                // it is built here; first() relies on the single row checked above.
                if (!e.malformed) {
                    onde = "/api/produto-modelo/tempo-producao/" +
                           tab->editor()->tempos().value().first().codigo.toUtf8();
                }
                ok = under(&a.app, e, "excluir tempo", onde, [&] {
                    if (!e.malformed) {
                        th::click(tab->deleteButtons().first());
                        QVERIFY(confirm(&a.app, QStringLiteral("Excluir")));
                        QVERIFY(notice(&a.app, QStringLiteral("Erro ao excluir: ")));
                        // Unlike the save dialogs, the confirmation closes even when the request
                        // fails. The retry therefore starts again from the row's delete button,
                        // which must still be there.
                        QVERIFY(closed(&a.app));
                        QVERIFY(devserver::clearFaults());
                        QVERIFY(
                            th::waitUntil([&] { return tab->deleteButtons().size() == 1; }, 10000));
                    }
                    th::click(tab->deleteButtons().first());
                    QVERIFY(confirm(&a.app, QStringLiteral("Excluir")));
                    QVERIFY(notice(&a.app, QStringLiteral("Tempo de produção excluído!")));
                    // Leaves the list as the turn found it. A row left behind would make the next
                    // effect's add end with two delete buttons, and its check for one would time
                    // out.
                    QVERIFY(th::waitUntil(
                        [&] { return tab->temposState() == QStringLiteral("empty"); }, 10000));
                    QVERIFY(closed(&a.app));
                });
            }
            if (!ok) {
                return;
            }
        }
    }

    // "QUALIDADE & EXPEDIÇÃO" of a product without either: both loads and both saves.
    void qualidadeExpedicao()
    {
        App a;
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
        ProdutoFormPage *page = th::e2e::openProduto(a.app, QStringLiteral("10061"));
        QVERIFY(page);
        ProdutoQualidadeExpedicaoTab *tab = nullptr;

        for (const Effect &e : effects()) {
            // Shipping gets its fault here and quality gets its own through under(), so both
            // halves of the tab fail in the same load.
            QVERIFY(devserver::fault(at("/api/produto-modelo/expedicao/10061", e.json)));
            const bool ok =
                under(&a.app, e, "carregar qualidade e expedição",
                      "/api/produto-modelo/qualidade/10061", [&] {
                          QVERIFY((tab = reload<ProdutoQualidadeExpedicaoTab>(page, 4)));
                          QVERIFY(th::waitUntil(
                              [&] {
                                  return tab->qualidadeState() == QStringLiteral("error") &&
                                         tab->expedicaoState() == QStringLiteral("error");
                              },
                              10000));
                          // One matching text is enough for this check, whichever half it comes
                          // from; that both failed is already settled by the two states above.
                          QVERIFY(th::hasTextContaining(tab, QStringLiteral("Erro: ")));
                          QVERIFY(devserver::clearFaults());
                          QVERIFY((tab = reload<ProdutoQualidadeExpedicaoTab>(page, 4)));
                          QVERIFY(th::waitUntil(
                              [&] {
                                  return tab->qualidadeState() == QStringLiteral("empty") &&
                                         tab->expedicaoState() == QStringLiteral("empty");
                              },
                              10000));
                      });
            if (!ok) {
                return;
            }
        }

        int n = 0;
        for (const Effect &e : effects()) {
            const QString cota = QStringLiteral("Largura %1 mm").arg(40 + n);
            // The increment belongs on this second use of n, so both values move together: 40 mm
            // with 300 in the first turn, 41 mm with 301 in the second.
            const QString caixa = QString::number(300 + n++);
            bool ok = under(&a.app, e, "salvar qualidade", "/api/produto-modelo/qualidade", [&] {
                th::click(tab->qualidadeButton());
                auto *d = dialog<QualidadeCrudDialog>(&a.app);
                QVERIFY(d);
                // Nothing deletes the quality record between turns, so from the second effect on
                // the field can open with the earlier text. Selecting it first lets the new text
                // replace it, and the exact comparison below depends on that.
                d->cotaField()->edit()->selectAll();
                th::typeText(d->cotaField()->edit(), cota);
                th::click(d->saveButton());
                QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                QVERIFY(d->isVisible());
                QCOMPARE(d->cotaField()->text(), cota);
                QVERIFY(devserver::clearFaults());
                QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                th::click(d->saveButton());
                QVERIFY(notice(&a.app, QStringLiteral("Qualidade salva com sucesso!")));
                // Waits for the text on the tab itself, which shows that the saved value got back
                // to the screen. "Largura 41 mm" is not found in a leftover "Largura 40 mm", so an
                // outdated tab does not pass.
                QVERIFY(th::waitUntil([&] { return th::hasTextContaining(tab, cota); }, 10000));
                QVERIFY(closed(&a.app));
            });
            if (ok) {
                ok = under(&a.app, e, "salvar expedição", "/api/produto-modelo/expedicao", [&] {
                    th::click(tab->expedicaoButton());
                    auto *d = dialog<ExpedicaoCrudDialog>(&a.app);
                    QVERIFY(d);
                    // The shipping record also stays from turn to turn: typing 301 behind a stored
                    // 300 would give 300301.
                    d->qtdPcCxField()->edit()->selectAll();
                    th::typeText(d->qtdPcCxField()->edit(), caixa);
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                    QVERIFY(d->isVisible());
                    QCOMPARE(d->qtdPcCxField()->text(), caixa);
                    QVERIFY(devserver::clearFaults());
                    QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Expedição salva com sucesso!")));
                    QVERIFY(
                        th::waitUntil([&] { return th::hasTextContaining(tab, caixa); }, 10000));
                    QVERIFY(closed(&a.app));
                });
            }
            if (!ok) {
                return;
            }
        }
    }

    // "FICHA TÉCNICA" of a product without sheets: the list loads, and under each effect a sheet
    // is added, edited and deleted.
    void fichas()
    {
        App a;
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
        ProdutoFormPage *page = th::e2e::openProduto(a.app, QStringLiteral("10061"));
        QVERIFY(page);
        ProdutoFichaTecnicaTab *tab = nullptr;

        for (const Effect &e : effects()) {
            // This tab has a single load, so the one path given to under() is enough and no second
            // fault is set by hand.
            const bool ok =
                under(&a.app, e, "carregar fichas", "/api/produto-modelo/ficha/10061", [&] {
                    QVERIFY((tab = reload<ProdutoFichaTecnicaTab>(page, 5)));
                    QVERIFY(th::waitUntil([&] { return tab->state() == QStringLiteral("error"); },
                                          10000));
                    QVERIFY(
                        th::hasTextContaining(tab, QStringLiteral("Erro ao carregar fichas: ")));
                    QVERIFY(devserver::clearFaults());
                    QVERIFY((tab = reload<ProdutoFichaTecnicaTab>(page, 5)));
                    QVERIFY(th::waitUntil([&] { return tab->state() == QStringLiteral("empty"); },
                                          10000));
                });
            if (!ok) {
                return;
            }
        }

        int n = 0;
        for (const Effect &e : effects()) {
            // n is raised before use, so the sheets are FT-F1, FT-F2 and so on, and a turn does
            // not reuse the code of a sheet deleted in the one before.
            const QString codigo = QStringLiteral("FT-F%1").arg(++n);
            bool ok = under(&a.app, e, "adicionar ficha", "/api/produto-modelo/ficha", [&] {
                th::click(tab->addButton());
                auto *d = dialog<FichaTecnicaCrudDialog>(&a.app);
                QVERIFY(d);
                th::typeText(d->codigoFichaField()->edit(), codigo);
                th::typeText(d->dataField()->edit(), QStringLiteral("2026-12-15"));
                th::click(d->saveButton());
                QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                QVERIFY(d->isVisible());
                QCOMPARE(d->codigoFichaField()->text(), codigo);
                QCOMPARE(d->dataField()->text(), QStringLiteral("2026-12-15"));
                QVERIFY(devserver::clearFaults());
                QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                th::click(d->saveButton());
                QVERIFY(notice(&a.app, QStringLiteral("Ficha técnica adicionada!")));
                // The list was empty before, so one sheet proves that the retry stored it and that
                // the failed attempt did not add another.
                QVERIFY(th::waitUntil([&] { return tab->fichas().size() == 1; }, 10000));
                QVERIFY(closed(&a.app));
            });
            // The edit and the delete answer with their status alone.
            if (ok && !e.malformed) {
                // The edit and the delete share this path, taken once from the only sheet in the
                // list. That works because the edit changes a text field and leaves the sheet's
                // codigo alone.
                const QByteArray onde =
                    "/api/produto-modelo/ficha/" + tab->fichas().first().codigo.toUtf8();
                ok = under(&a.app, e, "editar ficha", onde, [&] {
                    // Calls the tab's own method instead of clicking. It opens the same dialog
                    // class as the add, but given a sheet it updates that one, as the different
                    // success notice shows.
                    tab->_showFichaDialog(tab->fichas().first());
                    auto *d = dialog<FichaTecnicaCrudDialog>(&a.app);
                    QVERIFY(d);
                    // setText replaces whatever the field held, so no selection is needed first
                    // and the comparison after the failure can be exact.
                    d->acoesField()->setText(QStringLiteral("Revisado."));
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Erro ao salvar: ")));
                    QVERIFY(d->isVisible());
                    QCOMPARE(d->acoesField()->text(), QStringLiteral("Revisado."));
                    QVERIFY(devserver::clearFaults());
                    QVERIFY(th::waitUntil([&] { return d->saveButton()->isEnabled(); }));
                    th::click(d->saveButton());
                    QVERIFY(notice(&a.app, QStringLiteral("Ficha técnica atualizada!")));
                    QVERIFY(closed(&a.app));
                });
                if (ok) {
                    // There is no retry in this lambda: the sheet must survive the failed delete,
                    // and the delete that works comes after it, where the malformed effect passes
                    // too.
                    ok = under(&a.app, e, "excluir ficha", onde, [&] {
                        tab->_deleteFicha(tab->fichas().first());
                        QVERIFY(confirm(&a.app, QStringLiteral("Excluir")));
                        QVERIFY(notice(&a.app, QStringLiteral("Erro ao excluir: ")));
                        QVERIFY(closed(&a.app));
                        QVERIFY(th::waitUntil([&] { return tab->fichas().size() == 1; }, 10000));
                    });
                }
            }
            if (ok) {
                // Without a fault: the sheet goes, for the next effect to add one again.
                tab->_deleteFicha(tab->fichas().first());
                // These checks stand outside a lambda, so a failure leaves the slot directly and
                // needs no flag.
                QVERIFY(confirm(&a.app, QStringLiteral("Excluir")));
                QVERIFY(notice(&a.app, QStringLiteral("Ficha técnica excluída!")));
                // The next turn expects exactly one sheet after its add, so it has to start from
                // an empty list.
                QVERIFY(
                    th::waitUntil([&] { return tab->state() == QStringLiteral("empty"); }, 10000));
                QVERIFY(closed(&a.app));
            }
            if (!ok) {
                return;
            }
        }
    }

    // The PDF of the complement (upload, link) and of a sheet (unlink, file delete).
    void pdf()
    {
        // Declared before the app, so it is destroyed after it: the folder and its PDF exist for
        // as long as the window might read them.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("desenho.pdf"));
        {
            // The inner block ends the painter first and then the writer, in reverse order of
            // declaration. The PDF is complete only after that, and must be before anything
            // uploads it.
            QPdfWriter writer(pdf);
            QPainter p(&writer);
            p.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter,
                       QStringLiteral("Desenho"));
        }
        App a;
        // Replaces the file chooser with a function that returns the prepared path at once, since
        // a test cannot operate a system dialog. The path is captured by value, so the function
        // keeps its own copy.
        a.env.container().get<PdfFilePicker>().choose = [pdf](QWidget *) {
            return std::optional<QString>(pdf);
        };
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard")));
        // A different product from the other slots: this one must already have a complement, for
        // the "card" state, and at least one technical sheet, for the "list" state further down.
        ProdutoFormPage *page = th::e2e::openProduto(a.app, QStringLiteral("10011"));
        QVERIFY(page);
        auto *comp = reload<ProdutoComplementosTab>(page, 2);
        QVERIFY(comp);
        QVERIFY(th::waitUntil([&] { return comp->state() == QStringLiteral("card"); }, 10000));
        // Asks the tab for its section at every call, because the section may be missing or
        // replaced during a reload. No section and no file both give an empty string, so the name
        // can be compared before and after an upload.
        const auto arquivo = [&] {
            return comp->pdfSection() ? comp->pdfSection()->config().fileName.value_or(QString())
                                      : QString();
        };

        for (const Effect &e : effects()) {
            const bool ok = under(&a.app, e, "enviar PDF", "/api/pdfs/upload", [&] {
                const QString antes = arquivo();
                th::click(comp->pdfSection()->uploadButton());
                QVERIFY(notice(&a.app, QStringLiteral("Erro ao enviar PDF: ")));
                // A failed upload must leave the attachment shown before it, whether that was a
                // file or none.
                QCOMPARE(arquivo(), antes);
                QVERIFY(devserver::clearFaults());
                QVERIFY(
                    th::waitUntil([&] { return comp->pdfSection()->uploadButton()->isEnabled(); }));
                th::click(comp->pdfSection()->uploadButton());
                QVERIFY(notice(&a.app, QStringLiteral("PDF enviado e salvo com sucesso!")));
                // The same desenho.pdf is sent every time, so this wait relies on the server
                // storing each upload under a new name. If the names were equal it would run out
                // of time.
                QVERIFY(th::waitUntil([&] { return arquivo() != antes; }, 10000));
            });
            if (!ok) {
                return;
            }
        }

        // The link answers with its status alone.
        for (const Effect &e : effects()) {
            if (e.malformed) {
                continue;
            }
            // Here the upload itself works and the step after it fails, saving the file's name on
            // the complement. The user gets a different notice, and the tab must go on showing the
            // old name although the new file reached the server.
            const bool ok = under(
                &a.app, e, "vincular PDF", "/api/produto-modelo/complementos/10011/imagem", [&] {
                    const QString antes = arquivo();
                    th::click(comp->pdfSection()->uploadButton());
                    QVERIFY(notice(&a.app,
                                   QStringLiteral("PDF enviado mas falhou ao salvar no banco")));
                    QCOMPARE(arquivo(), antes);
                    QVERIFY(devserver::clearFaults());
                    QVERIFY(th::waitUntil(
                        [&] { return comp->pdfSection()->uploadButton()->isEnabled(); }));
                    // The retry is the whole action again, choosing and uploading included; the
                    // file sent by the failed attempt is not picked up.
                    th::click(comp->pdfSection()->uploadButton());
                    QVERIFY(notice(&a.app, QStringLiteral("PDF enviado e salvo com sucesso!")));
                    QVERIFY(th::waitUntil([&] { return arquivo() != antes; }, 10000));
                });
            if (!ok) {
                return;
            }
        }

        // A sheet's drawing: the record is unlinked first, then the file deleted.
        auto *fichas = reload<ProdutoFichaTecnicaTab>(page, 5);
        QVERIFY(fichas);
        QVERIFY(th::waitUntil([&] { return fichas->state() == QStringLiteral("list"); }, 10000));
        // Read after the "list" state, when first() has a sheet to return. The codigo is kept
        // because it both finds the sheet's PDF section and forms the path of the unlink request.
        const QString chave = fichas->fichas().first().codigo;
        // A lookup rather than a stored pointer: the section can be rebuilt after an upload or a
        // removal, and may be null in between, which is why the waits below test it before using
        // it.
        const auto secao = [&] { return fichas->pdfSection(chave); };
        for (const Effect &e : effects()) {
            // A turn needs a file to remove. The first may find one in the demo data; later ones
            // do not, since the turn before ended by removing it, so one is uploaded here while no
            // fault is wanted.
            if (!secao()->config().hasFile()) {
                th::click(secao()->uploadButton());
                QVERIFY(notice(&a.app, QStringLiteral("PDF enviado e salvo com sucesso!")));
                QVERIFY(
                    th::waitUntil([&] { return secao() && secao()->config().hasFile(); }, 10000));
                QVERIFY(closed(&a.app));
            }
            // Starts as true so that the malformed effect, which skips the unlink, still goes on
            // to the file deletion.
            bool ok = true;
            if (!e.malformed) { // the unlink answers with its status alone
                ok = under(&a.app, e, "desvincular PDF",
                           "/api/produto-modelo/ficha/" + chave.toUtf8() + "/imagem", [&] {
                               th::click(secao()->removeButton());
                               QVERIFY(confirm(&a.app, QStringLiteral("Remover")));
                               QVERIFY(notice(&a.app, QStringLiteral("Erro ao remover PDF: ")));
                               QVERIFY(closed(&a.app));
                               // With the unlink refused, the sheet must still show its file. The
                               // removal in the next step also depends on it, since it starts from
                               // this same file.
                               QVERIFY(th::waitUntil(
                                   [&] { return secao() && secao()->config().hasFile(); }, 10000));
                           });
            }
            if (ok) {
                // A file that cannot be deleted after the unlink: the record is clean anyway.
                ok = under(&a.app, e, "apagar arquivo PDF", "/api/pdfs/*", [&] {
                    th::click(secao()->removeButton());
                    QVERIFY(confirm(&a.app, QStringLiteral("Remover")));
                    QVERIFY(notice(&a.app, QStringLiteral("PDF removido com sucesso!")));
                    QVERIFY(closed(&a.app));
                    QVERIFY(th::waitUntil([&] { return secao() && !secao()->config().hasFile(); },
                                          10000));
                });
            }
            if (!ok) {
                return;
            }
        }
    }
};

QTEST_MAIN(FalhasCadastroAbasTest)
#include "falhas_cadastro_abas.moc"
