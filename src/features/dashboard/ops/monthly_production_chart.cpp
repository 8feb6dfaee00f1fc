/*
 * Turns the watched monthly production value into a card showing one of three stacked pages: a
 * spinner, a failure text, or the bar chart with its total and legend. The constructor builds the
 * pages once; after that a provider change runs _rebuild, which picks the page, refills it and
 * fits the stack's height. A new window width goes through _applySizes, which sets the fonts and
 * then rebuilds. legendLines reads the legend back from the widgets by object name, so it depends
 * on the names given in _rebuild.
 */
#include "features/dashboard/ops/monthly_production_chart.h"

#include "core/helper/statistics_rules.h"
#include "core/providers/statistics_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/chart_palette.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

MonthlyProductionChart::MonthlyProductionChart(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("MonthlyProductionChart"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _card = new StatCard(QStringLiteral("Produção Mensal"), this);
    layout->addWidget(_card);
    _card->body()->addSpacing(24);

    // The order of the addWidget calls below fixes the page numbers that _rebuild uses: 0 loading,
    // 1 failed, 2 loaded.
    _state = new QStackedWidget(_card);
    // Loading.
    auto *loading = new QWidget(_state);
    auto *loadingLayout = new QHBoxLayout(loading);
    loadingLayout->setContentsMargins(32, 32, 32, 32);
    loadingLayout->addWidget(new Spinner(36, Colors::primary, loading), 0, Qt::AlignCenter);
    _state->addWidget(loading);
    // Failed.
    auto *failed = new QWidget(_state);
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(16, 16, 16, 16);
    // The failure's text comes from the server: it wraps inside the card, however long.
    _error = ui::wrappingLabel(QString(), 14, QFont::Normal, Colors::danger, failed);
    _error->setObjectName(QStringLiteral("ErroProducaoMensal"));
    _error->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(_error);
    _state->addWidget(failed);
    // Loaded: chart, gap, legend.
    auto *loaded = new QWidget(_state);
    auto *loadedLayout = new QVBoxLayout(loaded);
    loadedLayout->setContentsMargins(0, 0, 0, 0);
    loadedLayout->setSpacing(0);
    _chart = new BarChart(loaded);
    loadedLayout->addWidget(_chart);
    loadedLayout->addSpacing(16);
    loadedLayout->addWidget(ui::divider(loaded));
    auto *totalRow = new QHBoxLayout;
    totalRow->setContentsMargins(0, 8, 0, 8);
    _totalCaption =
        ui::label(QStringLiteral("Total Produzido"), 14, QFont::Medium, Colors::primary, loaded);
    _totalCaption->setWordWrap(false);
    totalRow->addWidget(_totalCaption, 1);
    _total = ui::label(QString(), 14, QFont::Bold, QColor(0x21, 0x21, 0x21), loaded);
    _total->setObjectName(QStringLiteral("TotalProduzido"));
    _total->setWordWrap(false);
    totalRow->addWidget(_total);
    loadedLayout->addLayout(totalRow);
    loadedLayout->addWidget(ui::divider(loaded));
    auto *legendHost = new QWidget(loaded);
    _legend = new QVBoxLayout(legendHost);
    _legend->setContentsMargins(0, 8, 0, 0);
    _legend->setSpacing(6);
    loadedLayout->addWidget(legendHost);
    _state->addWidget(loaded);
    _card->body()->addWidget(_state);
    // The height a page needs can depend on the stack's width, so eventFilter follows the stack's
    // resizes and fits it again.
    _state->installEventFilter(this);

    _watch = _container->get<StatisticsProviders>().monthlyProductionProvider().watch(
        this, [this] { _rebuild(); });
    // _sizedForWidth starts at -1, so this first call gets past the width test and sets the fonts.
    _applySizes();
    _rebuild();
}

void MonthlyProductionChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applySizes();
}

void MonthlyProductionChart::_applySizes()
{
    // Sizes follow the width of the top-level window, not the card's own. A resize that leaves
    // that width unchanged ends here, which spares remaking the legend.
    const int w = window()->width();
    if (w == _sizedForWidth) {
        return;
    }
    _sizedForWidth = w;
    const double titlePx = Theme::sp(this, responsiveValue<double>(this, 14, 9, 3, 4));
    const double monthPx = Theme::sp(this, responsiveValue<double>(this, 12, 9, 2.5, 4));
    _legendPx = Theme::sp(this, responsiveValue<double>(this, 13, 9, 3, 4));
    _card->setTitleSize(titlePx);
    _chart->setChartHeight(responsiveValue<int>(this, 200, 250, 300, 280));
    _chart->setFontSizes(monthPx, titlePx);
    _totalCaption->setFont(Theme::font(titlePx, QFont::Medium));
    _total->setFont(Theme::font(titlePx, QFont::Bold));
    // Legend labels take _legendPx when they are made, so a new size shows only after the lines
    // are made again.
    _rebuild();
}

