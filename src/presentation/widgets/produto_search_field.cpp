/*
 * Joins a text input to a product search model and shows the model's rows in a floating list on
 * the window. Typing goes to the model, whose optionsChanged signal opens or hides the list; a
 * click or Enter ends in chooseRow(), which fills the field and emits the product. The keyboard
 * stays in the field throughout, so one event filter handles the keys there, moves the list along
 * with the window and closes it on a press elsewhere. The list is created at its first showing and
 * belongs to the window, so the destructor has to remove it.
 */
#include "presentation/widgets/produto_search_field.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_search_model.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace produtomodelo;

namespace {

// Shared by the delegate's size hint and the popup height calculation; both must agree or the list
// would show cut rows or empty space.
constexpr int kRowHeight = 52;

// Two lines per product: "codigo - descricao" and the stock line.
class TwoLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The painter is shared by all rows of the view, so font and pen changes are undone by the
        // restore at the end.
        p->save();
        const QRect r = option.rect;
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            // Selection wins over hover when a row has both states.
            p->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(0xE3, 0xF2, 0xFD)
                                                                   : QColor(0xF5, 0xF7, 0xFA));
        }
        // Leaves 52 - 12 = 40 pixels of height for the two lines: the first is laid from the top
        // of this area and the second from its bottom.
        const QRect text = r.adjusted(16, 6, -16, -6);
        const QFont first = Theme::font(14, QFont::Medium);
        const QFont second = Theme::font(12);
        const QFontMetrics fm1(first);
        p->setFont(first);
        p->setPen(Colors::primary);
        p->drawText(
            QRect(text.left(), text.top(), text.width(), fm1.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            fm1.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        const QFontMetrics fm2(second);
        p->setFont(second);
        p->setPen(Colors::textMuted);
        p->drawText(QRect(text.left(), text.bottom() - fm2.height(), text.width(), fm2.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    fm2.elidedText(index.data(ProdutoSearchModel::SecondLineRole).toString(),
                                   Qt::ElideRight, text.width()));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The width is nominal; painting uses the rectangle the view gives and elides what does
        // not fit.
        return {200, kRowHeight};
    }
};

} // namespace

ProdutoSearchField::ProdutoSearchField(ProdutoSearchModel *model, Options options, QWidget *parent)
    : QWidget(parent), _model(model), _options(std::move(options))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    _input = new pform::TextInput(_options.label, _options.hint, this);
    col->addWidget(_input);
    QLineEdit *e = _input->edit();
    ui::fieldIcon(e, QStringLiteral("search"), Colors::textMuted);
    _clear = ui::fieldButton(e, QStringLiteral("clear"), Colors::textMuted, QStringLiteral("Limpar"));
    connect(_clear, &QAction::triggered, this, [this] {
        if (_locked) {
            return;
        }
        // Clearing in code does not emit textEdited, so the model has to be told separately. Its
        // empty text also makes the answer of a search still running count as outdated.
        edit()->clear();
        _model->setText(QString());
        hidePopup();
        setHasChoice(false);
        Q_EMIT cleared();
    });
    // textEdited fires for the user's typing only, so text set by code, as chooseRow() does,
    // starts no search.
    connect(e, &QLineEdit::textEdited, this,
            [this](const QString &text) { _model->setText(text); });
    connect(_model, &ProdutoSearchModel::optionsChanged, this, [this] {
        // An answer can arrive after the user has moved on or the field was locked; the list opens
        // only while the field still has the focus.
        if (_model->rowCount() > 0 && edit()->hasFocus() && !_locked) {
            _showPopup();
        } else {
            hidePopup();
        }
    });
    e->installEventFilter(this);
}

// The application filter is removed by hand before the members go, and the QPointer is already
// null if the window was destroyed first and took the list with it, which makes the delete
// harmless.
ProdutoSearchField::~ProdutoSearchField()
{
    qApp->removeEventFilter(this);
    delete _popup.data(); // it lives on the window, not under this field
}

bool ProdutoSearchField::isPopupVisible() const
{
    return _popup && _popup->isVisible();
}

void ProdutoSearchField::setHasChoice(bool chosen)
{
    // A locked field keeps the button hidden even when a product is chosen.
    _clear->setVisible(chosen && !_locked);
}

void ProdutoSearchField::setLocked(bool locked)
{
    // Set before the widgets change, because the event filter and the model's signal read it.
    // Unlocking does not bring the clear button back; the next setHasChoice() call decides that.
    _locked = locked;
    edit()->setEnabled(!locked);
    _input->setEnabled(!locked);
    if (locked) {
        _clear->setVisible(false);
        hidePopup();
    }
}

void ProdutoSearchField::_showPopup()
{
    if (!_popup) {
        // A child of the window rather than of this field, so that the list can extend over the
        // widgets below without being clipped.
        QWidget *window = this->window();
        _popup = new QFrame(window);
        _popup->setObjectName(QStringLiteral("ProdutoSearchPopup"));
        _popup->setAttribute(Qt::WA_StyledBackground);
        _popup->setStyleSheet(QStringLiteral("#ProdutoSearchPopup { background: white; border: 1px "
                                             "solid #C7D0D8; border-radius: 8px; }"));
        auto *shadow = new QGraphicsDropShadowEffect(_popup);
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 50));
        _popup->setGraphicsEffect(shadow);
        auto *lay = new QVBoxLayout(_popup);
        lay->setContentsMargins(1, 4, 1, 4);
        _list = new QListView(_popup);
        _list->setObjectName(QStringLiteral("ProdutoSearchOptions"));
        _list->setAccessibleName(QStringLiteral("Produtos encontrados"));
        _list->setModel(_model);
        _list->setItemDelegate(new TwoLineDelegate(_list));
        _list->setFocusPolicy(Qt::NoFocus); // typing stays in the field
        _list->setFrameShape(QFrame::NoFrame);
        _list->setMouseTracking(true);
        _list->setUniformItemSizes(true);
        _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        lay->addWidget(_list);
        connect(_list, &QListView::clicked, this,
                [this](const QModelIndex &i) { chooseRow(i.row()); });
        // The window filter reports resizes and moves; the application filter sees mouse presses
        // on other widgets, which this field would not receive.
        window->installEventFilter(this);
        qApp->installEventFilter(this);
    }
    // After a model reset the view has no current row. Preselecting the first lets Enter choose it
    // without an arrow key.
    if (_model->rowCount() > 0 && !_list->currentIndex().isValid()) {
        _list->setCurrentIndex(_model->index(0));
    }
    // Placed before it is shown, so it appears at its final position and size.
    _placePopup();
    _popup->show();
    _popup->raise();
}

