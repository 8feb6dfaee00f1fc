/*
 * Shows an async value of loggings as entries in a collapsible, scrolling box. The constructor
 * builds the frame, section and scroll area once; after that setApontamentos is the only thing
 * that touches the entries. Each call reduces the incoming value to a Shown snapshot, compares it
 * with the one on screen, and on a difference empties the _items layout and fills it again for the
 * snapshot's kind.
 */
#include "features/dashboard/apontamentos/widgets/historico_apontamentos.h"

#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/historico_item.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

HistoricoApontamentosBox::HistoricoApontamentosBox(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HistoricoBox"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral(
            "#HistoricoBox { background: white; border: 1px solid %1; border-radius: 12px; }")
            .arg(Theme::cssAlpha(Colors::border, 0.5)));
    auto *boxLayout = new QVBoxLayout(this);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    _section = new ExpandableSection(QStringLiteral("Histórico de Apontamentos"),
                                     QStringLiteral("history"));
    _section->setObjectName(QStringLiteral("HistoricoSection"));
    // The title label belongs to the section's header and is looked up by type; if none is found,
    // the section keeps its own font.
    if (auto *title = _section->header()->findChild<QLabel *>(); title) {
        title->setFont(Theme::font(16, QFont::Bold));
    }
    auto *items = new QWidget;
    _items = new QVBoxLayout(items);
    _items->setContentsMargins(8, 4, 8, 8);
    _items->setSpacing(8);
    _scroll = new FitScrollArea(items); // as tall as its entries, at most 600
    _scroll->setObjectName(QStringLiteral("HistoricoScroll"));
    _scroll->setMaximumHeight(600);
    _section->setContent(_scroll);
    boxLayout->addWidget(_section);
}

void HistoricoApontamentosBox::setApontamentos(const AsyncValue<QList<ApontamentoProducao>> &v)
{
    // Starts as Kind::loading, so a value with neither error nor data ends up showing the spinner.
    // The error is tested first and wins over data.
    Shown shown;
    if (v.hasError()) {
        shown.kind = Kind::error;
        shown.error = v.errorText();
    } else if (v.hasData()) {
        shown.kind = Kind::data;
        shown.apontamentos = v.value();
        // Sorting before the comparison makes a reload with the same distinct ids in another order
        // count as unchanged. Ids 7, absent, 3 become absent, 3, 7; equal ids keep the order they
        // arrived in.
        std::stable_sort(shown.apontamentos.begin(), shown.apontamentos.end(),
                         [](const auto &a, const auto &b) {
                             return a.idApProd.value_or(0) < b.idApProd.value_or(0);
                         });
    }
    // _shown is empty until the first call, and an empty optional equals no snapshot, so the first
    // call builds entries even for loading.
    if (_shown == shown) {
        return;
    }
    _shown = shown;

    // takeAt hands over the layout item but not its widget, so both need releasing. The widget is
    // hidden and detached at once, leaving the new entries alone on screen, while deleteLater
    // leaves its destruction to the event loop.
    while (QLayoutItem *item = _items->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    switch (shown.kind) {
    case Kind::loading: {
        auto *box = new QWidget;
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(0, 8, 0, 8);
        l->addWidget(new Spinner(32), 0, Qt::AlignCenter);
        _items->addWidget(box);
        break;
    }
    case Kind::error:
        _items->addWidget(ui::label(QStringLiteral("Erro ao carregar apontamentos: ") + shown.error,
                                    14, QFont::Normal, Colors::danger));
        break;
    case Kind::data:
        if (shown.apontamentos.isEmpty()) {
            _items->addWidget(ui::label(QStringLiteral("Nenhum apontamento encontrado."), 14,
                                        QFont::Normal, Colors::textMuted));
        }
        for (const auto &a : shown.apontamentos) {
            _items->addWidget(new HistoricoItem(a));
        }
        break;
    }
}
