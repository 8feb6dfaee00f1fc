/*
 * Paints BOM lines as cards in a list view, without a widget for each row. BomListModel holds the
 * lines and answers the delegate's roles, asking two callbacks for the unit and busy texts; their
 * owner has to call unitsChanged or busyChanged when those texts change. layoutFor is the shared
 * source of geometry: sizeHint takes the row height from it, paint the rectangles and broken
 * texts, and the view the menu button's hit area. The view edits nothing itself; keys and mouse
 * become signals that carry a row number.
 */
#include "presentation/screens/produto/tabs/bom_list_view.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

using namespace produtomodelo;

namespace {

constexpr int kGap = 6;      // above and below each card
constexpr int kPad = 16;     // inside the card
constexpr int kMenu = 36;    // the menu button
constexpr int kChipBox = 32; // a chip's value box
const QColor kMuted(0x62, 0x75, 0x7E);

QFont tituloFont()
{
    return Theme::font(15, QFont::Bold);
}
QFont obsFont()
{
    return Theme::font(13);
}
QFont chipLabelFont()
{
    return Theme::font(12);
}
QFont chipValueFont()
{
    return Theme::font(14, QFont::DemiBold);
}

// The text broken into at most `maxLines` lines of `width`; the last one ends in an ellipsis
// when text is left over.
QStringList linhas(QString text, const QFont &font, int width, int maxLines)
{
    // QTextLayout does not break at a newline character, only at the Unicode line separator.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QStringList out;
    // No lines come back for empty text or a column without width, so an empty note adds no height
    // to the card.
    if (text.isEmpty() || width <= 0) {
        return out;
    }
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // The last allowed line takes all the text that remains, with its breaks turned into
        // spaces, and elides it. With maxLines 2 and text that needs three lines, the first is
        // returned as broken and the second holds the rest, cut to the width.
        if (out.size() == maxLines - 1) {
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            out << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        // The separator that ended the line is part of its textLength and must not be drawn.
        piece.remove(QChar::LineSeparator);
        out << piece;
    }
    layout.endLayout();
    return out;
}

// The rectangles are in the coordinates of the row passed to layoutFor; height is that of the
// whole row, both outer gaps included.
struct CardLayout {
    QRect card;
    QRect menu;
    QStringList titulo;
    QStringList observacao;
    int height = 0;
};

// Measures one row. The returned height depends on the row's width and texts but not on its
// height, which is why sizeHint can pass a rectangle of height zero.
CardLayout layoutFor(const QRect &row, const QModelIndex &index)
{
    CardLayout l;
    l.card = row.adjusted(0, kGap, 0, -kGap);
    // The menu button's width is kept free beside title and note: a card 400 wide leaves 400 - 32
    // - 36 = 332 for text.
    const int textWidth = l.card.width() - 2 * kPad - kMenu;
    l.titulo = linhas(index.data(Qt::DisplayRole).toString(), tituloFont(), textWidth, 2);
    l.observacao =
        linhas(index.data(BomListModel::ObservacaoRole).toString(), obsFont(), textWidth, 3);
    // In a card 400 wide at left 0, right() is 399, so the button starts at 399 - 16 - 36 + 8 =
    // 355, past the text column, which ends at 348.
    l.menu = QRect(l.card.right() - kPad - kMenu + 8, l.card.top() + 8, kMenu, kMenu);
    const int lh1 = QFontMetrics(tituloFont()).lineSpacing();
    const int lh2 = QFontMetrics(obsFont()).lineSpacing();
    const int labelH = QFontMetrics(chipLabelFont()).height();
    // An empty title still reserves one line.
    int h = kPad + std::max<int>(1, static_cast<int>(l.titulo.size())) * lh1;
    if (!l.observacao.isEmpty()) {
        h += 4 + static_cast<int>(l.observacao.size()) * lh2;
    }
    // The space above the rule, the rule, the space below it, the chip label, its gap, the box and
    // the bottom padding. paint advances y by the same amounts, so both must change together. With
    // a 20-pixel title line, no note and a 15-pixel label, h is 16 + 20 + 25 + 15 + 4 + 32 + 16 =
    // 128 and the row is 140.
    h += 12 + 1 + 12 + labelH + 4 + kChipBox + kPad;
    l.height = h + 2 * kGap;
    return l;
}

class BomCardDelegate : public QStyledItemDelegate {
public:
    explicit BomCardDelegate(QListView *view) : QStyledItemDelegate(view), _view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The texts wrap at the viewport's width, so the heights are valid only for that width;
        // resizeEvent lays the rows out again.
        const int width = _view->viewport()->width();
        return {width, layoutFor(QRect(0, 0, width, 0), index).height};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Opacity, pen and font are changed below; without the save and restore they would carry
        // over to the next row painted.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (!index.data(BomListModel::BusyRole).toString().isEmpty()) {
            p->setOpacity(0.6);
        }
        const CardLayout l = layoutFor(option.rect, index);
        // The half-pixel inset puts a 1-pixel border on whole pixels instead of spreading it over
        // two.
        const QRectF card = QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        p->fillPath(path, Qt::white);
        const bool current =
            (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected);
        QColor border(0xC7, 0xD0, 0xD8);
        if (!current) {
            border.setAlphaF(0.7);
        }
        // Three looks: faded grey for an ordinary row, solid grey for the current row while the
        // list lacks focus, and a thicker primary colour when it has focus.
        p->setPen(QPen(current && _view->hasFocus() ? Colors::primary : border,
                       current && _view->hasFocus() ? 1.5 : 1.0));
        p->drawPath(path);

