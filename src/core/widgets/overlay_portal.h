#pragma once

#include <QPointer>
#include <QWidget>

// The overlay layer for floating panels: a panel shown next to the control it belongs to, over
// the page, closed by a click outside it or by Escape.
class OverlayPortal : public QObject {
    Q_OBJECT
public:
    // Shows `panel` (taken over) below `anchor` (above it when there is no room below), kept
    // inside the window. Answers the portal entry; it deletes itself when the panel closes.
    static OverlayPortal *show(QWidget *anchor, QWidget *panel);
    void close();
    [[nodiscard]] QWidget *panel() const { return _panel; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OverlayPortal(QWidget *anchor, QWidget *panel);
    void place();
    QPointer<QWidget> _anchor;
    QPointer<QWidget> _panel;
};
