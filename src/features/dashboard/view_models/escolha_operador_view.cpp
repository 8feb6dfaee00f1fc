/*
 * Shows the chosen OP and the identified operator, then leads through two dialogs, department
 * first and machine second, before the logging starts. The view is redrawn from the flow state on
 * each stateChanged, and after that frame _depoisDoQuadro() decides whether to open the dialogs or
 * show an error. The sequence is one coroutine that waits for data and for the user's choices, and
 * hands the result back to the flow notifier. Since the view can be destroyed during any wait, the
 * coroutine checks that it still exists before using it. The rules for which departments are
 * offered, allowed or complete stand apart from the widgets.
 */
#include "features/dashboard/view_models/escolha_operador_view.h"

#include "core/providers/apontamento_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QColor kVerdeClaro(0xE8, 0xF5, 0xE9);
const QColor kCinza(0x9E, 0x9E, 0x9E);
const QColor kCinzaClaro(0xBD, 0xBD, 0xBD);
const QColor kFundoBloqueado(0xEE, 0xEE, 0xEE);

// Rounds to the nearest whole number, halves away from zero: 62.5 gives "63" and 62.4 gives "62".
QString inteiro(double v)
{
    return QString::number(static_cast<qint64>(std::llround(v)));
}

int larguraDialogo(const QWidget *w)
{
    return responsiveValue(w, 0, 500, 700, 600);
}

// A rounded summary box with its own name, background and border.
QFrame *caixa(const QString &name, const QString &fundo, const QString &borda, QWidget *parent)
{
    auto *f = new QFrame(parent);
    // The name serves as the style sheet's selector too, so background and border apply to this
    // frame alone and are not inherited by the labels inside it.
    f->setObjectName(name);
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
            .arg(name, fundo, borda));
    return f;
}

// A row of an icon and a text in a summary box.
QWidget *linha(const QString &icon, const QColor &cor, const QString &texto, double px,
               QFont::Weight peso, const QColor &corTexto, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // An empty icon name leaves the icon out and the text starts at the left edge. With an icon,
    // it is aligned to the top so that it stays beside the first line when the text wraps.
    if (!icon.isEmpty()) {
        row->addWidget(new IconLabel(icon, cor, 18, w), 0, Qt::AlignTop);
    }
    row->addWidget(ui::label(texto, px, peso, corTexto, w), 1);
    return w;
}

} // namespace

// --- department rules ------------------------------------------------------------------------

DepartamentoNoCiclo DepartamentoNoCiclo::calcular(const Departamento &departamento,
                                                  const std::optional<CicloFluxo> &ciclo,
                                                  const QList<ProgressoDepto> &progresso)
{
    // Combines one department with the cycle and the progress list. The cycle decides whether it
    // is mandatory, the progress whether it is allowed, complete and how far along. A department
    // that neither list mentions keeps the defaults of the struct. In both lists the first entry
    // with its code counts.
    DepartamentoNoCiclo d;
    d.departamento = departamento;
    if (ciclo) {
        for (const CicloDeptoDetalhado &etapa : ciclo->departamentos) {
            if (etapa.fkDepto == departamento.codDepto) {
                d.obrigatorio = etapa.obrigatorio();
                break;
            }
        }
    }
    for (const ProgressoDepto &p : progresso) {
        if (p.codDepto != departamento.codDepto) {
            continue;
        }
        d.permitido = p.podeApontar;
        // Without a maximum a department is never complete and has no percentage. With 50 of 80
        // produced it is open at 62.5; with 80 of 80 it is complete at 100; with 120 of 80 it is
        // complete at 150.
        d.completo = p.qtdeMaxima.has_value() && p.qtdeProduzida >= *p.qtdeMaxima;
        // A maximum of 0 would divide by zero, so the percentage stays unset, though the line
        // above already counts the department as complete.
        if (p.qtdeMaxima && *p.qtdeMaxima != 0) {
            d.percentual = p.qtdeProduzida * 100.0 / *p.qtdeMaxima;
        }
        break;
    }
    return d;
}