        const int x = l.card.left() + kPad;
        int y = l.card.top() + kPad;
        // Must equal the width used in layoutFor, where the lines were broken.
        const int textWidth = l.card.width() - 2 * kPad - kMenu;
        const QFontMetrics fm1(tituloFont());
        p->setFont(tituloFont());
        p->setPen(Colors::primary);
        for (const QString &line : l.titulo) {
            p->drawText(QRect(x, y, textWidth, fm1.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                        line);
            y += fm1.lineSpacing();
        }
        if (!l.observacao.isEmpty()) {
            y += 4;
            const QFontMetrics fm2(obsFont());
            p->setFont(obsFont());
            p->setPen(kMuted);
            for (const QString &line : l.observacao) {
                p->drawText(QRect(x, y, textWidth, fm2.lineSpacing()),
                            Qt::AlignLeft | Qt::AlignVCenter, line);
                y += fm2.lineSpacing();
            }
        }
        const QString busy = index.data(BomListModel::BusyRole).toString();
        if (busy.isEmpty()) {
            p->drawPixmap(l.menu.center().x() - 12, l.menu.center().y() - 12,
                          Icons::pixmap(QStringLiteral("more_vert"), kMuted, 24,
                                        p->device()->devicePixelRatioF()));
        } else {
            // Work runs on the line: no menu; its text at the top right instead.
            p->setFont(obsFont());
            p->setPen(kMuted);
            const QFontMetrics fb(obsFont());
            const int w = fb.horizontalAdvance(busy) + 8;
            p->drawText(QRect(l.menu.right() - w, l.menu.top(), w, l.menu.height()),
                        Qt::AlignRight | Qt::AlignVCenter, busy);
        }

        // Here 12 leads to the rule; the 13 after it is the rule's 1 pixel plus 12 below.
        y += 12;
        p->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
        p->drawLine(x, y, l.card.right() - kPad, y);
        y += 13;

        const int chipGap = 12;
        // Three equal chips with two gaps: a card 400 wide gives (400 - 32 - 24) / 3 = 114, so
        // they start at 16, 142 and 268 from the card's left edge.
        const int chipW = (l.card.width() - 2 * kPad - 2 * chipGap) / 3;
        const QStringList labels{QStringLiteral("Qtde:"), QStringLiteral("Unidade:"),
                                 QStringLiteral("Perda:")};
        const QStringList values{index.data(BomListModel::QtdeRole).toString(),
                                 index.data(BomListModel::UnidadeRole).toString(),
                                 index.data(BomListModel::PerdaRole).toString()};
        const QFontMetrics fl(chipLabelFont());
        const QFontMetrics fv(chipValueFont());
        for (int i = 0; i < 3; ++i) {
            const int cx = x + i * (chipW + chipGap);
            p->setFont(chipLabelFont());
            p->setPen(kMuted);
            p->drawText(QRect(cx, y, chipW, fl.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        labels.at(i));
            const QRectF box(cx, y + fl.height() + 4, chipW, kChipBox);
            QPainterPath chip;
            chip.addRoundedRect(box, 6, 6);
            QColor tint = Colors::primary;
            tint.setAlphaF(0.06);
            p->fillPath(chip, tint);
            p->setFont(chipValueFont());
            p->setPen(Colors::primary);
            // The text box is inset by 10 on each side, which matches the 20 taken off the eliding
            // width.
            p->drawText(box.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        fv.elidedText(values.at(i), Qt::ElideRight, chipW - 20));
        }
        p->restore();
    }

private:
    QListView *_view;
};

} // namespace

// --- BomListModel ------------------------------------------------------------------------------

