/*
 * Paints table cells from a cache of laid-out texts and supplies the line editor for editing them.
 * paint() takes the text from the model and asks layout() for its prepared form, which is built on
 * the first request for a text and width and reused afterwards. shownText() goes through the same
 * cache, so it reports exactly what is drawn.
 */
#include "features/dashboard/ops/excel_cell_delegate.h"

#include "core/widgets/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace {
// Enough for every distinct text of many screens of rows; a bound on memory, not a tuning knob.
constexpr qsizetype kMaxLayouts = 8192;

QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return out;
}
} // namespace

ExcelCellDelegate::ExcelCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// The reference points into the cache and holds only until the next call, which may insert or
// clear entries; use it at once or copy from it.
const QStaticText &ExcelCellDelegate::layout(const QString &text, int width,
                                             const QFont &font) const
{
    // The key does not hold the font, so entries made for another font have to go.
    if (font != _font || _layouts.size() >= kMaxLayouts) {
        _layouts.clear();
        _font = font;
    }
    Key key{text, width};
    auto it = _layouts.constFind(key);
    if (it != _layouts.constEnd()) {
        return *it;
    }
    QStaticText laidOut(oneLine(text));
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    if (laidOut.size().width() > width) {
        // Elides the text already put on one line, not the raw `text`, so line breaks do not come
        // back.
        laidOut.setText(QFontMetrics(font).elidedText(laidOut.text(), Qt::ElideRight, width));
        laidOut.prepare(QTransform(), font);
    }
    return *_layouts.insert(std::move(key), std::move(laidOut));
}

QString ExcelCellDelegate::shownText(const QString &text, int width, const QFont &font) const
{
    return layout(text, width, font).text();
}

void ExcelCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    const bool enabled = option.state & QStyle::State_Enabled;
    const QPalette::ColorGroup group = !enabled                                ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        // The style's margin around an item's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // A margin of 3 leaves 94 pixels for text in a cell 100 wide; a column narrower than its
        // margins draws no text.
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        if (area.width() > 0) {
            const QStaticText &t = layout(text, area.width(), option.font);
            painter->save();
            painter->setFont(option.font);
            painter->setPen(
                option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter->setClipRect(option.rect, Qt::IntersectClip);
            // Centres the line vertically: a text 14 high in a cell of 20 starts 3 pixels down.
            const qreal y = area.top() + (area.height() - t.size().height()) / 2.0;
            painter->drawStaticText(QPointF(area.left(), y), t);
            painter->restore();
        }
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base fields, such as state and palette, as the two option types differ
        // beyond them.
        focus.QStyleOption::operator=(option);
        focus.rect = option.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
    }
}

QWidget *ExcelCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    e->setFont(Theme::font(10));
    e->setTextMargins(2, 0, 2, 0);
    e->setStyleSheet(
        QStringLiteral("QLineEdit { background: #FFFDE7; border: none; padding: 0; }"));
    return e;
}

void ExcelCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The cast relies on createEditor() returning a QLineEdit for every index.
    auto *e = static_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // setText() moves the cursor and clears the undo history, so an unchanged text is left alone.
    if (e->text() != text) {
        e->setText(text);
        e->setCursorPosition(static_cast<int>(text.size()));
    }
}