// The order of the checks sets the priority: blocked is reported before complete, and complete
// before progress. An allowed department without a percentage is simply described as available.
QString DepartamentoNoCiclo::tooltip() const
{
    if (!permitido) {
        return QStringLiteral("Departamento bloqueado. Complete o departamento anterior primeiro.");
    }
    if (completo) {
        // A maximum of 0 is complete at once and has no percentage to show.
        return percentual ? QStringLiteral("Departamento completo (") + inteiro(*percentual) +
                                QStringLiteral("%)")
                          : QStringLiteral("Departamento completo");
    }
    if (!percentual) {
        return QStringLiteral("Disponível para apontamento");
    }
    return QStringLiteral("Progresso: ") + inteiro(*percentual) + QStringLiteral("%");
}

// The short mark on the chip, for work that has begun but is not complete: 50 of 80 gives "63%".
// Nothing produced, no percentage or a complete department gives an empty string, and the chip
// then adds no label.
QString DepartamentoNoCiclo::marcaPercentual() const
{
    if (percentual && *percentual > 0 && !completo) {
        return inteiro(*percentual) + QStringLiteral("%");
    }
    return {};
}

// Chooses and orders the departments to offer. Without a cycle, or with one that has no stages,
// the list comes back unchanged. Otherwise departments outside the cycle are dropped and the rest
// follow the order of their stages: from 10, 20 and 30, a cycle with 30 at order 1 and 10 at order
// 2 gives 30, 10. A cycle that matches none of them gives an empty list.
QList<Departamento> departamentosDoCiclo(const QList<Departamento> &departamentos,
                                         const std::optional<CicloFluxo> &ciclo)
{
    if (!ciclo || ciclo->departamentos.isEmpty()) {
        return departamentos;
    }
    struct Ordenado {
        int ordem;
        Departamento departamento;
    };
    QList<Ordenado> doCiclo;
    for (const Departamento &d : departamentos) {
        for (const CicloDeptoDetalhado &etapa : ciclo->departamentos) {
            if (etapa.fkDepto == d.codDepto) {
                doCiclo.append({etapa.deptoOrdem, d});
                // Stops at the first matching stage, so a department that occurs twice in the
                // cycle is offered once, at the order of that stage.
                break;
            }
        }
    }
    // A stable sort, so departments with the same order number keep the sequence they arrived in.
    std::stable_sort(doCiclo.begin(), doCiclo.end(),
                     [](const Ordenado &a, const Ordenado &b) { return a.ordem < b.ordem; });
    QList<Departamento> out;
    for (const Ordenado &o : doCiclo) {
        out << o.departamento;
    }
    return out;
}

// --- DepartamentoChip ------------------------------------------------------------------------

DepartamentoChip::DepartamentoChip(DepartamentoNoCiclo info, QWidget *parent)
    : TapFrame(parent), _info(std::move(info))
{
    setObjectName(QStringLiteral("DepartamentoChip"));
    setToolTip(_info.tooltip());
    setAccessibleName(_info.departamento.descDepto);
    // Depends on permitido alone: a complete department that is still allowed can be tapped like
    // an open one.
    setTapEnabled(_info.permitido);
    QString fundo = QStringLiteral("white");
    QString borda = QStringLiteral("1px solid #B0BEC5");
    // Complete wins over blocked for background and border, while the text colour and the lock
    // below follow permitido. A department that is both therefore appears green, with grey
    // struck-out text and a lock.
    if (_info.completo) {
        fundo = Theme::css(kVerdeClaro);
        borda = QStringLiteral("2px solid ") + Theme::css(Colors::success);
    } else if (!_info.permitido) {
        fundo = Theme::css(kFundoBloqueado);
        borda = QStringLiteral("1px solid #E0E0E0");
    }
    setStyleSheet(QStringLiteral("#DepartamentoChip { background: %1; border: %2; "
                                 "border-radius: 16px; }"
                                 "#DepartamentoChip:hover { border-color: #2C3E50; }"
                                 "#DepartamentoChip:focus { border: 2px solid #2C3E50; }")
                      .arg(fundo, borda));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    auto *icone = _info.completo
                      ? new IconLabel(QStringLiteral("check_circle"), Colors::success, 18, this)
                      : new IconLabel(QStringLiteral("business"),
                                      _info.permitido ? Colors::primary : kCinza, 18, this);
    icone->setObjectName(QStringLiteral("IconeDepartamento"));
    row->addWidget(icone);

    _nome = new QLabel(_info.departamento.descDepto, this);
    _nome->setObjectName(QStringLiteral("NomeDepartamento"));
    QFont f = Theme::font(14, QFont::Medium);
    f.setStrikeOut(_info.completo);
    _nome->setFont(f);
    _nome->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;")
            .arg(_info.permitido ? Theme::css(Colors::primary) : Theme::css(kCinza)));
    row->addWidget(_nome);

    if (_info.obrigatorio) {
        auto *estrela = new IconLabel(QStringLiteral("star"),
                                      _info.permitido ? Colors::warning : kCinzaClaro, 16, this);
        estrela->setObjectName(QStringLiteral("MarcaObrigatorio"));
        row->addWidget(estrela);
    }
    if (!_info.permitido) {
        auto *cadeado = new IconLabel(QStringLiteral("lock"), kCinza, 16, this);
        cadeado->setObjectName(QStringLiteral("MarcaBloqueado"));
        row->addWidget(cadeado);
    }
    const QString pct = _info.marcaPercentual();
    if (!pct.isEmpty()) {
        auto *marca = ui::label(pct, 13, QFont::Bold, Colors::infoDark, this);
        marca->setObjectName(QStringLiteral("MarcaPercentual"));
        marca->setWordWrap(false);
        row->addWidget(marca);
    }
    // Keeps the chip at its natural size, so the flow layout moves whole chips to the next line
    // instead of stretching or squeezing them.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// --- EscolhaOperadorView ---------------------------------------------------------------------

