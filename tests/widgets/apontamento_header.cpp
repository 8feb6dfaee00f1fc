/*
 * Checks what two widgets display for given inputs by building them, showing them and reading back
 * their texts, button states and visibility. The header tests go through a TestEnv whose container
 * the test and the header share, so a timer the header creates there can be fetched by its key and
 * driven by the test. Calls on that timer then have to show up in the header's badge and clock.
 * The product card needs no container: it is built from a plain struct, and its rows are read by
 * label. Small builder functions supply the records, and their codes are repeated in the timer key
 * and in the expected strings.
 */
#include "features/dashboard/apontamentos/widgets/apontamento_header.h"
#include "core/providers/op_timer_provider.h"
#include "features/dashboard/apontamentos/widgets/blinking_status_badge.h"
#include "features/dashboard/apontamentos/widgets/cronometro_widget.h"
#include "features/dashboard/apontamentos/widgets/produto_info_completo_card.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QPushButton>
#include <QTest>

namespace {

// The defaults give a complete order, so a test names only what it varies. Passing std::nullopt
// for a parameter leaves that field unset, which is how the fallback texts are reached: no
// descricao ends in "Carregando...", no qtdeProduzir in "0 un.".
OrdemProducao op(std::optional<QString> descricao = QStringLiteral("Tampa 40mm"),
                 QString status = QStringLiteral("P"), std::optional<int> qtdeProduzir = 500)
{
    OrdemProducao o;
    o.codOp = 26001;
    o.descricao = std::move(descricao);
    o.status = std::move(status);
    o.qtdeProduzir = qtdeProduzir;
    return o;
}

// The code 7 comes back as the second value of the TimerIdentifier in pausedRuleFollowsTheTimer(),
// so the two must change together.
Operador operador()
{
    return Operador{7, QStringLiteral("João Silva"), {}, {}};
}
Maquina maquina()
{
    return Maquina{3, QStringLiteral("Injetora 03"), 10, {}};
}
Departamento departamento()
{
    return Departamento{10, QStringLiteral("Injeção")};
}

// Only the unit and the note vary between components. The fixed values feed the texts expected in
// productRows(): quantidade "3" becomes "3 UN" or "3 KG", and perdaPercentual "2.5" becomes
// "2.5%".
ComponenteBOM componente(std::optional<QString> sigla, std::optional<QString> obs = std::nullopt)
{
    ComponenteBOM c;
    c.produtoComp = QStringLiteral("MP-001");
    c.descricaoProduto = QStringLiteral("Polipropileno");
    c.quantidade = QStringLiteral("3");
    c.perdaPercentual = QStringLiteral("2.5");
    c.unidadeMedida = 1;
    c.siglaUnidade = std::move(sigla);
    c.observacao = std::move(obs);
    return c;
}

} // namespace

// These let the optional types travel through QTest data columns and QFETCH. The macro has to stay
// outside any namespace, which is why it follows the anonymous one.
Q_DECLARE_METATYPE(std::optional<OrdemProducao>)
Q_DECLARE_METATYPE(std::optional<QString>)

// The order header of the logging screen and the product sheet of the inspection form.
class ApontamentoHeaderTest : public QObject {
    Q_OBJECT

    TestEnv env{unreachableBaseUrl(), true}; // the fake clock keeps timers still

