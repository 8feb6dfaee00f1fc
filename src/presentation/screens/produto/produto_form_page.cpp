/*
 * Keeps one optional product code and lets it decide which tabs may stay open. The tab bar changes
 * its own selection first and then signals; _onTabChanged either shows that tab or queues a move
 * back. _showTab holds a single content widget in the card and replaces it on a change. When tab 0
 * reports a created product, _onProductCreated stores the code, refreshes the lock and moves the
 * bar.
 */
#include "presentation/screens/produto/produto_form_page.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/screens/produto/produto_tab_bar.h"
#include "presentation/screens/produto/tabs/produto_bom_tab.h"
#include "presentation/screens/produto/tabs/produto_complementos_tab.h"
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"
#include "presentation/screens/produto/tabs/produto_ficha_tecnica_tab.h"
#include "presentation/screens/produto/tabs/produto_producao_tab.h"
#include "presentation/screens/produto/tabs/produto_qualidade_expedicao_tab.h"
#include "presentation/widgets/produto_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const QList<ProdutoFormPage::TabSpec> &ProdutoFormPage::tabs()
{
    // Built once, on the first call. The position in this list is the tab index used by the bar,
    // the lock and _showTab, so reordering entries moves the tabs everywhere. Tab 0 has a null
    // builder and must not be built through it; _showTab handles that index first.
    static const QList<TabSpec> list{
        {QStringLiteral("DADOS GERAIS"), QStringLiteral("info_outline"), nullptr},
        {QStringLiteral("ESTRUTURA (BOM)"), QStringLiteral("list"),
         [](StateContainer &c, const QString &codigo, QWidget *parent) -> QWidget * {
             return new ProdutoBomTab(c, codigo, parent);
         }},
        {QStringLiteral("COMPLEMENTOS"), QStringLiteral("extension"),
         [](StateContainer &c, const QString &codigo, QWidget *parent) -> QWidget * {
             return new ProdutoComplementosTab(c, codigo, parent);
         }},
        {QStringLiteral("PRODUÇÃO"), QStringLiteral("precision_manufacturing"),
         [](StateContainer &c, const QString &codigo, QWidget *parent) -> QWidget * {
             return new ProdutoProducaoTab(c, codigo, parent);
         }},
        {QStringLiteral("QUALIDADE & EXPEDIÇÃO"), QStringLiteral("verified"),
         [](StateContainer &c, const QString &codigo, QWidget *parent) -> QWidget * {
             return new ProdutoQualidadeExpedicaoTab(c, codigo, parent);
         }},
        {QStringLiteral("FICHA TÉCNICA"), QStringLiteral("description"),
         [](StateContainer &c, const QString &codigo, QWidget *parent) -> QWidget * {
             return new ProdutoFichaTecnicaTab(c, codigo, parent);
         }},
    };
    return list;
}

ProdutoFormPage::ProdutoFormPage(StateContainer &container, std::function<void()> onBack,
                                 QWidget *parent)
    : QWidget(parent), _container(&container), _onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("ProdutoFormPage"));
    ui::setBackground(this, Colors::background);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Title bar and tab bar on the dark background.
    auto *top = new QWidget(this);
    ui::setBackground(top, pform::kDark);
    auto *topCol = new QVBoxLayout(top);
    topCol->setContentsMargins(0, 0, 0, 0);
    topCol->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 8, 16, 4);
    titleRow->setSpacing(8);
    auto *back =
        ui::iconButton(QStringLiteral("arrow_back"), Qt::white, QStringLiteral("Voltar"), 44, top);
    back->setObjectName(QStringLiteral("ProdutoBackButton"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a page created without a callback ignores the
        // click.
        if (_onBack) {
            _onBack();
        }
    });
    _back = back;
    titleRow->addWidget(back);
    _title = ui::label(QStringLiteral("Cadastro de Produto"), 20, QFont::DemiBold, Qt::white, top);
    _title->setObjectName(QStringLiteral("ProdutoPageTitle"));
    _title->setWordWrap(false);
    titleRow->addWidget(_title, 1);
    topCol->addLayout(titleRow);

    QList<ProdutoTabBar::Tab> bar;
    for (const TabSpec &t : tabs()) {
        bar.append({t.label, t.icon});
    }
    _tabBar = new ProdutoTabBar(bar, top);
    topCol->addWidget(_tabBar);
    col->addWidget(top);

    // The card that holds the selected tab.
    auto *cardHost = new QWidget(this);
    auto *hostCol = new QVBoxLayout(cardHost);
    const int margin = responsiveValue<int>(this, 8, 12, 16, 16);
    hostCol->setContentsMargins(margin, margin, margin, margin);
    _card = new QFrame(cardHost);
    _card->setObjectName(QStringLiteral("ProdutoTabCard"));
    _card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the border and white background to the card; a bare rule would also
    // reach the widgets of the tab inside it.
    _card->setStyleSheet(QStringLiteral("#ProdutoTabCard { background: white; border-radius: 12px; "
                                        "border: 1px solid rgba(199,208,216,0.5); }"));
    _cardLayout = new QVBoxLayout(_card);
    _cardLayout->setContentsMargins(0, 0, 0, 0);
    hostCol->addWidget(_card);
    col->addWidget(cardHost, 1);

    connect(_tabBar, &ProdutoTabBar::currentChanged, this, &ProdutoFormPage::_onTabChanged);
    _applyLock();
    // The bar starts at index 0 and signals only changes, so the first tab has to be shown by
    // hand.
    _showTab(0);
}