EscolhaOperadorView::EscolhaOperadorView(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("EscolhaOperadorView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new InfoCard(QStringLiteral("🔧 Seleção de Departamento e Máquina"), this);
    outer->addWidget(card);
    // The card's own layout is kept, and _rebuild() empties and refills it; the card and its title
    // stay.
    _conteudo = card->body();
    _conteudo->setSpacing(12);

    // Redraws first and then schedules the follow-up, so dialogs and notices appear over the new
    // state and not the old one.
    connect(&_container->get<ApontamentoProviders>().apontamentoFlowProvider(),
            &ApontamentoFlowNotifier::stateChanged, this, [this] {
                _rebuild();
                _depoisDoQuadro();
            });
    // Drawing is enough here. The view is not visible yet, so the dialogs wait for showEvent().
    _rebuild();
}

// Covers a state that was reached before the view was visible, for example an operator already
// identified: no further stateChanged may come, so showing the view has to start the check itself.
void EscolhaOperadorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _depoisDoQuadro();
}

// Clears the card and builds the boxes again from the flow state. The three conditions are
// independent, so the starting notice, the OP and the operator can stand together, in that order.
void EscolhaOperadorView::_rebuild()
{
    while (QLayoutItem *item = _conteudo->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop; until then the old
            // box would still be visible under the new ones. The layout item is not a QObject and
            // is deleted directly.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const ApontamentoFlowState &s =
        _container->get<ApontamentoProviders>().apontamentoFlowProvider().state();

    if (s.isLoading) {
        auto *box = caixa(QStringLiteral("CaixaIniciando"), QStringLiteral("#E3F2FD"),
                          QStringLiteral("#BBDEFB"), this);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new Spinner(20, Colors::info, box));
        row->addWidget(ui::label(QStringLiteral("Iniciando apontamento..."), 14, QFont::Medium,
                                 Colors::infoDark, box),
                       1);
        _conteudo->addWidget(box);
    }

    if (s.opSelecionada) {
        const OrdemProducao &op = *s.opSelecionada;
        auto *box = caixa(QStringLiteral("CaixaOpSelecionada"), QStringLiteral("#F5F7FA"),
                          Theme::cssAlpha(Colors::border, 0.8), this);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(14, 12, 14, 12);
        col->setSpacing(6);
        col->addWidget(linha(QStringLiteral("assignment"), Colors::primary,
                             QStringLiteral("OP Selecionada"), 14, QFont::DemiBold, Colors::primary,
                             box));
        col->addWidget(ui::label(QStringLiteral("OP #") + QString::number(op.codOp), 18,
                                 QFont::Bold, Colors::primary, box));
        // Description, department and machine are optional. A missing value and an empty one are
        // treated alike: the line is left out, so no icon stands without text.
        if (op.descricao && !op.descricao->isEmpty()) {
            col->addWidget(ui::label(*op.descricao, 14, QFont::Normal, Colors::primary, box));
        }
        if (op.descDepto && !op.descDepto->isEmpty()) {
            col->addWidget(linha(QStringLiteral("factory"), Colors::textMuted, *op.descDepto, 13,
                                 QFont::Normal, Colors::textMuted, box));
        }
        if (op.descMaq && !op.descMaq->isEmpty()) {
            col->addWidget(linha(QStringLiteral("precision_manufacturing"), Colors::textMuted,
                                 *op.descMaq, 13, QFont::Normal, Colors::textMuted, box));
        }
        _conteudo->addWidget(box);
    }

    if (s.operadorSelecionado) {
        auto *box = caixa(QStringLiteral("CaixaOperador"), Theme::cssAlpha(Colors::success, 0.08),
                          Theme::cssAlpha(Colors::success, 0.35), this);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new IconLabel(QStringLiteral("person"), Colors::success, 28, box));
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(ui::label(QStringLiteral("Operador Identificado"), 12, QFont::Medium,
                                 Colors::successDark, box));
        col->addWidget(ui::label(s.operadorSelecionado->nomeOperador, 16, QFont::Bold,
                                 Colors::successDark, box));
        row->addLayout(col, 1);
        row->addWidget(new IconLabel(QStringLiteral("check_circle"), Colors::success, 24, box));
        _conteudo->addWidget(box);

        _conteudo->addWidget(ui::messageBox(
            QStringLiteral("info"),
            QStringLiteral("Selecione o departamento e a máquina para iniciar o apontamento"),
            Colors::info, this));
    }
}