void MonthlyProductionChart::_rebuild()
{
    const AsyncValue<QList<MonthlyProductionModel>> &v =
        _container->get<StatisticsProviders>().monthlyProductionProvider().peek();
    // value() is read only once loading and failure are both ruled out.
    if (v.isLoading()) {
        _state->setCurrentIndex(0);
    } else if (v.hasError()) {
        _error->setText(QStringLiteral("Erro ao carregar dados: ") + v.errorText());
        _state->setCurrentIndex(1);
    } else {
        const QList<MonthlyProductionModel> &months = v.value();
        // Month i takes barColor(i) here and legendColor(i) below, so bars and legend lines are
        // matched by index. An empty list still ends on page 2, with no bars and no lines.
        QList<BarChart::Bar> bars;
        for (qsizetype i = 0; i < months.size(); ++i) {
            bars.append({months[i].monthName, static_cast<double>(months[i].quantity),
                         ChartPalette::barColor(i)});
        }
        _chart->setBars(bars, stats::maxY(months));
        _total->setText(QString::number(stats::totalQuantity(months)));
        // takeAt only detaches an item and returns null once the layout is empty, so the row and
        // its item are both deleted here. Without this, a second run with 12 months would leave 24
        // lines.
        while (QLayoutItem *item = _legend->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (qsizetype i = 0; i < months.size(); ++i) {
            // The row has no parent yet; adding it to _legend below gives it to the widget that
            // holds the layout.
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("LegendaMes"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(8);
            const QColor color = ChartPalette::legendColor(i);
            auto *square = new QFrame(row);
            square->setObjectName(QStringLiteral("LegendaCor"));
            square->setFixedSize(10, 10);
            // Keeps the colour as text, such as #ff0000 for red, so that legendLines need not
            // parse the style sheet.
            square->setProperty("cor", color.name());
            square->setStyleSheet(
                QStringLiteral("#LegendaCor { background: %1; border-radius: 2px; }")
                    .arg(color.name()));
            h->addWidget(square);
            auto *name =
                ui::label(months[i].monthName, _legendPx, QFont::Normal, Colors::primary, row);
            name->setObjectName(QStringLiteral("LegendaMesNome"));
            name->setWordWrap(false);
            h->addWidget(name, 1);
            auto *qty = ui::label(QString::number(months[i].quantity), _legendPx, QFont::Bold,
                                  Colors::primary, row);
            qty->setObjectName(QStringLiteral("LegendaMesQuantidade"));
            qty->setWordWrap(false);
            h->addWidget(qty);
            _legend->addWidget(row);
        }
        _state->setCurrentIndex(2);
    }
    _fitState();
}

void MonthlyProductionChart::_fitState()
{
    // The stack takes the height of what it shows; a failure's text, the height it needs at the
    // stack's width.
    QWidget *page = _state->currentWidget();
    // A page whose height does not depend on its width gives -1 and falls back to its size hint.
    // The height is fixed because a QStackedWidget's own hint covers its largest page, so a short
    // page would otherwise sit in a tall gap.
    const int needed = page->hasHeightForWidth() ? page->heightForWidth(_state->width()) : -1;
    _state->setFixedHeight(needed > 0 ? needed : page->sizeHint().height());
}

bool MonthlyProductionChart::eventFilter(QObject *watched, QEvent *event)
{
    // Only a change of width counts: _fitState itself changes the height, and answering that
    // resize would run it again from its own effect. The type is tested before the cast, and the
    // stack already has its new width when the event arrives.
    if (watched == _state && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent *>(event)->oldSize().width() != _state->width()) {
        _fitState();
    }
    return QWidget::eventFilter(watched, event);
}

QList<MonthlyProductionChart::LegendLine> MonthlyProductionChart::legendLines() const
{
    QList<LegendLine> out;
    for (int i = 0; i < _legend->count(); ++i) {
        // widget() is null for an item that is a spacer or a nested layout, and such items are
        // skipped. A row in this layout must hold all three named children, since the lookups
        // below are used directly.
        QWidget *row = _legend->itemAt(i)->widget();
        if (!row) {
            continue;
        }
        out.append({row->findChild<QLabel *>(QStringLiteral("LegendaMesNome"))->text(),
                    row->findChild<QLabel *>(QStringLiteral("LegendaMesQuantidade"))->text(),
                    QColor(row->findChild<QFrame *>(QStringLiteral("LegendaCor"))
                               ->property("cor")
                               .toString())});
    }
    return out;
}
