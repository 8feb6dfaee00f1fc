#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// The cells of the spreadsheet table: one line of text, left-aligned, elided at the right, and a
// borderless one-line editor for the editable column.
//
// A sheet of tens of thousands of rows repeats the same few thousand texts, and the style's own
// item painting lays every cell's text out again (shaping and eliding it) on every paint, which
// made scrolling stall. Here each shown text is laid out once per column width and kept.
class ExcelCellDelegate : public QStyledItemDelegate {
public:
    explicit ExcelCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

    // The text drawn for `text` in `width` pixels of `font`: on one line (line breaks become
    // spaces), elided at the right when it does not fit.
    [[nodiscard]] QString shownText(const QString &text, int width, const QFont &font) const;

private:
    const QStaticText &layout(const QString &text, int width, const QFont &font) const;

    struct Key {
        QString text;
        int width;
        friend bool operator==(const Key &a, const Key &b)
        {
            return a.width == b.width && a.text == b.text;
        }
        friend size_t qHash(const Key &k, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, k.text, k.width);
        }
    };
    // Laid-out texts by text and width, for the font below; dropped whole when it grows past a
    // few screens of distinct texts or the font changes.
    mutable QHash<Key, QStaticText> _layouts;
    mutable QFont _font;
};