// Merges several state changes into one check: while a check is pending, further calls return.
// When the view is hidden nothing is scheduled, and showEvent() calls this again later.
void EscolhaOperadorView::_depoisDoQuadro()
{
    // After the frame that shows the new state: the dialogs when nothing is chosen yet, and the
    // flow's error in a red notice.
    if (_quadroPendente || !isVisible()) {
        return;
    }
    _quadroPendente = true;
    // A zero timer runs once control is back in the event loop. With this as its context, it does
    // not fire after the view is gone.
    QTimer::singleShot(0, this, [this] {
        // Lowered first, so that a state change caused by the steps below can schedule a new
        // check.
        _quadroPendente = false;
        // A copy and not a reference, because the coroutine called below runs up to its first real
        // wait before it returns, and the error check that follows must still see the same state.
        const ApontamentoFlowState s =
            _container->get<ApontamentoProviders>().apontamentoFlowProvider().state();
        // The dialogs open when an operator is known and neither department nor machine is set.
        // After a cancelled sequence this still holds, so the next state change or showing of the
        // view offers the dialogs again.
        if (s.operadorSelecionado && !s.departamentoSelecionado && !s.maquinaSelecionada &&
            !_dialogosAbertos) {
            _mostrarDialogoDeptoMaquina(*s.operadorSelecionado);
        }
        if (s.error && !s.error->isEmpty()) {
            Notices::show(this, Notice{.text = *s.error,
                                       .color = Colors::danger,
                                       .durationMs = kErroMs,
                                       .icon = {},
                                       .actionText = QStringLiteral("OK"),
                                       .action = {}});
        }
    });
}

