#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QStackedLayout;

// The area of a product tab that shows what it loaded from the server, one page at a time: a
// spinner while it loads, the failure in red, the tab's empty state, or its content (the list
// of cards). state() names the page shown: "loading", "error", "empty" or the content's name.
class CardListArea : public QWidget {
    Q_OBJECT
public:
    // `errorName` is the object name of the failure's label.
    CardListArea(const QString &errorName, QWidget *parent);

    // The tab's own pages, added once after construction.
    void setPages(QWidget *empty, QWidget *content);

    [[nodiscard]] QLabel *errorLabel() const { return _errorLabel; }
    [[nodiscard]] const QString &state() const { return _state; }

    void showLoading();
    void showError(const QString &text);
    void showEmpty();
    void showContent(const QString &state = QStringLiteral("list"));

private:
    void _show(QWidget *page, const QString &state);

    QStackedLayout *_stack;
    QWidget *_loading;
    QWidget *_errorPage;
    QLabel *_errorLabel;
    QWidget *_empty = nullptr;
    QWidget *_content = nullptr;
    QString _state;
};