BomListModel::BomListModel(SiglaFor siglaFor, BusyFor busyFor, QObject *parent)
    : QAbstractListModel(parent), _siglaFor(std::move(siglaFor)), _busyFor(std::move(busyFor))
{
}

void BomListModel::busyChanged(const QString &produtoComp)
{
    // Does not stop at the first match: busy is tracked by component code, so each row with this
    // code is refreshed.
    for (int i = 0; i < _lines.size(); ++i) {
        if (_lines.at(i).produtoComp == produtoComp) {
            Q_EMIT dataChanged(index(i), index(i), {BusyRole});
        }
    }
}

void BomListModel::setLines(const QList<ProdProdutoBom> &lines)
{
    // A reset clears the view's selection and current row, so a reload that brings the same lines
    // leaves them alone.
    if (lines == _lines) {
        return;
    }
    beginResetModel();
    _lines = lines;
    endResetModel();
}

void BomListModel::unitsChanged()
{
    // With no lines the last row would be -1, which has no valid index.
    if (!_lines.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(_lines.size()) - 1), {UnidadeRole});
    }
}

int BomListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_lines.size());
}

QString BomListModel::titulo(const ProdProdutoBom &line)
{
    return line.produtoComp + QStringLiteral(" - ") +
           line.produtoCompDescricao.value_or(QStringLiteral("N/A"));
}

QVariant BomListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _lines.size()) {
        return {};
    }
    const ProdProdutoBom &l = _lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return titulo(l);
    case Qt::AccessibleTextRole:
        // The card is painted, so a screen reader gets its contents from this text, for example
        // "A1 - Bolt, Qtde: 2, Unidade: kg, Perda: 5%".
        return QString(titulo(l) + QStringLiteral(", Qtde: ") + l.quantidade +
                       QStringLiteral(", Unidade: ") + _siglaFor(l.idUnidadeMed) +
                       QStringLiteral(", Perda: ") + l.perdaPercentual + QLatin1Char('%'));
    case ObservacaoRole:
        return l.observacao.value_or(QString());
    case QtdeRole:
        return l.quantidade;
    case UnidadeRole:
        // Asked on each read instead of being stored with the line, so a unit list that arrives
        // later needs only unitsChanged, not new lines.
        return _siglaFor(l.idUnidadeMed);
    case PerdaRole:
        return QString(l.perdaPercentual + QLatin1Char('%'));
    case BusyRole:
        // Without a busy callback no row counts as busy.
        return _busyFor ? _busyFor(l) : QString();
    default:
        return {};
    }
}

// --- BomListView -------------------------------------------------------------------------------

BomListView::BomListView(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("BomListView"));
    setAccessibleName(QStringLiteral("Componentes da estrutura"));
    // The view does not take ownership of a delegate that is set; the parent passed here ties its
    // lifetime to the view.
    setItemDelegate(new BomCardDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral(
        "QListView { background: transparent; } QListView::item { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
}

QRect BomListView::menuButtonRect(int row) const
{
    // No model or a row out of range gives an empty rectangle, which contains no point, so hit
    // tests against it fail.
    const QModelIndex i = model() ? model()->index(row, 0) : QModelIndex();
    if (!i.isValid()) {
        return {};
    }
    // visualRect is in viewport coordinates and follows scrolling, so the result can be compared
    // with mouse positions directly.
    return layoutFor(visualRect(i), i).menu;
}

void BomListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Without a current row there is nothing to act on, and the key goes to QListView.
    if (current.isValid()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT editRequested(current.row());
            return;
        case Qt::Key_Delete:
            Q_EMIT deleteRequested(current.row());
            return;
        case Qt::Key_Menu:
            Q_EMIT menuRequested(current.row(), viewport()->mapToGlobal(
                                                    menuButtonRect(current.row()).bottomRight()));
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void BomListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex i = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (i.isValid()) {
        // The row becomes current before the signal, so the highlighted card is the one the menu
        // belongs to.
        setCurrentIndex(i);
        Q_EMIT menuRequested(i.row(), event->globalPos());
    }
}

void BomListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    doItemsLayout(); // card heights follow the width
}

void BomListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // A press on the menu button is kept from QListView and only makes the row current; the menu
    // itself opens on release.
    if (i.isValid() && menuButtonRect(i.row()).contains(event->position().toPoint())) {
        setCurrentIndex(i);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void BomListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i.isValid() &&
        menuButtonRect(i.row()).contains(event->position().toPoint())) {
        // Same anchor as for the Menu key: the button's bottom right corner, in screen
        // coordinates.
        Q_EMIT menuRequested(i.row(),
                             viewport()->mapToGlobal(menuButtonRect(i.row()).bottomRight()));
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}
