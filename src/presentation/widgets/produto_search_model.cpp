/*
 * Turns the field's text into rows by asking the repository and replacing the whole list with the
 * answer. setText() numbers each text, _search() carries that number across its wait, and
 * _replace() is reached only if the number is still the latest. Both the short-text path and the
 * answer path end in _replace(), so listeners need just optionsChanged.
 */
#include "presentation/widgets/produto_search_model.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/services/rest_client.h"
#include "domain/repositories/produto_modelo_repository.h"

#include <QPointer>

using namespace produtomodelo;

ProdutoSearchModel::ProdutoSearchModel(ProdutoModeloRepository &repository, QObject *parent)
    : QAbstractListModel(parent), _repository(&repository)
{
}

void ProdutoSearchModel::setText(const QString &text)
{
    // Counted before the length check, so shortening the text also outdates a search still
    // running.
    const quint64 generation = ++_generation;
    if (text.size() < kMinChars) {
        _replace({});
        return;
    }
    _search(text, generation);
}

QCoro::Task<> ProdutoSearchModel::_search(QString text, quint64 generation)
{
    // The model can be destroyed during the wait; this guard is checked before members are touched
    // again.
    QPointer<ProdutoSearchModel> self(this);
    ++_pending;
    QList<Produto> found;
    bool failed = false;
    try {
        found = co_await _repository->searchProdutos(text, kLimit, this);
    } catch (const RequestCancelledError &) {
        co_return; // the field went away
    } catch (const std::exception &e) {
        failed = true;
        OLOG(lcApp) << QStringLiteral("Erro ao buscar produtos: ") + errorText(e);
    }
    if (!self) {
        co_return;
    }
    // Outdated answers are counted off too, since each search raised the counter for itself.
    --_pending;
    // If "ab" was number 1 and "abc" number 2, a late answer to "ab" finds 2 here and is dropped.
    if (generation != _generation) {
        co_return; // the text changed meanwhile: a later answer counts
    }
    if (failed) {
        found.clear();
    }
    if (!_excluded.isEmpty()) {
        // Filtering follows the server's limit, so 20 answers that include the excluded code give
        // 19 rows.
        found.removeIf([this](const Produto &p) { return p.codigo == _excluded; });
    }
    _replace(std::move(found));
}

void ProdutoSearchModel::_replace(QList<Produto> options)
{
    beginResetModel();
    _options = std::move(options);
    endResetModel();
    // Emitted after the reset has ended, so slots already read the new rows.
    Q_EMIT optionsChanged();
}

std::optional<Produto> ProdutoSearchModel::option(int row) const
{
    if (row < 0 || row >= _options.size()) {
        return std::nullopt;
    }
    return _options.at(row);
}

int ProdutoSearchModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(_options.size());
}

QVariant ProdutoSearchModel::data(const QModelIndex &index, int role) const
{
    const auto p = option(index.row());
    if (!p) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return titulo(*p);
    case SecondLineRole:
        return estoque(*p);
    case CodigoRole:
        return p->codigo;
    default:
        return {};
    }
}

QString ProdutoSearchModel::titulo(const Produto &p)
{
    return p.codigo + QStringLiteral(" - ") + p.descricao;
}

QString ProdutoSearchModel::estoque(const Produto &p)
{
    return QStringLiteral("Estoque: ") + decimalOuNA(p.quantidadeEstoque);
}