void ProdutoSearchField::_placePopup()
{
    if (!_popup) {
        return;
    }
    QWidget *window = this->window();
    // Under the outlined box (the edit sits inside it, 6 pixels above its lower border).
    const QPoint below(_input->mapTo(window, QPoint(0, 0)).x(),
                       edit()->mapTo(window, QPoint(0, edit()->height())).y() + 10);
    int width = _input->width();
    if (_options.maxPopupWidth > 0) {
        width = std::min(width, _options.maxPopupWidth);
    }
    const int rows = _model->rowCount();
    // Grows with the rows up to the limit: 3 rows give 3 * 52 + 10 = 166 pixels, while 5 rows
    // would give 270 and are cut to the default 250, after which the list scrolls.
    int height = std::min(_options.maxPopupHeight, rows * kRowHeight + 10);
    int y = below.y();
    // Keeps 8 pixels free at the window's edge. With a window 600 high, y = 500 and height 250,
    // the list would end at 750; if the field leaves 440 pixels above and only 100 below, it moves
    // up to y = 440 - 250 = 190.
    if (y + height > window->height() - 8) {
        // Not enough room below: shorter, or above the field when that gives more room.
        const int above = _input->mapTo(window, QPoint(0, 0)).y() - 4;
        if (above > window->height() - y) {
            height = std::min(height, above - 8);
            y = above - height;
        } else {
            // Staying below, it shrinks to the remaining room but keeps at least one full row, 62
            // pixels.
            height = std::max(kRowHeight + 10, window->height() - 8 - y);
        }
    }
    _popup->setGeometry(below.x(), y, width, height);
}

void ProdutoSearchField::hidePopup()
{
    if (_popup) {
        _popup->hide();
    }
}

void ProdutoSearchField::chooseRow(int row)
{
    // option() returns a copy, so the product stays valid for the slots of chosen() even if one of
    // them makes the model replace its rows. A row out of range gives nothing and is ignored.
    const auto p = _model->option(row);
    if (!p || _locked) {
        return;
    }
    edit()->setText(ProdutoSearchModel::titulo(*p)); // not an edit: no new search
    hidePopup();
    setHasChoice(true);
    Q_EMIT chosen(*p);
}

void ProdutoSearchField::_moveCurrent(int delta)
{
    const int rows = _model->rowCount();
    if (!_list || rows == 0) {
        return;
    }
    // Without a current row the count starts at -1, so Down lands on row 0. The clamp stops at
    // both ends instead of wrapping; it needs at least one row, which the check above ensures.
    const int current = _list->currentIndex().isValid() ? _list->currentIndex().row() : -1;
    const int next = std::clamp(current + delta, 0, rows - 1);
    _list->setCurrentIndex(_model->index(next));
    _list->scrollTo(_model->index(next));
}

bool ProdutoSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit()) {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            switch (k->key()) {
            case Qt::Key_Down:
                // With the list closed, Down reopens it on the existing options without a new
                // search.
                if (!isPopupVisible() && _model->rowCount() > 0) {
                    _showPopup();
                } else {
                    _moveCurrent(1);
                }
                return true;
            case Qt::Key_Up:
                if (isPopupVisible()) {
                    _moveCurrent(-1);
                    return true;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter is consumed only when it chooses something; otherwise it goes on to the
                // field and its usual handling.
                if (isPopupVisible() && _list->currentIndex().isValid()) {
                    chooseRow(_list->currentIndex().row());
                    return true;
                }
                break;
            case Qt::Key_Escape:
                // Escape is kept only while there is a list to close, so the next press can reach
                // an enclosing dialog.
                if (isPopupVisible()) {
                    hidePopup();
                    return true;
                }
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The list takes no focus, so a click on one of its rows does not end up here and
            // close it before the click is handled.
            hidePopup();
        } else if (event->type() == QEvent::FocusIn && !_locked && _model->rowCount() > 0) {
            _showPopup(); // back in the field: its options show again
        }
        return false;
    }
    if (_popup && watched == window() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        _placePopup();
        return false;
    }
    if (isPopupVisible() && event->type() == QEvent::MouseButtonPress) {
        // A press outside the list and the field closes the list.
        auto *w = qobject_cast<QWidget *>(watched);
        // Presses in other windows are ignored, and a watched object that is not a widget fails
        // the cast.
        if (w && w->window() == window()) {
            // The press may belong to any widget in the window, so global coordinates are compared
            // with both areas. The event is not consumed: the pressed widget still reacts.
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            const bool inPopup = _popup->rect().contains(_popup->mapFromGlobal(global));
            const bool inField = _input->rect().contains(_input->mapFromGlobal(global));
            if (!inPopup && !inField) {
                hidePopup();
            }
        }
    }
    return false;
}
