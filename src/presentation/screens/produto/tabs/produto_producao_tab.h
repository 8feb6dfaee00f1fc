#pragma once

#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class ProducaoEditor;
class QPushButton;
class QVBoxLayout;
class StateContainer;

// "PRODUÇÃO": the product's mould (a card with its four values, or the empty state with
// "Cadastrar Molde") and its production time per machine (one card per time with a delete
// button, "Adicionar" opens the time dialog). The data lives in ProducaoEditor; this class
// binds widgets to it. The whole tab scrolls.
class ProdutoProducaoTab : public QWidget {
    Q_OBJECT
public:
    ProdutoProducaoTab(StateContainer &container, QString produtoCodigo, QWidget *parent = nullptr);

    [[nodiscard]] ProducaoEditor *editor() const { return _editor; }
    [[nodiscard]] QPushButton *addButton() const { return _add; }
    // The mould section's button: "Cadastrar Molde" or the card's edit button (null while the
    // section loads or failed).
    [[nodiscard]] QPushButton *moldeButton() const { return _moldeButton; }
    // What each section shows now: "loading", "error", "empty", and "card" / "list".
    [[nodiscard]] QString moldeState() const { return _moldeState; }
    [[nodiscard]] QString temposState() const { return _temposState; }
    // The delete buttons of the time cards, in the list's order.
    [[nodiscard]] QList<QPushButton *> deleteButtons() const;

    QCoro::Task<> _showMoldeDialog(std::optional<produtomodelo::ProdMolde> molde);
    QCoro::Task<> _showTempoProducaoDialog();
    QCoro::Task<> _deleteTempoProducao(produtomodelo::ProdTempoProducao tempo);

private:
    void _refresh();
    void _buildMoldeSection();
    void _buildTemposSection();
    static QWidget *_buildInfoChip(const QString &label, const QString &value, QWidget *parent);

    StateContainer *_container;
    QString _produtoCodigo;
    ProducaoEditor *_editor;
    QPushButton *_add;
    QWidget *_moldeHost;
    QVBoxLayout *_moldeLayout;
    QPointer<QWidget> _moldeContent;
    QPointer<QPushButton> _moldeButton;
    QWidget *_temposHost;
    QVBoxLayout *_temposLayout;
    QPointer<QWidget> _temposContent;
    QList<QPointer<QPushButton>> _deleteButtons;
    QString _moldeState;
    QString _temposState;
};
