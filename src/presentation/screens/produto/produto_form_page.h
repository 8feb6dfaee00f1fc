#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ProdutoTabBar;
class QLabel;
class QVBoxLayout;
class StateContainer;

// The product-registration page ("/produtos"): a title bar with the back arrow, the bar of six
// tabs, and the card that shows the selected tab. It always starts a new registration: only
// "DADOS GERAIS" can be shown until its first save gives the page a product code; until then
// tabs 1 to 5 are dimmed and a change to one of them (click, keyboard or code) moves the
// selection back. Each tab is built when it is shown (and loads the server's current state) and
// dropped when another tab is shown.
class ProdutoFormPage : public QWidget {
    Q_OBJECT
public:
    // What a tab shows once the page has a product code.
    using TabBuilder = std::function<QWidget *(StateContainer &container,
                                               const QString &produtoCodigo, QWidget *parent)>;
    struct TabSpec {
        QString label;
        QString icon;
        TabBuilder build; // tabs 1 to 5; tab 0 is built by the page itself
    };
    // The six tabs, in order.
    static const QList<TabSpec> &tabs();

    ProdutoFormPage(StateContainer &container, std::function<void()> onBack,
                    QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<QString> &produtoCodigo() const { return _produtoCodigo; }
    [[nodiscard]] ProdutoTabBar *tabBar() const { return _tabBar; }
    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    [[nodiscard]] QWidget *backButton() const { return _back; }
    // The content of the selected tab.
    [[nodiscard]] QWidget *currentTab() const { return _content; }

    // The first save linked a product: the page takes its code, unlocks the tabs and moves to
    // "ESTRUTURA (BOM)".
    void _onProductCreated(const QString &codigo);
    // What a locked tab would show.
    static QWidget *_buildDisabledTabPlaceholder(QWidget *parent = nullptr);

private:
    void _onTabChanged(int index);
    void _showTab(int index);
    void _applyLock();

    StateContainer *_container;
    std::function<void()> _onBack;
    std::optional<QString> _produtoCodigo;
    QLabel *_title;
    QWidget *_back;
    ProdutoTabBar *_tabBar;
    QWidget *_card;
    QVBoxLayout *_cardLayout;
    QPointer<QWidget> _content;
    int _shownIndex = -1;
};
