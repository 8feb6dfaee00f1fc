/*
 * Shows production order status as a ring chart with legend, quantities and key figures, in a home
 * card and in an enlarged dialog that share one body class. The body watches two providers: the
 * slices drive _rebuildChart and the figures drive _rebuildFigures, so either part can refresh
 * alone. The card adds the period line and the calendar, whose picker writes the chosen range to
 * the shared date range notifier; the notifier's signal then updates the line. The card also
 * passes window width changes on to the body, which does not follow resizes itself.
 */
#include "features/dashboard/ops/ops_flow_widget.h"

#include "core/helper/clock.h"
#include "core/helper/statistics_rules.h"
#include "core/providers/statistics_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/chart_palette.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/icons.h"
#include "core/widgets/ring_chart.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/ops/period_card_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The 14 px size is only a starting value: applySizes replaces it through the label lists. The
// labels start on a single line.
QLabel *texto(const QString &t, QFont::Weight weight, QWidget *parent,
              const QColor &color = Colors::primary)
{
    auto *l = ui::label(t, 14, weight, color, parent);
    l->setWordWrap(false);
    return l;
}

// A row: label on the left, bold value on the right.
QWidget *linha(QLabel *label, QLabel *value, QWidget *icon, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    if (icon) {
        row->addWidget(icon);
    }
    // Turns wrapping back on for the caption, which texto had switched off. A long caption breaks
    // inside the stretching column while the value keeps its single line at the right.
    label->setWordWrap(true);
    row->addWidget(label, 1);
    row->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    return w;
}

} // namespace

// --- OpsFlowBody ------------------------------------------------------------------------------

