/*
 * Builds the content of the scrap dialog, fills its list of defect types and hands the entered
 * scrap back through the overlay that hosts it. open creates the overlay and puts the content in
 * it; pedir does the same and then awaits the overlay's result. The list is redrawn by
 * _rebuildDefeitos on the provider's watch, while _selecionado is kept outside the rows and so
 * outlasts a redraw. A tap goes from the row to _selecionar and on to the quantity field.
 * _handleConfirmar closes the overlay with a RefugoRegistro only once the quantity and the defect
 * type have both passed its checks.
 */
#include "features/dashboard/apontamentos/widgets/refugo_dialog.h"

#include "core/providers/apontamento_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/tap_accessible.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/tap_frame.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// One defect type of the list: a radio mark and the description; a tap, or Enter or Space while
// it has the focus, selects it. Screen readers see a radio button.
class DefeitoRow : public TapFrame {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked)
public:
    DefeitoRow(const Defeito &defeito, bool selected, QWidget *parent)
        : TapFrame(parent), _codDefeito(defeito.codDefeito)
    {
        // Stands before setAccessibleName, which may already ask for the row's accessible view.
        tap_accessible::expose("DefeitoRow", QAccessible::RadioButton);
        setObjectName(QStringLiteral("DefeitoRow"));
        setAccessibleName(defeito.descDefeito);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        _mark = new IconLabel(QStringLiteral("radio_button_unchecked"), QColor(0x9E, 0x9E, 0x9E),
                              22, this);
        row->addWidget(_mark);
        _text = ui::label(defeito.descDefeito, 14, QFont::Normal, Colors::textMuted, this);
        row->addWidget(_text, 1);
        // Gives the row its first style sheet, icon and font, for an unselected row too.
        setSelected(selected);
    }

    [[nodiscard]] int codDefeito() const { return _codDefeito; }
    [[nodiscard]] bool isChecked() const { return _selected; }

    void setSelected(bool selected)
    {
        // Compared before the field is overwritten. The look is applied on every call, because the
        // constructor needs it even for false; only the accessibility event depends on a real
        // change.
        const bool changed = selected != _selected;
        _selected = selected;
        setStyleSheet(
            selected
                ? QStringLiteral("#DefeitoRow { background: rgba(255,152,0,0.10); border: none; }"
                                 "#DefeitoRow:focus { border: 2px solid #FF9800; }")
                : QStringLiteral("#DefeitoRow { background: transparent; border: none; }"
                                 "#DefeitoRow:hover { background: rgba(44,62,80,0.04); }"
                                 "#DefeitoRow:focus { border: 2px solid #2C3E50; }"));
        _mark->setIcon(selected ? QStringLiteral("radio_button_checked")
                                : QStringLiteral("radio_button_unchecked"),
                       selected ? Colors::warning : QColor(0x9E, 0x9E, 0x9E));
        _text->setFont(Theme::font(14, selected ? QFont::DemiBold : QFont::Normal));
        _text->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                 .arg(Theme::css(selected ? Colors::primary : Colors::textMuted)));
        if (changed) {
            // The state in this event names which flag changed, not its new value, so checked is
            // set to true for a deselected row as well.
            QAccessible::State checked;
            checked.checked = true;
            QAccessibleStateChangeEvent event(this, checked);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    int _codDefeito;
    // Starts false, so building a row that is already chosen counts as a change in setSelected.
    bool _selected = false;
    IconLabel *_mark;
    QLabel *_text;
};

QCoro::Task<std::optional<RefugoRegistro>> RefugoDialog::pedir(QWidget *anchor,
                                                               StateContainer &container)
{
    // anchor and container are used only here, before the coroutine suspends; after that it works
    // with the overlay alone.
    OverlayDialog *host = open(anchor, container)->host();
    co_return co_await host->resultAs<RefugoRegistro>();
}

RefugoDialog *RefugoDialog::open(QWidget *anchor, StateContainer &container)
{
    auto *host = OverlayDialog::open(
        anchor, {.title = {}, .maxWidth = 600 - 48, .minWidth = 600, .scrollBody = false});
    // The content is built without a parent and gets one when it is added to the body. Until then
    // window() is the content itself, a case sizeHint tests for.
    auto *content = new RefugoDialog(container, host);
    host->body()->addWidget(content);
    return content;
}

