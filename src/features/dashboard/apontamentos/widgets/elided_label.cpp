/*
 * Draws text in a bounded number of lines and ends the last one with an ellipsis when the rest
 * does not fit. Breaking and cutting happen in lines(), which painting, isElided() and
 * heightForWidth() share, so the height asked of the layout agrees with what is drawn at the same
 * width. Nothing is cached: each call lays the text out again with the current font and line
 * limit.
 */
#include "features/dashboard/apontamentos/widgets/elided_label.h"

#include "core/widgets/theme.h"

#include <QPainter>
#include <QTextLayout>

// The limit is clamped to at least 1 here and in setMaxLines(), because lines() cuts when it
// reaches entry _maxLines - 1 and with 0 would never cut.
ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(text, parent), _maxLines(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (_maxLines > 1) {
        QSizePolicy p = sizePolicy();
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
}

void ElidedLabel::setMaxLines(int maxLines)
{
    _maxLines = std::max(1, maxLines);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(_maxLines > 1);
    setSizePolicy(p);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    _color = color;
    update();
}

QStringList ElidedLabel::lines(int width, bool *elided) const
{
    if (elided) {
        *elided = false;
    }
    const QString full = text();
    const QFontMetrics fm(font());
    // heightForWidth() subtracts the margins first, so a narrow label can arrive here with zero or
    // less.
    width = std::max(1, width);
    if (_maxLines == 1) {
        const QString shown = fm.elidedText(full, Qt::ElideRight, width);
        if (elided) {
            *elided = shown != full;
        }
        return {shown};
    }
    QStringList out;
    QTextLayout layout(full, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just what Qt fitted on it, so
        // elidedText() can tell whether something is left over. With a limit of 3 this happens
        // once two lines are stored.
        if (out.size() == _maxLines - 1) {
            const QString rest = full.mid(line.textStart());
            const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
            if (elided) {
                *elided = shown != rest;
            }
            out << shown;
            break;
        }
        out << full.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (out.isEmpty()) {
        out << QString();
    }
    return out;
}

bool ElidedLabel::isElided() const
{
    bool elided = false;
    (void)lines(contentsRect().width(), &elided);
    return elided;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int w = fm.horizontalAdvance(text()) + 2;
    if (_maxLines == 1) {
        return {w + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
    }
    // Long text asks for 320 pixels, or the minimum width if larger, and wraps from there: an
    // advance of 500 gives w = 502 and a hint of 320.
    const int hintWidth = std::min(w, std::max(minimumWidth(), 320));
    return {hintWidth + m.left() + m.right(), heightForWidth(hintWidth + m.left() + m.right())};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // A text shorter than the sample asks only for its own width.
    const int w =
        std::min(fm.horizontalAdvance(text()), fm.horizontalAdvance(QStringLiteral("Mmm…")));
    return {w + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    const int n = static_cast<int>(lines(width - m.left() - m.right()).size());
    // Leading separates lines, so the last one has none: 3 lines of height 16 and leading 2 need 3
    // * 18 - 2 = 52.
    return n * fm.lineSpacing() - fm.leading() + m.top() + m.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(_color);
    const QRect r = contentsRect();
    const QFontMetrics fm(font());
    const QStringList shown = lines(r.width());
    const int total = static_cast<int>(shown.size()) * fm.lineSpacing() - fm.leading();
    int y = r.top();
    if (alignment() & Qt::AlignVCenter) {
        // The clamp keeps the first line at the top when the label is too short for all of them.
        y += std::max(0, (r.height() - total) / 2);
    } else if (alignment() & Qt::AlignBottom) {
        y += std::max(0, r.height() - total);
    }
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString &line : shown) {
        p.drawText(QRect(r.left(), y, r.width(), fm.height()), h | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}
