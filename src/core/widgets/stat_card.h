#pragma once

#include <QFrame>
#include <QVariantAnimation>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QGraphicsOpacityEffect;

// The card of the statistics: white, rounded corners of 16, a soft shadow painted around it,
// inner margin 16; a header row with a small green dot and a bold title, and room for buttons
// at its right end; the body below.
class StatCard : public QWidget {
    Q_OBJECT
public:
    explicit StatCard(const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    [[nodiscard]] QHBoxLayout *headerActions() const { return _actions; }
    [[nodiscard]] QVBoxLayout *body() const { return _body; }
    void setTitleSize(double px);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *_title;
    QHBoxLayout *_actions;
    QVBoxLayout *_body;
};

// Shows or hides one child with the cards' entrance: it slides down into place from 75 pixels
// above with a bounce while fading in, over 500 ms, and plays the same backwards when hidden
// (then takes no room). The child keeps its widgets and state while hidden.
class CardEntrance : public QWidget {
    Q_OBJECT
public:
    explicit CardEntrance(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    // Shows (entering) or hides (leaving) the child; animated unless `animate` is false.
    void setShown(bool shown, bool animate = true);
    [[nodiscard]] bool isShown() const { return _shown; }
    [[nodiscard]] bool isAnimating() const;
    // 0 hidden … 1 in place.
    [[nodiscard]] double progress() const { return _progress; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int w) const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    void apply();

    QWidget *_child;
    bool _shown = true;
    double _progress = 1;
    QVariantAnimation _anim;
    QGraphicsOpacityEffect *_opacity = nullptr;
};
