/*
 * Feeds hand-made values into the logging screen's widgets and checks the texts, colours, icons,
 * sizes and signals they expose. Small builders make the input; for the table-driven cases a
 * _data() slot fills rows and the slot of the same name runs once per row, reading them with
 * QFETCH. No server takes part: later states are pushed into the living widget through its setter,
 * so the tests cover the first build as well as the update, including what survives it, such as an
 * open section.
 */
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/cronometro_widget.h"
#include "features/dashboard/apontamentos/widgets/cycle_flow_stepper.h"
#include "features/dashboard/apontamentos/widgets/ops_filhas_section.h"
#include "features/dashboard/apontamentos/widgets/progresso_op_widget.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"
#include "support/widget_helpers.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Machine and start time are fixed, so entries differ only in id, name and quantity, the values
// the operator tests look at. The values are passed by position and must follow the order
// ApontamentoAtivo expects.
ApontamentoAtivo ativo(int id, const QString &nome, int qtd)
{
    return ApontamentoAtivo{id, nome, QStringLiteral("Injetora 1"), qtd,
                            QStringLiteral("2026-03-02T08:00:00")};
}

// The quantities are constants and do not follow pct: progresso(130) still says 333 of 1000. A bar
// that is full for it therefore proves that the widget reads percentualConcluido and does not
// divide the quantities itself.
ProgressoOP progresso(double pct, QList<ApontamentoAtivo> ativos = {})
{
    ProgressoOP p;
    p.codOp = 26001;
    p.qtdeProduzir = 1000;
    p.qtdeProduzida = 333;
    p.qtdeRestante = 667;
    p.percentualConcluido = pct;
    p.status = QStringLiteral("P");
    p.qtdeRefugo = 12;
    // Moves the by-value copy only, so a caller's list stays intact and can be passed again for a
    // reload.
    p.apontamentosAtivos = std::move(ativos);
    return p;
}

// The code doubles as the order, so departments built with rising codes are also in rising order.
// An empty maxima means that there is no maximum, which the steps treat differently from a maximum
// of 0.
ProgressoDepto depto(int cod, const QString &nome, int produzida, std::optional<int> maxima,
                     bool podeApontar = true, bool isFinal = false)
{
    ProgressoDepto d;
    d.codDepto = cod;
    d.descDepto = nome;
    d.ordem = cod;
    d.qtdeProduzida = produzida;
    d.qtdeMaxima = maxima;
    d.podeApontar = podeApontar;
    d.isFinal = isFinal;
    return d;
}

// An omitted quantity stays unset, which is not the same input as 0. The description has a
// default, so a test of an OP without one has to pass std::nullopt explicitly.
OrdemProducao filha(int cod, const QString &status, std::optional<int> produzir,
                    std::optional<int> produzida = std::nullopt,
                    std::optional<double> pct = std::nullopt,
                    std::optional<QString> descricao = QStringLiteral("Tampa"))
{
    OrdemProducao op;
    op.codOp = cod;
    op.status = status;
    op.qtdeProduzir = produzir;
    op.qtdeProduzida = produzida;
    op.percentualConcluido = pct;
    op.descricao = std::move(descricao);
    return op;
}

// Shows a widget in a window of the given width and lets it lay out.
template<typename W> void present(W *w, int width = 900)
{
    w->resize(width, w->sizeHint().height());
    w->show();
    // A failed QVERIFY returns from this helper only; the test is marked as failed, but the
    // calling slot carries on.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

} // namespace

// Lets these types travel inside a QVariant, as test columns, QFETCH and the arguments kept by
// QSignalSpy need. The macro belongs at global scope, ahead of the first use.
Q_DECLARE_METATYPE(StepItem::Estado)
Q_DECLARE_METATYPE(ProgressoDepto)
Q_DECLARE_METATYPE(OrdemProducao)

