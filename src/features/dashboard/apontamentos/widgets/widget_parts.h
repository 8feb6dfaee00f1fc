#pragma once

#include "core/widgets/flow_layout.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QWidget>

class IconLabel;

// Building blocks shared by the logging screen's display components.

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

// A vertical scroll area that is as tall as its content up to `maxHeight`, and scrolls beyond.
class BoundedScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit BoundedScrollArea(int maxHeight, QWidget *parent = nullptr);
    // Takes the content (as QScrollArea::setWidget) and follows its size from then on.
    void setContent(QWidget *content);
    [[nodiscard]] int maxHeight() const { return _maxHeight; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int contentHeight() const;
    int _maxHeight;
};

// A rounded card that paints its own background, border and (optionally) a soft shadow below it.
class CardFrame : public QFrame {
    Q_OBJECT
public:
    struct Style {
        QColor background = Qt::white;
        QColor border = QColor(0xC7, 0xD0, 0xD8, 128);
        int radius = 12;
        int borderWidth = 1;
        bool shadow = false;
    };
    explicit CardFrame(Style style, QWidget *parent = nullptr);
    void setStyle(const Style &style);
    [[nodiscard]] const Style &cardStyle() const { return _style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style _style;
};

// A section header row that can be clicked (or focused and activated with Space/Enter) to show
// or hide its content. The header row holds a widget given by the caller and an arrow.
class ExpandableTile : public QWidget {
    Q_OBJECT
public:
    explicit ExpandableTile(QWidget *headerContent, QWidget *parent = nullptr);
    // The content shown while expanded; kept (with its state) while collapsed.
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] QWidget *header() const { return _header; }
    [[nodiscard]] bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!_expanded); }
    // Space around the header row's content (default 12, 8, 8, 8).
    void setHeaderMargins(const QMargins &margins);

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QWidget *_header;
    IconLabel *_arrow;
    QWidget *_content = nullptr;
    bool _expanded = false;
};

// A small rounded badge: a text in `color`, bold, on the same colour at `alpha`.
QLabel *tintedBadge(const QString &text, const QColor &color, double pixelSize = 11,
                    double alpha = 0.1, QWidget *parent = nullptr);

// An icon centred on a circle (or rounded square) of its colour at `alpha`.
class IconBubble : public QWidget {
    Q_OBJECT
public:
    IconBubble(const QString &icon, const QColor &color, int diameter, int iconSize,
               QWidget *parent = nullptr);
    // A square with rounded corners instead of a circle, on `background`.
    void setSquare(int radius, const QColor &background);
    void setIcon(const QString &icon, const QColor &color);
    [[nodiscard]] QString iconName() const;
    [[nodiscard]] QColor iconColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconLabel *_icon;
    QColor _background;
    int _radius = -1; // -1: circle
};

class ExpandableSection;
// Draws the title of a UI-kit expandable section in bold.
void sectionTitleBold(ExpandableSection *section);

// A label like ui::label whose colour keeps its alpha (black at 87 %, white at 70 %).
QLabel *textLabel(const QString &text, double pixelSize, QFont::Weight weight, const QColor &color,
                  QWidget *parent = nullptr);

// Takes a widget out of its parent at once and deletes it when control returns to the event loop
// (safe while one of its own signals is being handled).
void discardLater(QWidget *widget);
// Discards every widget of a layout (and of the layouts inside it) and removes its items.
void clearLayout(QLayout *layout);
// A region's loading state: a centred spinner (in a strip that high, when given).
QWidget *centredSpinner(int stripHeight = 0);
// A region's failure: the text centred, in red.
QLabel *centredErrorText(const QString &text);

// A colour with its alpha set to `alpha` (0..1).
[[nodiscard]] QColor withAlpha(QColor color, double alpha);