void ProdutoFormPage::_applyLock()
{
    for (int i = 1; i < _tabBar->count(); ++i) {
        // This changes only how the tab looks and what isTabEnabled returns; the refusal itself is
        // in _onTabChanged.
        _tabBar->setTabEnabled(i, _produtoCodigo.has_value());
    }
    _title->setText(_produtoCodigo ? QStringLiteral("Editando Produto")
                                   : QStringLiteral("Cadastro de Produto"));
}

void ProdutoFormPage::_onTabChanged(int index)
{
    if (!_produtoCodigo && index != 0) {
        // Locked until the first save: back to the tab shown before, after this change settles.
        const int previous = _shownIndex < 0 ? 0 : _shownIndex;
        // With no code, a click on tab 3 leaves the bar at 3 and _shownIndex at 0; the queued call
        // sets the bar to 0, and _showTab(0) returns early, so the form is not rebuilt. The timer
        // waits for the event loop, which keeps this change out of the running currentChanged
        // signal, and the context object cancels it if the page is destroyed first.
        QTimer::singleShot(0, this, [this, previous] { _tabBar->setCurrentIndex(previous); });
        return;
    }
    _showTab(index);
}

void ProdutoFormPage::_showTab(int index)
{
    // The QPointer turns null if the content was destroyed elsewhere; the same index is then built
    // again.
    if (index == _shownIndex && _content) {
        return;
    }
    // The old tab may still be running: its creation callback leads through _onProductCreated and
    // the bar to this point. An immediate delete would destroy it under its own call, so it is
    // hidden now and deleted from the event loop.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    QWidget *content = nullptr;
    if (index == 0) {
        // Tab 0 receives the optional itself: empty on a new registration, set when the user comes
        // back after the save.
        auto *tab = new ProdutoDadosGeraisTab(
            *_container, _produtoCodigo, _onBack,
            [this](const QString &codigo) { _onProductCreated(codigo); }, _card);
        content = tab;
    } else if (!_produtoCodigo) {
        content = _buildDisabledTabPlaceholder(_card);
    } else {
        // Index 0 and a missing code are ruled out above, so the builder is not null and the code
        // can be dereferenced.
        content = tabs().at(index).build(*_container, *_produtoCodigo, _card);
    }
    _content = content;
    _shownIndex = index;
    _cardLayout->addWidget(content);
    content->show();
}

void ProdutoFormPage::_onProductCreated(const QString &codigo)
{
    // Must come first: setCurrentIndex signals synchronously, and _onTabChanged would turn tab 1
    // back while no code is set.
    _produtoCodigo = codigo;
    _applyLock();
    _tabBar->setCurrentIndex(1);
}

QWidget *ProdutoFormPage::_buildDisabledTabPlaceholder(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("DisabledTabPlaceholder"));
    auto *outer = new QVBoxLayout(w);
    outer->addStretch(1);
    auto *inner = new QWidget(w);
    inner->setMaximumWidth(400);
    auto *col = new QVBoxLayout(inner);
    col->setSpacing(12);
    QColor faded = Colors::primary;
    faded.setAlphaF(0.5);
    col->addWidget(new IconLabel(QStringLiteral("lock"), faded, 64, inner), 0, Qt::AlignHCenter);
    auto *t =
        ui::label(QStringLiteral("Salve os \"Dados Gerais\" do produto para habilitar esta seção."),
                  16, QFont::Medium, Colors::primary, inner);
    t->setAlignment(Qt::AlignHCenter);
    col->addWidget(t);
    auto *m =
        ui::label(QStringLiteral("As demais abas só ficam disponíveis após o cadastro inicial."),
                  14, QFont::Normal, Colors::textMuted, inner);
    m->setAlignment(Qt::AlignHCenter);
    col->addWidget(m);
    outer->addWidget(inner, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return w;
}