// Runs the whole choice: departments, their progress, first dialog, machines, second dialog,
// start. The operator is taken by value because the caller's state is gone by the time a wait
// ends. A failure to load departments or machines, or a dialog closed without a choice, ends the
// sequence and leaves the flow as it was.
QCoro::Task<> EscolhaOperadorView::_mostrarDialogoDeptoMaquina(Operador operador)
{
    if (_dialogosAbertos) {
        co_return;
    }
    _dialogosAbertos = true;
    // The guard for the waits: after each one, alive tells whether the view still exists. The
    // container is copied to a local because reading the member would need the view.
    QPointer<EscolhaOperadorView> alive(this);
    StateContainer *container = _container;
    auto &ap = container->get<ApontamentoProviders>();
    // Ends the sequence by lowering the flag, so that it can be started again. It checks alive
    // itself and may therefore be called after the view is gone.
    auto fim = [&] {
        if (alive) {
            _dialogosAbertos = false;
        }
    };

    // A list that failed before is asked for again: the source keeps its value for the
    // application's life, and a failure kept there would close this step for good.
    if (ap.departamentosProvider().peek().hasError()) {
        ap.departamentosProvider().reset();
    }
    QList<Departamento> departamentos;
    try {
        departamentos = co_await ap.departamentosProvider().future();
    } catch (...) {
        fim(); // no departments: the sequence ends without a dialog
        co_return;
    }
    // No fim() is needed here: the flag was a member and has gone together with the view.
    if (!alive) {
        co_return;
    }
    // Read after the wait, so it is the state at this moment. Cycle and OP are copied and stay the
    // same for the rest of the sequence, even if the flow changes while a dialog is open.
    const ApontamentoFlowState estado = ap.apontamentoFlowProvider().state();
    const std::optional<CicloFluxo> ciclo = estado.fluxoCiclo;
    const std::optional<OrdemProducao> op = estado.opSelecionada;

    // Progress belongs to an OP, so without one the list stays empty and nothing is asked for.
    // Unlike the other two requests, a failure here does not end the sequence.
    QList<ProgressoDepto> progresso;
    if (op) {
        try {
            progresso = co_await ap.progressoDepartamentosProvider(op->codOp).future();
        } catch (...) {
            progresso.clear(); // without progress every department is allowed
        }
        if (!alive) {
            co_return;
        }
    }

    // The department dialog.
    const QList<Departamento> oferecidos = departamentosDoCiclo(departamentos, ciclo);
    auto *dialogoDepto =
        OverlayDialog::open(this, {.title = QStringLiteral("Selecione o Departamento"),
                                   .dismissible = false,
                                   .maxWidth = larguraDialogo(this),
                                   .minWidth = 460,
                                   .focusDialog = true});
    dialogoDepto->setObjectName(QStringLiteral("DialogoDepartamento"));
    // If the view is destroyed while the dialog is open, the dialog is closed without a code,
    // which lets the wait for its result end. The dialog is the context object, so the connection
    // disappears if the dialog goes first.
    QObject::connect(this, &QObject::destroyed, dialogoDepto,
                     [dialogoDepto] { dialogoDepto->done(); });
    // Description and legend explain the cycle's marks, so they are left out when there is no
    // cycle.
    if (ciclo) {
        auto *cicloLabel = ui::label(QStringLiteral("Ciclo: ") + ciclo->descCiclo, 14,
                                     QFont::Medium, Colors::textMuted);
        cicloLabel->setObjectName(QStringLiteral("CicloDescricao"));
        dialogoDepto->body()->addWidget(cicloLabel);
        auto *legenda = new QWidget;
        legenda->setObjectName(QStringLiteral("LegendaCiclo"));
        auto *row = new QHBoxLayout(legenda);
        row->setContentsMargins(0, 0, 0, 4);
        row->setSpacing(6);
        const struct {
            const char *icon;
            QColor cor;
            const char *texto;
        } itens[] = {{"star", Colors::warning, "Obrigatório"},
                     {"lock", kCinza, "Bloqueado"},
                     {"check_circle", Colors::success, "Completo"}};
        for (const auto &i : itens) {
            row->addWidget(new IconLabel(QString::fromLatin1(i.icon), i.cor, 16, legenda));
            // The texts contain accented letters and are read as UTF-8; the icon names are plain
            // ASCII, for which Latin-1 is enough.
            row->addWidget(ui::label(QString::fromUtf8(i.texto), 12, QFont::Normal,
                                     Colors::textMuted, legenda));
            row->addSpacing(10);
        }
        row->addStretch(1);
        dialogoDepto->body()->addWidget(legenda);
    }
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("ChipsDepartamento"));
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setScrollBarRoom(16);
    for (const Departamento &d : oferecidos) {
        auto *chip = new DepartamentoChip(DepartamentoNoCiclo::calcular(d, ciclo, progresso));
        // Copied out of the loop variable, since the click comes long after the loop has ended.
        // The code becomes the dialog's result.
        const int codigo = d.codDepto;
        QObject::connect(chip, &TapFrame::clicked, dialogoDepto,
                         [dialogoDepto, codigo] { dialogoDepto->done(codigo); });
        flow->addWidget(chip);
    }
    dialogoDepto->body()->addWidget(chips);
    dialogoDepto->addAction(QStringLiteral("Cancelar"));
    const QVariant escolhaDepto = co_await dialogoDepto->result();
    // Validity is tested before the conversion, because toInt() turns an invalid value into 0 and
    // a cancelled dialog would then look like the choice of department 0.
    if (!escolhaDepto.isValid() || !alive) {
        fim();
        co_return;
    }
    const int codDepto = escolhaDepto.toInt();

    // The machines: those of the department that can make the OP's product (asked afresh), or
    // without an OP every machine of the department.
    QList<Maquina> maquinas;
    try {
        // Both requests fill the same list, so the dialog below does not need to know which one
        // was used.
        if (op) {
            maquinas = co_await ap.maquinasPorProdutoOPProvider(op->codOp, codDepto).future();
        } else {
            maquinas = co_await ap.maquinasProvider(codDepto).future();
        }
    } catch (...) {
        fim(); // no machines: the sequence ends without a dialog
        co_return;
    }
    // Checked before the second dialog is opened, because it takes the view as its parent.
    if (!alive) {
        co_return;
    }

    auto *dialogoMaq = OverlayDialog::open(this, {.title = QStringLiteral("Selecione a Máquina"),
                                                  .dismissible = false,
                                                  .maxWidth = larguraDialogo(this),
                                                  .minWidth = 400,
                                                  .focusDialog = true});
    dialogoMaq->setObjectName(QStringLiteral("DialogoMaquina"));
    QObject::connect(this, &QObject::destroyed, dialogoMaq, [dialogoMaq] { dialogoMaq->done(); });
    // An empty list is not a failure: the dialog still opens and says that no machine is
    // available, with "Voltar" as the one button.
    if (maquinas.isEmpty()) {
        dialogoMaq->body()->addWidget(ui::label(QStringLiteral("Nenhuma máquina disponível"), 14,
                                                QFont::Normal, Colors::textMuted));
    } else {
        auto *chipsMaq = new QWidget;
        chipsMaq->setObjectName(QStringLiteral("ChipsMaquina"));
        auto *flowMaq = new FlowLayout(chipsMaq, 8, 8);
        flowMaq->setScrollBarRoom(16);
        for (const Maquina &m : maquinas) {
            auto *chip = new TapFrame;
            chip->setObjectName(QStringLiteral("MaquinaChip"));
            chip->setProperty("codMaq", m.codMaq);
            chip->setAccessibleName(m.descMaq);
            chip->setStyleSheet(
                QStringLiteral("#MaquinaChip { background: white; border: 1px solid #B0BEC5; "
                               "border-radius: 16px; }"
                               "#MaquinaChip:hover { border-color: #2C3E50; }"
                               "#MaquinaChip:focus { border: 2px solid #2C3E50; }"));
            auto *row = new QHBoxLayout(chip);
            row->setContentsMargins(10, 6, 12, 6);
            row->setSpacing(6);
            row->addWidget(new IconLabel(QStringLiteral("precision_manufacturing"), Colors::primary,
                                         18, chip));
            auto *nome = ui::label(m.descMaq, 14, QFont::Medium, Colors::primary, chip);
            nome->setWordWrap(false);
            row->addWidget(nome);
            chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            const int codigo = m.codMaq;
            QObject::connect(chip, &TapFrame::clicked, dialogoMaq,
                             [dialogoMaq, codigo] { dialogoMaq->done(codigo); });
            flowMaq->addWidget(chip);
        }
        dialogoMaq->body()->addWidget(chipsMaq);
    }
    dialogoMaq->addAction(QStringLiteral("Voltar"));
    const QVariant escolhaMaq = co_await dialogoMaq->result();
    // Leaving without a machine ends the sequence and discards the chosen department. When the
    // dialogs come up again, they start from the department.
    if (!escolhaMaq.isValid() || !alive) {
        fim();
        co_return;
    }
    const int codMaq = escolhaMaq.toInt();

    // Both chosen: remember them and start the logging (the flow moves on, or its error shows).
    const auto depto = std::find_if(departamentos.cbegin(), departamentos.cend(),
                                    [&](const Departamento &d) { return d.codDepto == codDepto; });
    const auto maquina = std::find_if(maquinas.cbegin(), maquinas.cend(),
                                      [&](const Maquina &m) { return m.codMaq == codMaq; });
    // Lowered before the flow is touched, so that the state changes caused below already find the
    // sequence closed. The member can be used here because alive was tested after the last wait.
    _dialogosAbertos = false;
    if (depto == departamentos.cend() || maquina == maquinas.cend()) {
        co_return;
    }
    ApontamentoFlowNotifier &fluxo = ap.apontamentoFlowProvider();
    // Department and machine go in before the operator is selected again. Once they are set, the
    // condition in _depoisDoQuadro() no longer holds and the dialogs do not reopen.
    fluxo.setDepartamentoMaquina(*depto, *maquina);
    // The view's members are not used after this wait, so it may be destroyed meanwhile without
    // another check.
    co_await fluxo.selecionarOperador(operador);
}