OpsFlowBody::OpsFlowBody(StateContainer &container, Mode mode, QWidget *parent)
    : QWidget(parent), _container(&container), _mode(mode)
{
    setObjectName(QStringLiteral("OpsFlowBody"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Chart and legend, or the text for no slices.
    _chartRow = new QWidget(this);
    auto *chartLayout = new QHBoxLayout(_chartRow);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(20);
    _chart = new RingChart(_chartRow);
    // Stretch 2 against the legend's 1 gives the chart the larger share of the row.
    chartLayout->addWidget(_chart, 2);
    auto *legendHost = new QWidget(_chartRow);
    _legend = new QVBoxLayout(legendHost);
    _legend->setContentsMargins(0, 0, 0, 0);
    _legend->setSpacing(6);
    chartLayout->addWidget(legendHost, 1, Qt::AlignVCenter);
    layout->addWidget(_chartRow);
    _noStatus = ui::label(QStringLiteral("Nenhum status encontrado"), 14, QFont::Normal,
                          Colors::textMuted, this);
    _noStatus->setObjectName(QStringLiteral("NenhumStatus"));
    _noStatus->setAlignment(Qt::AlignCenter);
    _noStatus->setMinimumHeight(60);
    layout->addWidget(_noStatus);

    // Quantities: spinner, failure text, or the three rows between two dividers.
    _quantities = new QStackedWidget(this);
    // Page order matters: _rebuildFigures selects 0 for the spinner, 1 for the failure text and 2
    // for the rows.
    auto *spinnerHost = new QWidget(_quantities);
    auto *spinnerLayout = new QHBoxLayout(spinnerHost);
    _quantitiesSpinner = new Spinner(28, Colors::primary, spinnerHost);
    spinnerLayout->addWidget(_quantitiesSpinner, 0, Qt::AlignCenter);
    _quantities->addWidget(spinnerHost);
    _quantitiesError = ui::label(QStringLiteral("Erro ao carregar dados de quantidade"), 14,
                                 QFont::Normal, Colors::danger, _quantities);
    _quantitiesError->setAlignment(Qt::AlignCenter);
    _quantities->addWidget(_quantitiesError);
    auto *rows = new QWidget(_quantities);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(ui::divider(rows));
    // Builds one caption and value row, stores the value label in the member whose address is
    // passed, and lists both labels so that applySizes can reach their fonts. It captures locals
    // by reference, so it must not outlive this constructor.
    const auto addQuantity = [&](const QString &label, QLabel **value, const QString &name) {
        auto *l = texto(label, QFont::Normal, rows);
        *value = texto(QString(), QFont::Bold, rows);
        (*value)->setObjectName(name);
        _quantityLabels << l << *value;
        rowsLayout->addWidget(linha(l, *value, nullptr, rows));
    };
    addQuantity(QStringLiteral("Quant. Programada"), &_programada,
                QStringLiteral("QuantProgramada"));
    addQuantity(QStringLiteral("Quant. Produzida"), &_produzida, QStringLiteral("QuantProduzida"));
    addQuantity(QStringLiteral("Saldo"), &_saldo, QStringLiteral("Saldo"));
    rowsLayout->addWidget(ui::divider(rows));
    _quantities->addWidget(rows);
    // Maximum makes the size hint an upper limit, so the stack does not take spare height from the
    // layout.
    _quantities->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(_quantities);

    // Key figures: shown only with figures.
    _keyFigures = new QWidget(this);
    auto *keyLayout = new QVBoxLayout(_keyFigures);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(0);
    // Works like addQuantity but adds an icon and fills a separate list, because applySizes gives
    // key figures the text size and quantities a size of their own.
    const auto addKey = [&](const QString &icon, const QColor &color, const QString &label,
                            QLabel **value, const QString &name) {
        auto *l = texto(label, QFont::Normal, _keyFigures);
        *value = texto(QString(), QFont::Bold, _keyFigures);
        (*value)->setObjectName(name);
        _keyLabels << l << *value;
        keyLayout->addWidget(
            linha(l, *value, new IconLabel(icon, color, 20, _keyFigures), _keyFigures));
    };
    addKey(QStringLiteral("schedule"), QColor(0x9E, 0x9E, 0x9E),
           QStringLiteral("Ordens de Produção em Atraso"), &_atraso, QStringLiteral("OpsEmAtraso"));
    addKey(QStringLiteral("delete_outline"), QColor(0xE5, 0x39, 0x35),
           QStringLiteral("Quantidade de Refugo"), &_refugo, QStringLiteral("QuantidadeRefugo"));
    layout->addWidget(_keyFigures);

    StatisticsProviders &stats = _container->get<StatisticsProviders>();
    _slicesWatch = stats.statusStatsProvider().watch(this, [this] { _rebuildChart(); });
    _statsWatch = stats.producaoStatsProvider().watch(this, [this] { _rebuildFigures(); });
    // Sizes come before the figures because _rebuildFigures measures the current page, whose
    // height depends on these fonts. The call must also stay below the widget creation, as it
    // touches the chart, the legend and both label lists.
    applySizes();
    _rebuildChart();
    _rebuildFigures();
}

void OpsFlowBody::applySizes()
{
    double textPx = 14;
    double quantityPx = 16;
    int chartHeight = 0;
    double hole = 50;
    // Card mode takes its text sizes and the hole radius from the window. Dialog mode keeps texts
    // of 14 and 16 px and a hole of 50, and asks responsiveValue only for the chart's height.
    if (_mode == Mode::Card) {
        textPx = Theme::sp(this, responsiveValue<double>(this, 14, 9, 3, 4));
        quantityPx = Theme::sp(this, responsiveValue<double>(this, 16, 9, 3, 4));
        chartHeight = responsiveValue<int>(this, 100, 100, 150, 95,
                                           {.webDesktop2K = 200,
                                            .webDesktop4K = 180,
                                            .webDesktopEstreito = {},
                                            .webDesktopXL = 200});
        hole = Theme::sp(this, responsiveValue<double>(this, 0.5, 0.8, 9, 9,
                                                       {.webDesktop2K = 11,
                                                        .webDesktop4K = 11,
                                                        .webDesktopEstreito = 7,
                                                        .webDesktopXL = 11}));
    } else {
        chartHeight = responsiveValue<int>(this, 100, 100, 150, 95);
    }
    _legendPx = textPx;
    _chart->setChartHeight(chartHeight);
    _chart->setHoleRadius(hole);
    for (QLabel *l : std::as_const(_quantityLabels)) {
        // The font is replaced as a whole, so the present weight is handed over: captions stay
        // normal and values stay bold.
        l->setFont(Theme::font(quantityPx, l->font().weight()));
    }
    for (QLabel *l : std::as_const(_keyLabels)) {
        l->setFont(Theme::font(textPx, l->font().weight()));
    }
    _noStatus->setFont(Theme::font(textPx));
    // Legend labels get _legendPx at creation, so the rows have to be made again for a new size to
    // show.
    _rebuildChart();
}

void OpsFlowBody::_rebuildChart()
{
    const AsyncValue<QList<StatusSlice>> &v =
        _container->get<StatisticsProviders>().statusStatsProvider().peek();
    // A value without data, as during a first load, counts as an empty list, so the text for no
    // slices takes the chart's place then too.
    const QList<StatusSlice> slices = v.hasData() ? v.value() : QList<StatusSlice>{};
    _noStatus->setVisible(slices.isEmpty());
    _chartRow->setVisible(!slices.isEmpty());

    QList<RingChart::Segment> segments;
    // Old rows go first, or each refresh would append its rows below the previous ones. Taking an
    // item out of the layout deletes neither the item nor its widget, hence the two deletes.
    while (QLayoutItem *item = _legend->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StatusSlice &s : slices) {
        const QColor color = ChartPalette::sliceColor(s.cor);
        // Each slice gives one segment and one legend row, in the same order. A missing quantity
        // counts as 0 instead of dropping the slice: quantities of 7 and none give segments 7 and
        // 0, and the rows read "7" and "0".
        segments.append({static_cast<double>(s.quantidade.value_or(0)), color});
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("LegendaStatus"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *square = new QFrame(row);
        square->setFixedSize(10, 10);
        square->setObjectName(QStringLiteral("LegendaCor"));
        // HexArgb keeps the alpha channel that plain name() leaves out: half-transparent red
        // becomes #80ff0000, a form style sheets accept.
        square->setProperty("cor", color.name(QColor::HexArgb));
        square->setStyleSheet(QStringLiteral("#LegendaCor { background: %1; border-radius: 2px; }")
                                  .arg(color.name(QColor::HexArgb)));
        h->addWidget(square);
        auto *label = ui::label(s.descricao.value_or(QStringLiteral("Sem descrição")), _legendPx,
                                QFont::Normal, Colors::primary, row);
        label->setWordWrap(false);
        h->addWidget(label);
        auto *value = ui::label(QString::number(s.quantidade.value_or(0)), _legendPx, QFont::Bold,
                                Colors::primary, row);
        value->setWordWrap(false);
        h->addWidget(value);
        // The stretch takes the spare width, so the number stays next to its description instead
        // of moving to the far edge.
        h->addStretch(1);
        _legend->addWidget(row);
    }
    _chart->setSegments(segments);
}

void OpsFlowBody::_rebuildFigures()
{
    const AsyncValue<ProducaoStatsModel> &v =
        _container->get<StatisticsProviders>().producaoStatsProvider().peek();
    // Data is tested first, so figures that are present are shown whatever else the value reports.
    // Without data, an error selects page 1 and anything else the spinner, and the key figures are
    // hidden.
    if (v.hasData()) {
        const ProducaoStatsModel &s = v.value();
        _programada->setText(QString::number(s.quantidadeTotalProgramada));
        _produzida->setText(QString::number(s.quantidadeTotalProduzida));
        // Widening the first operand makes the subtraction run in 64 bits. The balance goes below
        // zero when more was produced than programmed: 100 programmed and 130 produced gives -30.
        _saldo->setText(QString::number(static_cast<qint64>(s.quantidadeTotalProgramada) -
                                        s.quantidadeTotalProduzida));
        _atraso->setText(QString::number(s.opsAbertas));
        _refugo->setText(QString::number(s.quantidadeRefugada));
        _quantities->setCurrentIndex(2);
        _keyFigures->setVisible(true);
    } else {
        _quantities->setCurrentIndex(v.hasError() ? 1 : 0);
        _keyFigures->setVisible(false);
    }
    // By default the stack would ask for the height of its largest page; fixing it to the current
    // page closes the gap under the spinner or the failure text.
    _quantities->setFixedHeight(_quantities->currentWidget()->sizeHint().height());
}

// --- OpsFlowWidget ----------------------------------------------------------------------------

OpsFlowWidget::OpsFlowWidget(StateContainer &container, std::function<void()> onExpand,
                             QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("OpsFlowWidget"));
    // buildPeriodCard runs the callback before it returns, when _card is not yet set, so the
    // callback must use the card it is handed. Its button is added before the frame's own, which
    // places the calendar first in the header.
    const PeriodCardFrame frame = buildPeriodCard(
        this, QStringLiteral("Ordens de Produção"), QStringLiteral("PeriodoEmissao"),
        std::move(onExpand), [this](StatCard *card) {
            _calendar = ui::iconButton(QStringLiteral("calendar_today"), Colors::primary,
                                       QStringLiteral("Período de emissão"), 36, card);
            _calendar->setObjectName(QStringLiteral("BotaoPeriodo"));
            // The returned task is dropped on purpose: a QCoro task starts at once and runs on
            // without its Task object.
            connect(_calendar, &QPushButton::clicked, this, [this] { _escolherPeriodo(); });
            card->headerActions()->addWidget(_calendar);
        });
    _card = frame.card;
    _expand = frame.expand;
    _period = frame.period;
    _body = new OpsFlowBody(container, OpsFlowBody::Mode::Card, _card);
    _card->body()->addWidget(_body);

    // The signal covers later changes, so the period already in force is written by the direct
    // _refreshPeriod call below. Passing this as context ends the connection with the card.
    connect(&_container->get<StatisticsProviders>().dateRangeProvider(),
            &DateRangeNotifier::stateChanged, this, &OpsFlowWidget::_refreshPeriod);
    _refreshPeriod();
    _applySizes();
}

void OpsFlowWidget::_refreshPeriod()
{
    _period->setText(
        QStringLiteral("Emissão: ") +
        stats::periodText(_container->get<StatisticsProviders>().dateRangeProvider().state()));
}

void OpsFlowWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applySizes();
}

void OpsFlowWidget::_applySizes()
{
    const int w = window()->width();
    // The body's applySizes recreates the legend rows, so it runs only when the window's width has
    // really changed.
    if (w == _sizedForWidth) {
        return;
    }
    _sizedForWidth = w;
    _card->setTitleSize(Theme::sp(this, responsiveValue<double>(this, 14, 9, 3, 4)));
    _period->setFont(Theme::font(Theme::sp(this, responsiveValue<double>(this, 12, 8, 3, 4))));
    _body->applySizes();
}

QCoro::Task<> OpsFlowWidget::_escolherPeriodo()
{
    // The card can be destroyed while the picker is open, and the coroutine would still resume.
    // The guard tells whether that happened, and the locals taken here keep the code after the
    // wait from reading members.
    QPointer<OpsFlowWidget> alive(this);
    StateContainer *container = _container;
    DateRangeNotifier &dateRange = container->get<StatisticsProviders>().dateRangeProvider();
    std::optional<DayRange> initial;
    // With a period in force the picker opens on its days, without the times; with none, initial
    // stays empty.
    if (const auto &period = dateRange.state()) {
        initial = DayRange{period->start.date(), period->end.date()};
    }
    // Read once, so the date limit and the day passed to the picker agree even if midnight falls
    // between the two uses.
    const QDate today = container->clock().now().date();
    const std::optional<DayRange> picked = co_await DateRangePicker::pick(
        this, initial, stats::pickerFirstDate(), stats::pickerLastDate(today), today);
    // Ends without touching the period when the card is gone or the picker returned no range.
    if (!alive || !picked) {
        co_return;
    }
    // The period line is not set here; it follows the notifier's stateChanged signal.
    dateRange.set(stats::pickedPeriod(picked->first, picked->last));
}

// --- OpsFlowDialog ----------------------------------------------------------------------------

OpsFlowDialog::OpsFlowDialog(StateContainer &container, std::function<void()> onClose,
                             QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OpsFlowDialog"));
    // The callback runs within this call, so capturing the constructor's arguments by reference
    // holds, and _body is set before the constructor ends.
    buildExpandedFrame(this, QStringLiteral("Ordens de Produção"), std::move(onClose),
                       [&](QWidget *content) {
                           _body = new OpsFlowBody(container, OpsFlowBody::Mode::Dialog, content);
                           return _body;
                       });
}