RefugoDialog::RefugoDialog(StateContainer &container, OverlayDialog *host)
    : _container(&container), _host(host)
{
    setObjectName(QStringLiteral("RefugoDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    // Header: icon, title, close.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *iconCircle = new QFrame(this);
    iconCircle->setObjectName(QStringLiteral("RefugoIconCircle"));
    iconCircle->setFixedSize(44, 44);
    iconCircle->setStyleSheet(
        QStringLiteral("#RefugoIconCircle { background: #FFF3E0; border-radius: 22px; }"));
    auto *iconLayout = new QVBoxLayout(iconCircle);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new IconLabel(QStringLiteral("warning"), Colors::warning, 24, iconCircle),
                          0, Qt::AlignCenter);
    header->addWidget(iconCircle);
    header->addWidget(ui::label(QStringLiteral("Registrar Refugo/Defeito"), 20, QFont::Bold,
                                Colors::primary, this),
                      1);
    auto *fechar = ui::iconButton(QStringLiteral("close"), Colors::textMuted,
                                  QStringLiteral("Fechar"), 40, this);
    connect(fechar, &QPushButton::clicked, this, [this] {
        // _host is a QPointer and turns null when the overlay is destroyed, hence the test. done()
        // without a value closes with no scrap, so pedir answers an empty optional.
        if (_host) {
            _host->done();
        }
    });
    header->addWidget(fechar);
    layout->addLayout(header);

    // Scrolling body.
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 4, 0);
    bodyLayout->setSpacing(12);
    bodyLayout->addWidget(
        ui::label(QStringLiteral("Tipo de Defeito"), 14, QFont::DemiBold, Colors::primary, body));
    // This holder keeps its place between the heading and the quantity field while
    // _rebuildDefeitos swaps what is inside it.
    _defeitosHost = new QWidget(body);
    _defeitosLayout = new QVBoxLayout(_defeitosHost);
    _defeitosLayout->setContentsMargins(0, 0, 0, 0);
    _defeitosLayout->setSpacing(0);
    bodyLayout->addWidget(_defeitosHost);
    bodyLayout->addSpacing(8);
    _quantidade = new FormTextField({.label = QStringLiteral("Quantidade de Refugo"),
                                     .hint = QStringLiteral("0"),
                                     .icon = QStringLiteral("numbers"),
                                     .suffix = QStringLiteral("unidades"),
                                     .radius = 12,
                                     .digitsOnly = true},
                                    body);
    bodyLayout->addWidget(_quantidade);
    _comentario = new FormTextArea(QStringLiteral("Comentário (opcional)"),
                                   QStringLiteral("Adicione observações sobre o refugo..."),
                                   QStringLiteral("comment"), 3, 200, std::nullopt, body);
    bodyLayout->addWidget(_comentario);
    // Only the body scrolls: the header above and the buttons below are added to the outer layout,
    // so they stay in view when the list is long.
    _scroll = new FitScrollArea(body, this);
    layout->addWidget(_scroll, 1);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancelar =
        ui::outlinedButton(QStringLiteral("Cancelar"), Colors::primary, QString(), this);
    cancelar->setMinimumHeight(48);
    connect(cancelar, &QPushButton::clicked, this, [this] {
        if (_host) {
            _host->done();
        }
    });
    auto *confirmar =
        ui::filledButton(QStringLiteral("Confirmar Refugo"), Colors::warning, QString(), this);
    confirmar->setMinimumHeight(48);
    confirmar->setFont(Theme::font(15, QFont::Bold));
    connect(confirmar, &QPushButton::clicked, this, [this] { _handleConfirmar(); });
    buttons->addWidget(cancelar, 1);
    buttons->addWidget(confirmar, 1);
    layout->addLayout(buttons);

    // Comes last because _rebuildDefeitos uses _defeitosLayout and _scroll, which have to exist by
    // then. The direct call after it draws the current state without waiting for a change.
    _defeitosWatch = container.get<ApontamentoProviders>().defeitosProvider().watch(
        this, [this] { _rebuildDefeitos(); });
    _rebuildDefeitos();
}

// Limits the layout's own hint by the window. In a window 800 wide and 1000 high, the width is
// min(600, 752) - 48 = 552 and the height at most 800 - 40 = 760. In one 500 wide, the width is
// min(600, 452) - 48 = 404.
QSize RefugoDialog::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    if (const QWidget *w = window(); w && w != this) {
        s.setWidth(std::min(600, w->width() - 48) - 48); // at most 600 wide with its padding
        s.setHeight(std::min(s.height(), static_cast<int>(w->height() * 0.8) - 40));
    }
    return s;
}

