#pragma once

#include <QMargins>
#include <QWidget>

class IconLabel;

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
