#pragma once

#include <QColor>
#include <QLabel>
#include <QStringList>

// A label that shows at most `maxLines` lines and cuts the rest with an ellipsis. `text()` keeps
// the whole text. With one line it never wraps; with more it wraps at word boundaries and asks its
// layout for the height of the lines it needs.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, int maxLines = 1, QWidget *parent = nullptr);

    void setMaxLines(int maxLines);
    [[nodiscard]] int maxLines() const { return _maxLines; }
    void setColor(const QColor &color);
    [[nodiscard]] const QColor &color() const { return _color; }
    // Whether the text is cut at the label's current width.
    [[nodiscard]] bool isElided() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return _maxLines > 1; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The lines drawn at `width`; `elided` tells whether text was left out.
    [[nodiscard]] QStringList lines(int width, bool *elided = nullptr) const;

    int _maxLines;
    QColor _color{0x2C, 0x3E, 0x50};
};