// Empties the holder and fills it for the provider's present state: spinner, error text,
// empty-list text or one row per defect type.
void RefugoDialog::_rebuildDefeitos()
{
    while (QLayoutItem *item = _defeitosLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater leaves the widget alive until the event loop runs again, so it is hidden
            // now to keep it from showing behind its replacement. takeAt gives up the layout item,
            // which is therefore deleted by hand.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The order of the tests matters: value() is read only after loading and error have been ruled
    // out.
    const auto &value = _container->get<ApontamentoProviders>().defeitosProvider().peek();
    if (value.isLoading()) {
        // Created without a parent; the layout makes it a child of _defeitosHost.
        _defeitosLayout->addWidget(new Spinner(32), 0, Qt::AlignHCenter);
    } else if (value.hasError()) {
        _defeitosLayout->addWidget(
            ui::label(QStringLiteral("Erro ao carregar defeitos: ") + value.errorText(), 14,
                      QFont::Normal, Colors::danger, _defeitosHost));
    } else if (value.value().isEmpty()) {
        _defeitosLayout->addWidget(ui::label(QStringLiteral("Nenhum tipo de defeito cadastrado."),
                                             14, QFont::Normal, QColor(0x9E, 0x9E, 0x9E),
                                             _defeitosHost));
    } else {
        auto *frame = new QFrame(_defeitosHost);
        frame->setObjectName(QStringLiteral("DefeitosFrame"));
        frame->setStyleSheet(QStringLiteral("#DefeitosFrame { border: 1px solid #C7D0D8; "
                                            "border-radius: 12px; background: white; }"));
        auto *list = new QVBoxLayout(frame);
        list->setContentsMargins(1, 4, 1, 4);
        list->setSpacing(0);
        for (const Defeito &d : value.value()) {
            // Matched by code and not by position, so a redraw marks the same defect again even if
            // the list comes back in another order.
            const bool selected = _selecionado && _selecionado->codDefeito == d.codDefeito;
            auto *row = new DefeitoRow(d, selected, frame);
            // The lambda holds its own copy of the defect, so a later tap does not depend on the
            // list this loop walks through.
            connect(row, &TapFrame::clicked, this, [this, d] { _selecionar(d); });
            list->addWidget(row);
        }
        _defeitosLayout->addWidget(frame);
    }
    // The new content may be taller or shorter than the old, so the dialog's layout has to ask the
    // scroll area for its size again.
    _scroll->updateGeometry();
}

// Records the choice first, then brings the rows in line with it. After a change from code 3 to
// code 7, row 3 loses its mark, row 7 gains it and the others are styled as before.
void RefugoDialog::_selecionar(const Defeito &defeito)
{
    _selecionado = defeito;
    // The rows stay (a row chosen with the keyboard keeps the focus); only their marks change.
    for (DefeitoRow *row : _defeitosHost->findChildren<DefeitoRow *>()) {
        row->setSelected(row->codDefeito() == defeito.codDefeito);
    }
    _scrollToQuantidade();
}

void RefugoDialog::_scrollToQuantidade()
{
    // Waits for the next turn of the event loop so that pending layout work can settle before
    // positions are measured. With this as the context object, the call is dropped if the dialog
    // is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!_quantidade->isVisible() || !window()) {
            return; // not laid out
        }
        QScrollBar *bar = _scroll->verticalScrollBar();
        // The position is measured in the window, so the scroll aims to leave the field's top 100
        // pixels below the window's top. With the bar at 40 and the field at 500 the target is
        // 440; if the bar ends at 300, the clamp gives 300.
        const int y = _quantidade->mapTo(window(), QPoint(0, 0)).y();
        const int target = std::clamp(bar->value() + y - 100, bar->minimum(), bar->maximum());
        // The bar owns the animation, so it goes with the dialog if that closes midway; otherwise
        // it deletes itself when it stops.
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(500);
        anim->setEasingCurve(QEasingCurve::InOutCubic);
        anim->setStartValue(bar->value());
        anim->setEndValue(target);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Checks the quantity before the defect type, so with both missing only the quantity error
// appears. Any failed check returns with the dialog still open and the entries untouched.
void RefugoDialog::_handleConfirmar()
{
    const QString text = _quantidade->text();
    std::optional<QString> invalid;
    bool ok = false;
    // ok is false for empty text and for a number too large for int, such as 99999999999. Empty
    // text is tested first because it has its own message; "0" converts well but falls to the test
    // for less than 1.
    const int quantidade = text.toInt(&ok);
    if (text.isEmpty()) {
        invalid = QStringLiteral("Digite a quantidade");
    } else if (!ok || quantidade < 1) {
        invalid = QStringLiteral("Quantidade inválida");
    }
    // Called on success too, with an empty optional, so the field hears the outcome of every
    // attempt.
    _quantidade->setError(invalid);
    if (invalid) {
        return;
    }
    if (!_selecionado) {
        Notices::failure(this, QStringLiteral("Selecione um tipo de defeito"), 4000);
        return;
    }
    // A comment of nothing but spaces becomes empty here, and registro.comentario then stays
    // absent.
    const QString comentario = _comentario->text().trimmed();
    RefugoRegistro registro;
    registro.codDefeito = _selecionado->codDefeito;
    registro.qtDefeito = quantidade;
    if (!comentario.isEmpty()) {
        registro.comentario = comentario;
    }
    if (_host) {
        // The record travels as a QVariant, which relies on the metatype declared in the header;
        // pedir takes it out again as a RefugoRegistro.
        _host->done(QVariant::fromValue(registro));
    }
}

#include "refugo_dialog.moc"
