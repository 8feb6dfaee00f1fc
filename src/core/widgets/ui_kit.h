#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;

class QVBoxLayout;
class QHBoxLayout;
class QStackedLayout;
class IconLabel;

// A circular progress indicator (an arc that turns while shown).
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 36, QColor color = QColor(0x2C, 0x3E, 0x50), QWidget *parent = nullptr);
    void setColor(const QColor &c);
    [[nodiscard]] QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int _size;
    QColor _color;
    QVariantAnimation _anim;
};

// A label for texts that come from elsewhere (a server's failure, a file name): plain text that
// wraps inside the width it is given, at blanks where it can and anywhere inside a word too long
// for a line, so that it never asks its card for more width than the card has.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString &text = {}, QWidget *parent = nullptr);
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _givenWidth = -1;
};

// A thin horizontal bar showing a fraction in a colour over a light track.
class ColorProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ColorProgressBar(int height = 6, QWidget *parent = nullptr);
    void setValue(double fraction, const QColor &color);
    [[nodiscard]] double value() const { return _value; }
    [[nodiscard]] const QColor &color() const { return _color; }
    void setTrackColor(const QColor &c) { _track = c; update(); }
    [[nodiscard]] QSize sizeHint() const override { return {120, _height}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _height;
    double _value = 0;
    QColor _color{0x21, 0x96, 0xF3};
    QColor _track{0xE0, 0xE0, 0xE0};
};

// The information card: a titled white card with rounded corners (12) and a light border; its top
// line is an optional header row or else the title (#2C3E50, 18, semi-bold); the body follows
// with 16 pixels of space around it.
class InfoCard : public QFrame {
    Q_OBJECT
public:
    explicit InfoCard(const QString &title = {}, QWidget *parent = nullptr);
    [[nodiscard]] QVBoxLayout *body() const { return _body; }
    void setTitle(const QString &title);
    // Replaces the title line by a header row (owned by the card); null restores the title.
    void setHeader(QWidget *header);
    [[nodiscard]] QLabel *titleLabel() const { return _title; }

private:
    QVBoxLayout *_outer;
    QVBoxLayout *_body;
    QLabel *_title;
    QPointer<QWidget> _header;
};

// A section with a clickable header row that shows or hides its content.
class ExpandableSection : public QFrame {
    Q_OBJECT
public:
    explicit ExpandableSection(const QString &title, const QString &icon = {}, QWidget *parent = nullptr);
    void setContent(QWidget *content);
    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    void setTitle(const QString &title);
    [[nodiscard]] QWidget *header() const { return _header; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QPushButton *_header;
    IconLabel *_arrow;
    QLabel *_title;
    QVBoxLayout *_layout;
    QPointer<QWidget> _content;
    bool _expanded = false;
};

// Shows one child at a time, chosen by a key; a new key replaces the child with a cross-fade,
// the same key keeps the child (and its local state).
class AnimatedSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedSwitcher(int durationMs = 300, QWidget *parent = nullptr);
    // Shows the child for `key`, building it with `build` only when the key changes.
    QWidget *display(const QString &key, const std::function<QWidget *()> &build);
    [[nodiscard]] const QString &currentKey() const { return _key; }
    [[nodiscard]] QWidget *current() const { return _current; }
    void setDuration(int ms) { _duration = ms; }

Q_SIGNALS:
    void switched(const QString &key);

private:
    int _duration;
    QString _key;
    QPointer<QWidget> _current;
    QStackedLayout *_stack;
};

// Plays a snapshot of `from` fading out over its parent: a cross-fade for page and step changes.
void crossFadeOut(QWidget *from, int durationMs);

namespace ui {

// Paints a widget's background in `color` (pages, screens).
void setBackground(QWidget *widget, const QColor &color);

// A label with the text font at `px` and `weight`, in `color`. Its text is plain text (a server's
// "<h1>" shows as typed); a label that wants markup sets Qt::RichText and escapes what it shows.
QLabel *label(const QString &text, double px, QFont::Weight weight = QFont::Normal,
              const QColor &color = QColor(0x2C, 0x3E, 0x50), QWidget *parent = nullptr);
// A WrappingLabel with the text font at `px` and `weight`, in `color`.
WrappingLabel *wrappingLabel(const QString &text, double px, QFont::Weight weight = QFont::Normal,
                             const QColor &color = QColor(0x2C, 0x3E, 0x50),
                             QWidget *parent = nullptr);
// A tooltip that shows `text` as typed: tooltips read markup on their own, so a text Qt would
// take for markup goes as an escaped paragraph.
QString plainToolTip(const QString &text);
// A filled button in `color` with white text and an optional icon.
QPushButton *filledButton(const QString &text, const QColor &color, const QString &icon = {},
                          QWidget *parent = nullptr);
// A text button (no background) in `color`.
QPushButton *textButton(const QString &text, const QColor &color, const QString &icon = {},
                        QWidget *parent = nullptr);
// An outlined button in `color`.
QPushButton *outlinedButton(const QString &text, const QColor &color, const QString &icon = {},
                            QWidget *parent = nullptr);
// A round icon-only button with a tooltip.
QPushButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip = {},
                        int size = 40, QWidget *parent = nullptr);
// A decorative icon at the start of a text field. It is an image, not a button, so a screen
// reader passes it by (a QLineEdit action would show up as a push button without a name).
QLabel *fieldIcon(QLineEdit *edit, const QString &icon, const QColor &color);
// An icon button at the end of a text field (clear, for instance), with `name` as its tooltip and
// as the name a screen reader says. Hidden until shown with setVisible(true) on the action.
QAction *fieldButton(QLineEdit *edit, const QString &icon, const QColor &color, const QString &name);
// A 1-pixel horizontal line.
QFrame *divider(QWidget *parent = nullptr, const QColor &color = QColor(0xE0, 0xE0, 0xE0));
// A rounded box with a background colour at `alpha`, a border at `borderAlpha`, and a layout.
QFrame *tintedBox(const QColor &color, double alpha = 0.1, double borderAlpha = 0.3,
                  int radius = 8, QWidget *parent = nullptr);
// A row with an icon and a text in a tinted box (information, warning and error boxes).
QFrame *messageBox(const QString &icon, const QString &text, const QColor &color,
                   QWidget *parent = nullptr);

} // namespace ui