// The progress, cycle-flow, child-OP and clock components of the logging screen.
class ProgressFlowWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The badge shows the percentage with one decimal, while the bar holds a fraction from 0 to 1:
    // 33.3333 becomes "33.3%" and 0.333333. The second constructor argument is the quantity of
    // this session.
    void progressShowsBadgeBarAndTotals()
    {
        ProgressoOPWidget w(progresso(33.3333), 40);
        present(&w);
        QCOMPARE(w.percentualBadge()->text(), QStringLiteral("33.3%"));
        QVERIFY(w.percentualBadge()->styleSheet().contains(QStringLiteral("#2980b9")));
        QCOMPARE(w.progressBar()->color().name(), QStringLiteral("#2980b9"));
        QVERIFY(qAbs(w.progressBar()->value() - 0.333333) < 1e-6);
        QStringList totals;
        // The object names are built from the visible labels, accents included, so changing a
        // label in the widget also changes what must be looked up here.
        for (const QString label :
             {"Produzido", "A Produzir", "Restante", "Refugo", "Nesta Sessão"}) {
            auto *item = w.findChild<QWidget *>(QStringLiteral("stat_") + label);
            QVERIFY2(item, qPrintable(label));
            totals << item->findChild<QLabel *>(QStringLiteral("statValor"))->text();
        }
        // The order is that of the label list above, not of the layout. The first four values come
        // from progresso(), the 40 from the constructor.
        QCOMPARE(totals, QStringList({"333", "1000", "667", "12", "40"}));
        // progresso() was called without active entries, so there is nobody to list and the
        // section does not exist at all.
        QVERIFY(!w.outrosOperadoresSection());

        // Without this logging's quantity there is no "Nesta Sessão"; the bar is full past 100.
        w.setProgresso(progresso(130));
        QVERIFY(!w.findChild<QWidget *>(QStringLiteral("stat_Nesta Sessão")));
        // 130 / 100 would be 1.3; the bar's value is capped at 1.0.
        QCOMPARE(w.progressBar()->value(), 1.0);
        QCOMPARE(w.progressBar()->color().name(), QStringLiteral("#27ae60"));
    }

    // The first entry is dropped, then names are merged: Bruno 5, Bruno 7 and Carla 3 leave two
    // operators, hence "(2)" in the title. The quantities of merged entries are not added up.
    void otherOperatorsDeduplicatedByName()
    {
        const QList<ApontamentoAtivo> ativos{ativo(1, "Ana", 10), ativo(2, "Bruno", 5),
                                             ativo(3, "Bruno", 7), ativo(4, "Carla", 3)};
        ProgressoOPWidget w(progresso(50, ativos));
        present(&w);
        auto *section = w.outrosOperadoresSection();
        QVERIFY(section);
        QVERIFY(th::hasText(&w, QStringLiteral("Outros operadores (2)")));
        QVERIFY(!section->isExpanded());
        QVERIFY(!th::hasText(&w, QStringLiteral("Bruno")));
        th::click(section->header());
        QVERIFY(section->isExpanded());
        QVERIFY(th::hasText(&w, QStringLiteral("Bruno")));
        QVERIFY(th::hasText(&w, QStringLiteral("5 un."))); // the first Bruno met
        QVERIFY(!th::hasText(&w, QStringLiteral("7 un.")));
        QVERIFY(th::hasText(&w, QStringLiteral("Carla")));
        QVERIFY(!th::hasText(&w, QStringLiteral("Ana"))); // the first entry is this logging

        // A reload keeps the section open.
        w.setProgresso(progresso(55, ativos));
        // The section is asked for again instead of using the earlier pointer, so the check holds
        // even if the reload builds a new one.
        QVERIFY(w.outrosOperadoresSection()->isExpanded());

        // One entry only: no section.
        w.setProgresso(progresso(55, {ativo(1, "Ana", 10)}));
        QVERIFY(!w.outrosOperadoresSection());
        // Searches for part of the text because the full title ends in a count that varies.
        QVERIFY(!th::hasTextContaining(&w, QStringLiteral("Outros operadores")));
    }

    // The rows fix which state wins when several apply. Blocked beats current, complete beats
    // current (100/100 on the current step is Completo), and current beats in progress (10/100 is
    // Atual when current).
    void stepStates_data()
    {
        QTest::addColumn<ProgressoDepto>("d");
        QTest::addColumn<bool>("current");
        QTest::addColumn<StepItem::Estado>("estado");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("bar");
        using E = StepItem::Estado;
        QTest::newRow("blocked current")
            << depto(1, "Injeção", 10, 100, false) << true << E::Bloqueado << "#bdbdbd"
            << "lock"
            << "Bloqueado"
            << "10/100" << true;
        QTest::newRow("complete") << depto(1, "Injeção", 100, 100) << true << E::Completo
                                  << "#43a047"
                                  << "check_circle"
                                  << ""
                                  << "100/100" << true;
        QTest::newRow("current") << depto(1, "Injeção", 10, 100) << true << E::Atual << "#1e88e5"
                                 << "play_circle"
                                 << ""
                                 << "10/100" << true;
        // Grey is shared with the blocked state; only the icon and the tag tell the two apart.
        QTest::newRow("nothing yet")
            << depto(1, "Injeção", 0, 100) << false << E::NaoIniciado << "#bdbdbd"
            << "radio_button_unchecked"
            << ""
            << "0/100" << true;
        QTest::newRow("in progress, final")
            << depto(1, "Embalagem", 5, 100, true, true) << false << E::EmAndamento << "#ffa726"
            << "pending"
            << "Final"
            << "5/100" << true;
        // Without a maximum there is nothing to compare 500 with, so the count drops the slash and
        // no fraction can be drawn.
        QTest::newRow("no maximum: never complete, no bar")
            << depto(1, "Injeção", 500, std::nullopt) << false << E::EmAndamento << "#ffa726"
            << "pending"
            << ""
            << "500" << false;
        // Here 0 produced already reaches the maximum of 0. The bar is left out, since 0 / 0 gives
        // no fraction.
        QTest::newRow("maximum 0: complete at once, no bar")
            << depto(1, "Injeção", 0, 0) << false << E::Completo << "#43a047"
            << "check_circle"
            << ""
            << "0/0" << false;
        // A step has a single tag, so "Bloqueado" displaces the "Final" that isFinal would give.
        QTest::newRow("blocked final says Bloqueado")
            << depto(1, "Expedição", 0, 10, false, true) << false << E::Bloqueado << "#bdbdbd"
            << "lock"
            << "Bloqueado"
            << "0/10" << true;
    }
    void stepStates()
    {
        QFETCH(ProgressoDepto, d);
        QFETCH(bool, current);
        QFETCH(StepItem::Estado, estado);
        QFETCH(QString, color);
        QFETCH(QString, icon);
        QFETCH(QString, tag);
        QFETCH(QString, count);
        QFETCH(bool, bar);
        // Built by the stepper, which decides "complete" from the department.
        CycleFlowStepper stepper({d}, current ? std::optional<int>(d.codDepto) : std::nullopt);
        // Guards the first() below, which must not be called on an empty list.
        QCOMPARE(stepper.steps().size(), 1);
        StepItem *step = stepper.steps().first();
        QCOMPARE(step->estado(), estado);
        QCOMPARE(step->_getStepColor().name(), color);
        QCOMPARE(step->iconName(), icon);
        QCOMPARE(step->tagText(), tag);
        QCOMPARE(step->findChild<QLabel *>(QStringLiteral("stepContagem"))->text(), count);
        // The bar must be absent, not merely hidden, when no fraction can be shown.
        QCOMPARE(step->findChild<ColorProgressBar *>() != nullptr, bar);
        auto *tagLabel = step->findChild<QLabel *>(QStringLiteral("stepTag"));
        // A step without a tag may have no label; a missing one reads as an empty string, which
        // equals the empty tag of the row.
        QCOMPARE(tagLabel ? tagLabel->text() : QString(), tag);
        QCOMPARE(step->isCurrent(), current);
    }

    // Four departments give three connectors, each coloured by the step before it. Taps are
    // observed twice, through the callback and through the signal, and both must report the same
    // two activations.
    void connectorsAndTaps()
    {
        const QList<ProgressoDepto> deptos{depto(1, "Injeção", 100, 100),          // complete
                                           depto(2, "Rebarbação", 10, 100, false), // blocked
                                           depto(3, "Montagem", 5, std::nullopt),  // no maximum
                                           depto(4, "Embalagem", 0, 50, true, true)};
        QList<int> tocados;
        CycleFlowStepper stepper(deptos, 2,
                                 [&](const ProgressoDepto &d) { tocados << d.codDepto; });
        QSignalSpy spy(&stepper, &CycleFlowStepper::stepTapped);
        present(&stepper, 800);
        QVERIFY(th::hasText(&stepper, QStringLiteral("Fluxo de Produção")));
        QCOMPARE(stepper.steps().size(), 4);
        // Green after the complete step even though the next one is blocked.
        QCOMPARE(stepper.connectorColors(),
                 QList<QColor>({QColor("#4caf50"), QColor("#e0e0e0"), QColor("#e0e0e0")}));
        // The blocked (and current) step ignores taps; the others call the action.
        StepItem *blocked = stepper.steps().at(1);
        QVERIFY(!blocked->hasAction());
        // Mouse and keyboard are tried separately, since a step can be activated by either.
        th::click(blocked);
        QTest::keyClick(blocked, Qt::Key_Space);
        QVERIFY(tocados.isEmpty());
        th::click(stepper.steps().at(0));
        // The last step has produced nothing yet and is still tappable: being blocked is what
        // stops a tap, not lack of progress.
        QTest::keyClick(stepper.steps().at(3), Qt::Key_Return);
        QCOMPARE(tocados, QList<int>({1, 4}));
        // Also proves that the blocked step emitted no signal, as the spy has been counting since
        // before the first click.
        QCOMPARE(spy.count(), 2);
        // The signal carries the whole department, not just its code.
        QCOMPARE(spy.at(0).at(0).value<ProgressoDepto>().descDepto, QStringLiteral("Injeção"));

        // With no departments the stepper hides itself instead of showing an empty frame with its
        // title.
        stepper.setDepartamentos({}, std::nullopt);
        QVERIFY(stepper.isHidden());
    }

    // Progress lines need a quantity to produce above 0. Both a missing quantity and 0 leave them
    // out, whatever percentage the OP carries.
    void childOpCards_data()
    {
        QTest::addColumn<OrdemProducao>("op");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("percent"); // empty: no progress lines
        QTest::addColumn<QString>("quantities");
        QTest::newRow("aberta") << filha(1, "A", 200, 50, 25.0) << "Aberta"
                                << "#2980b9"
                                << "radio_button_unchecked"
                                << "25.0%"
                                << "50 / 200 un.";
        // Only the quantity to produce is set; the missing produced quantity and percentage are
        // shown as 0.
        QTest::newRow("produzindo, nothing produced") << filha(2, "P", 80) << "Produzindo"
                                                      << "#f39c12"
                                                      << "autorenew"
                                                      << "0.0%"
                                                      << "0 / 80 un.";
        QTest::newRow("finalizada") << filha(3, "F", 10, 10, 100.0) << "Finalizada"
                                    << "#27ae60"
                                    << "check_circle"
                                    << "100.0%"
                                    << "10 / 10 un.";
        // A status code without a known label is shown as it is, with a neutral colour and icon.
        QTest::newRow("unknown X") << filha(4, "X", 0, 0, 0.0) << "X"
                                   << "#62757e"
                                   << "help_outline"
                                   << ""
                                   << "";
        QTest::newRow("no quantity") << filha(5, "A", std::nullopt) << "Aberta"
                                     << "#2980b9"
                                     << "radio_button_unchecked"
                                     << ""
                                     << "";
    }
    void childOpCards()
    {
        QFETCH(OrdemProducao, op);
        QFETCH(QString, status);
        QFETCH(QString, color);
        QFETCH(QString, icon);
        QFETCH(QString, percent);
        QFETCH(QString, quantities);
        OpFilhaCard card(op);
        present(&card, 420);
        QCOMPARE(card.statusBadge()->text(), status);
        QCOMPARE(card.statusColor().name(), color);
        QCOMPARE(card.statusIcon(), icon);
        QVERIFY(th::hasText(&card, QStringLiteral("OP #") + QString::number(op.codOp)));
        auto *pct = card.findChild<QLabel *>(QStringLiteral("opFilhaPercentual"));
        auto *qtd = card.findChild<QLabel *>(QStringLiteral("opFilhaQuantidades"));
        // The labels may not exist when there is no progress to show, so a null pointer counts as
        // empty text and matches the empty columns.
        QCOMPARE(pct ? pct->text() : QString(), percent);
        QCOMPARE(qtd ? qtd->text() : QString(), quantities);
        QCOMPARE(th::hasText(&card, QStringLiteral("Progresso")), !percent.isEmpty());
        // The bar may be null for the rows without progress. Where it exists, it takes the colour
        // of the status and none of its own.
        if (card.progressBar()) {
            QCOMPARE(card.progressBar()->color().name(), color);
        }
    }

    // Covers the folded start, the text used for a missing description, the height limit and the
    // empty list, all on one section that is refilled through setOpsFilhas().
    void childOpSection()
    {
        OrdemProducao semDescricao = filha(7, "P", 10, 1, 10.0, std::nullopt);
        OpsFilhasSection section({filha(6, "A", 10), semDescricao});
        present(&section, 800);
        QVERIFY(th::hasText(&section, QStringLiteral("Componentes - OPs Filhas (2)")));
        QVERIFY(!section.section()->isExpanded());
        QVERIFY(!th::hasText(&section, QStringLiteral("OP #6")));
        th::click(section.section()->header());
        QVERIFY(th::hasText(&section, QStringLiteral("OP #6")));
        QVERIFY(th::hasText(&section, QStringLiteral("Sem descrição")));
        QCOMPARE(section.cards().size(), 2);

        // Many child OPs scroll within 500 pixels.
        QList<OrdemProducao> muitas;
        // Thirty cards are enough to need more than 500 pixels at this width, so the limit really
        // takes effect.
        for (int i = 0; i < 30; ++i) {
            muitas << filha(100 + i, "A", 10, 1, 10.0);
        }
        section.setOpsFilhas(muitas);
        QVERIFY(section.section()->isExpanded());
        // Polls because the new height settles only once the layout has run. A scroll bar maximum
        // above 0 means that the content is taller than the visible part.
        QVERIFY(th::waitUntil([&] {
            auto *scroll = section.findChild<BoundedScrollArea *>();
            return scroll->height() == 500 && scroll->verticalScrollBar()->maximum() > 0;
        }));

        section.setOpsFilhas({});
        QVERIFY(section.isHidden());
    }

    void clock()
    {
        // 3725 seconds are 1 × 3600 + 2 × 60 + 5, shown as 01:02:05.
        OpTimerState running(OpTimerState::Fields{
            .codOp = 1, .elapsed = std::chrono::seconds(3725), .isRunning = true});
        CronometroWidget w(running);
        present(&w, 400);
        QCOMPARE(w.statusText(), QStringLiteral("Em Produção"));
        QCOMPARE(w.statusColor().name(), QStringLiteral("#27ae60"));
        QCOMPARE(w.timeText(), QStringLiteral("01:02:05"));
        QCOMPARE(w.motivoText(), QString());
        // Kept for comparison with the width after the time has changed.
        const int width = w.findChild<TabularTimeLabel *>()->sizeHint().width();

        // 3711 seconds are 3600 + 60 + 51, or 01:01:51. That is less than before, so the widget
        // must show the state it is given, even when the time goes back. The new text has three
        // ones against one, which would make it narrower in proportional figures.
        w.setState(running.copyWith({.elapsed = std::chrono::seconds(3711),
                                     .isRunning = false,
                                     .motivoPausa = QStringLiteral("Pausa manual")}));
        QCOMPARE(w.statusText(), QStringLiteral("Pausado"));
        QCOMPARE(w.statusColor().name(), QStringLiteral("#f39c12"));
        QCOMPARE(w.timeText(), QStringLiteral("01:01:51"));
        QCOMPARE(w.motivoText(), QStringLiteral("Pausa manual"));
        // Equal-width figures: "11:11:11"-like texts take the width of any other time.
        QCOMPARE(w.findChild<TabularTimeLabel *>()->sizeHint().width(), width);
    }
};

// Supplies main() with the application object widgets need. The .moc include must follow the
// class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(ProgressFlowWidgetsTest)
#include "progress_flow_widgets.moc"
