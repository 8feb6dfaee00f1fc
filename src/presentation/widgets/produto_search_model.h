#pragma once

#include "domain/models/produto_modelo_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

class ProdutoModeloRepository;

// The options of a product search field, without widgets: every text change of two characters or
// more asks the server (the text as typed, at most 20 products) and offers the answer in the
// server's order; a shorter text offers nothing and asks nothing. An answer to a text that has
// since changed is dropped. A failed search offers nothing and is written to the debug log as
// "Erro ao buscar produtos: " + the failure. One product code can be left out (a product is never
// offered as its own component).
//
// Rows: DisplayRole is codigo + " - " + descricao; SecondLineRole is "Estoque: " + the stock in
// the decimal text form, or "N/A".
class ProdutoSearchModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SecondLineRole = Qt::UserRole + 1, CodigoRole };
    static constexpr int kLimit = 20;
    static constexpr int kMinChars = 2;

    explicit ProdutoSearchModel(ProdutoModeloRepository &repository, QObject *parent = nullptr);

    void setExcludedCodigo(const QString &codigo) { _excluded = codigo; }
    // Runs the search for a new text (call on every change of the field's text).
    void setText(const QString &text);
    [[nodiscard]] const QList<produtomodelo::Produto> &options() const { return _options; }
    [[nodiscard]] std::optional<produtomodelo::Produto> option(int row) const;
    [[nodiscard]] bool isSearching() const { return _pending > 0; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // "codigo - descricao" and "Estoque: …" of a product (the texts of the rows and of a choice).
    static QString titulo(const produtomodelo::Produto &p);
    static QString estoque(const produtomodelo::Produto &p);

Q_SIGNALS:
    // The options were replaced (after an answer, or emptied for a short text).
    void optionsChanged();

private:
    QCoro::Task<> _search(QString text, quint64 generation);
    void _replace(QList<produtomodelo::Produto> options);

    ProdutoModeloRepository *_repository;
    QString _excluded;
    QList<produtomodelo::Produto> _options;
    quint64 _generation = 0;
    int _pending = 0;
};