    // Returns the same providers object the header uses, because both take it from env's
    // container. The container lives as long as the test object, so it is shared between test
    // functions; title() expects it to be empty and runs before the function that creates a timer.
    OpTimerProviders &timers() { return env.container().get<OpTimerProviders>(); }

private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<std::optional<OrdemProducao>>("ordem");
        QTest::addColumn<std::optional<QString>>("nome");
        QTest::addColumn<QString>("title");
        using O = std::optional<OrdemProducao>;
        using S = std::optional<QString>;
        // With no order a dash takes the place of the number and the usual " - " separator
        // follows, hence the doubled dash in "OP - - Tampa".
        QTest::newRow("no OP, a name") << O() << S("Tampa") << "OP - - Tampa";
        QTest::newRow("no OP, no name") << O() << S() << "OP - - Carregando...";
        // The order carries the descricao "Tampa 40mm" here too, so the row proves that
        // nomeProduto wins when both are present.
        QTest::newRow("name first") << O(op()) << S("Produto X") << "OP 26001 - Produto X";
        QTest::newRow("else descricao") << O(op()) << S() << "OP 26001 - Tampa 40mm";
        QTest::newRow("else Carregando")
            << O(op(std::nullopt)) << S() << "OP 26001 - Carregando...";
    }
    void title()
    {
        QFETCH(std::optional<OrdemProducao>, ordem);
        QFETCH(std::optional<QString>, nome);
        QFETCH(QString, title);
        ApontamentoHeader header(env.container(), {.op = ordem, .nomeProduto = nome});
        header.resize(900, header.sizeHint().height());
        header.show();
        QCOMPARE(header.titleText(), title);
        // The status badge only with an OP; the clock only with an OP and an operator.
        QCOMPARE(header.statusBadge()->isVisibleTo(&header), ordem.has_value());
        // No row passes an operator, so the clock stays hidden even for the rows with an order,
        // and no timer may be created for them.
        QVERIFY(!header.cronometro()->isVisibleTo(&header));
        QCOMPARE(timers().size(), std::size_t(0));
    }

    void detailsCodeAndButtons()
    {
        int imagens = 0;
        // The order has no quantity, and no department, machine, operator, product code or
        // callback is given, so the checks below see only placeholders and disabled buttons.
        ApontamentoHeader header(env.container(), {.op = op(QStringLiteral("Tampa"),
                                                            QStringLiteral("A"), std::nullopt)});
        header.resize(800, 400);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        // A detail box is found by its object name, "detalhe_" plus the visible label, so renaming
        // a label in the header breaks this lookup.
        for (const QString label : {"Departamento", "Máquina", "Operador"}) {
            auto *box = header.findChild<QWidget *>(QStringLiteral("detalhe_") + label);
            QCOMPARE(box->findChild<QLabel *>(QStringLiteral("detalheValor"))->text(),
                     QStringLiteral("-"));
        }
        auto *qtd = header.findChild<QWidget *>(QStringLiteral("detalhe_Qtd. Produzir"));
        QCOMPARE(qtd->findChild<QLabel *>(QStringLiteral("detalheValor"))->text(),
                 QStringLiteral("0 un."));
        QVERIFY(!th::hasTextContaining(&header, QStringLiteral("Cód:")));
        for (QPushButton *b :
             {header.imagemButton(), header.desenhoButton(), header.inspecaoButton()}) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        }

        // New inputs in place: details, the code badge and one action.
        header.setInputs({.op = op(),
                          .nomeProduto = QStringLiteral("Tampa"),
                          .codigoProduto = QStringLiteral("4021"),
                          .departamento = departamento(),
                          .maquina = maquina(),
                          .onImagem = [&] { ++imagens; }});
        QVERIFY(th::hasText(&header, QStringLiteral("Cód: 4021")));
        QVERIFY(th::hasText(&header, QStringLiteral("Injeção")));
        QVERIFY(th::hasText(&header, QStringLiteral("Injetora 03")));
        QVERIFY(th::hasText(&header, QStringLiteral("500 un.")));
        // A button is enabled by the presence of its callback: only onImagem was supplied, so the
        // drawing button stays disabled.
        QVERIFY(header.imagemButton()->isEnabled());
        QVERIFY(!header.desenhoButton()->isEnabled());
        th::click(header.imagemButton());
        th::click(header.desenhoButton());
        // Two buttons were clicked but the count is 1, so the disabled one did not run the image
        // callback.
        QCOMPARE(imagens, 1);
        // The four details wrap onto further lines in a narrow card.
        header.resize(420, header.heightForWidth(420));
        // The layout may settle only after the resize, so the positions are polled. The quantity
        // box having a larger y than the department box means that it moved to a lower line.
        QVERIFY(th::waitUntil([&] {
            auto *dep = header.findChild<QWidget *>(QStringLiteral("detalhe_Departamento"));
            auto *qt = header.findChild<QWidget *>(QStringLiteral("detalhe_Qtd. Produzir"));
            return qt->y() > dep->y();
        }));
    }

    void pausedRuleFollowsTheTimer()
    {
        // Built by a lambda called on the spot so that the record can be const. Its codes 26001
        // and 3 agree with op() and maquina(), and 900 is the id expected in the timer's state.
        const ApontamentoProducao ativo = [] {
            ApontamentoProducao a;
            a.idApProd = 900;
            a.codOp = 26001;
            a.codMaq = 3;
            return a;
        }();
        ApontamentoHeader header(
            env.container(),
            {.op = op(), .maquina = maquina(), .operador = operador(), .apontamentoAtivo = ativo});
        header.show();
        // The header created the logging's timer under codOp + codMaq.
        const TimerIdentifier key{26001, 7, 900, 3};
        // Checked before the timer is fetched, so that the timer is known to come from the header
        // and not from the lookup in the next line.
        QVERIFY(timers().contains(key));
        OpTimerNotifier &timer = timers().opTimerProvider(key);
        QCOMPARE(timer.state().idApProd(), std::optional<int>(900));
        QVERIFY(header.cronometro()->isVisibleTo(&header));
        QCOMPARE(header.statusBadge()->text(), QStringLiteral("PRODUZINDO")); // 0 s, stopped

        // Starts from an elapsed time of ten seconds. Since the clock stands still, the text can
        // be compared exactly with "00:00:10".
        timer.start(std::chrono::seconds(10));
        QVERIFY(header.timerState()->isRunning());
        QCOMPARE(header.statusBadge()->text(), QStringLiteral("PRODUZINDO"));
        QCOMPARE(header.cronometro()->timeText(), QStringLiteral("00:00:10"));

        // The pause comes with ten seconds on the timer, which is what lets the badge turn to
        // "PAUSADO"; the same pause at zero seconds does not, as the reset below shows.
        timer.pause(QStringLiteral("Pausa manual"));
        QVERIFY(header.statusBadge()->paused());
        QCOMPARE(header.statusBadge()->text(), QStringLiteral("PAUSADO"));
        QCOMPARE(header.cronometro()->motivoText(), QStringLiteral("Pausa manual"));

        timer.reset(); // paused at 0 s: not "paused" for the badge
        QVERIFY(!header.statusBadge()->paused());
        QCOMPARE(header.statusBadge()->text(), QStringLiteral("PRODUZINDO"));
    }

    void productRows()
    {
        // Thickness, upper temperature and material are left unset on purpose: their rows are
        // expected to be absent, which rowValue() reports as std::nullopt.
        ProdutoInspecao p;
        p.produto = QStringLiteral("Tampa 40mm");
        p.altura = 12.5;
        p.largura = 40;
        p.molde = 12;
        p.qtdProdMolde = 4;
        p.tempInferior = QStringLiteral("180");
        p.tempoCiclo = 35;
        // A value that is set but empty, unlike the unset fields; both cases have to hide the row.
        p.cotaControlada = QString();
        p.componentes = QList<ComponenteBOM>{};
        ProdutoInfoCompletoCard card(p);
        card.resize(700, 400);
        card.show();
        QVERIFY(th::hasText(&card, QStringLiteral("Detalhes do Produto")));
        QVERIFY(th::hasText(&card, QStringLiteral("Tampa 40mm")));
        QVERIFY(!card.tile()->isExpanded());
        th::click(card.tile()->header());
        QVERIFY(card.tile()->isExpanded());

        // Dimensions are shown with two decimals whatever the input: 12.5 gives "12.50 mm" and 40
        // gives "40.00 mm".
        QCOMPARE(card.rowValue("Altura"), std::optional<QString>("12.50 mm"));
        QCOMPARE(card.rowValue("Largura"), std::optional<QString>("40.00 mm"));
        QCOMPARE(card.rowValue("Espessura"), std::nullopt);
        QCOMPARE(card.rowValue("Molde"), std::optional<QString>("#12"));
        QCOMPARE(card.rowValue("Qtd por Molde"), std::optional<QString>("4 pç"));
        QCOMPARE(card.rowValue("Temp. Inferior"), std::optional<QString>("180°C"));
        QCOMPARE(card.rowValue("Temp. Superior"), std::nullopt);
        QCOMPARE(card.rowValue("Tempo de Ciclo"), std::optional<QString>("35s"));
        QCOMPARE(card.rowValue("Material"), std::nullopt);
        QCOMPARE(card.rowValue("Cota Controlada"), std::nullopt); // empty: hidden
        // Section titles stay even without rows; no BOM section for an empty list.
        QVERIFY(th::hasText(&card, QStringLiteral("Informações Gerais")));
        QVERIFY(th::hasText(&card, QStringLiteral("Dimensões Especificadas")));
        QVERIFY(!th::hasTextContaining(&card, QStringLiteral("Componentes do BOM")));

        // Without a product name the card falls back to the hint "Toque para expandir". The other
        // changes to p give the second card the row and the section that the first one lacked.
        p.produto.reset();
        p.cotaControlada = QStringLiteral("Ø 40 ± 0.1");
        // The first component has no unit and an empty note, the second has both, so one list
        // covers the "UN" text and the hidden note next to their normal counterparts.
        p.componentes =
            QList<ComponenteBOM>{componente(std::nullopt, QString()),
                                 componente(QStringLiteral("KG"), QStringLiteral("Secar antes"))};
        ProdutoInfoCompletoCard other(p);
        other.resize(700, 400);
        other.show();
        QVERIFY(th::hasText(&other, QStringLiteral("Toque para expandir")));
        other.tile()->setExpanded(true);
        QCOMPARE(other.rowValue("Cota Controlada"), std::optional<QString>("Ø 40 ± 0.1"));
        QVERIFY(th::hasText(&other, QStringLiteral("Componentes do BOM (2)")));
        const auto bom = other.findChildren<ComponenteBomCard *>();
        QCOMPARE(bom.size(), 2);
        QVERIFY(th::hasText(bom.at(0), QStringLiteral("3 UN")));
        QVERIFY(th::hasText(bom.at(0), QStringLiteral("2.5%")));
        // For an empty note the label must not exist at all; a hidden or blank label would still
        // be found here.
        QVERIFY(!bom.at(0)->findChild<QLabel *>(QStringLiteral("componenteObservacao")));
        QVERIFY(th::hasText(bom.at(1), QStringLiteral("3 KG")));
        QVERIFY(th::hasText(bom.at(1), QStringLiteral("Secar antes")));

        // Without a name the component shows its code.
        ComponenteBOM semNome = componente(std::nullopt);
        semNome.descricaoProduto.reset();
        ComponenteBomCard c(semNome);
        QCOMPARE(c.findChild<QLabel *>(QStringLiteral("componenteNome"))->text(),
                 QStringLiteral("MP-001"));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc file is included at the end, once the class
// is complete.
QTEST_MAIN(ApontamentoHeaderTest)
#include "apontamento_header.moc"
