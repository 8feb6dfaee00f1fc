#include "presentation/screens/produto/tabs/dados_gerais_editor.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/produto_search_model.h"

#include <QJsonValue>
#include <QPointer>
#include <QVariant>

using namespace produtomodelo;

DadosGeraisEditor::DadosGeraisEditor(StateContainer &container,
                                     std::optional<QString> produtoCodigo, QObject *parent)
    : QObject(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo))
{
    _search = new ProdutoSearchModel(_repository(), this);
}

DadosGeraisEditor::~DadosGeraisEditor() = default;

ProdutoModeloProviders &DadosGeraisEditor::_providers() const
{
    return _container->get<ProdutoModeloProviders>();
}

ProdutoModeloRepository &DadosGeraisEditor::_repository() const
{
    return _providers().produtoModeloRepositoryProvider();
}

void DadosGeraisEditor::_setLoading(bool loading)
{
    _loading = loading;
    Q_EMIT changed();
}

void DadosGeraisEditor::choose(const Produto &produto)
{
    if (!canChangeProduto()) {
        return;
    }
    _selectedProduto = produto;
    _selectedTipo.reset();
    _tipoTocado = false;
    _stored.reset();
    _complementoState = ComplementoState::Loading;
    const quint64 generation = ++_complementoGeneration;
    Q_EMIT changed();
    _readComplemento(produto.codigo, generation);
}

QCoro::Task<> DadosGeraisEditor::_readComplemento(QString codigo, quint64 generation)
{
    QPointer<DadosGeraisEditor> self(this);
    std::optional<ProdItemComplemento> stored;
    std::optional<QString> failure;
    try {
        stored = co_await _repository().getComplementoByProduto(codigo, this);
    } catch (const RequestCancelledError &) {
        co_return;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self || generation != _complementoGeneration) {
        co_return; // another product was chosen meanwhile, or the tab went away
    }
    if (failure) {
        OLOG(lcApp) << QStringLiteral("Erro ao carregar complemento: ") + *failure;
        _complementoState = ComplementoState::Failed;
    } else {
        _stored = stored;
        _complementoState = ComplementoState::Known;
        if (!_tipoTocado) {
            _selectedTipo = stored ? stored->tipoSubproduto : std::nullopt;
        }
    }
    Q_EMIT changed();
}

void DadosGeraisEditor::clear()
{
    if (!canChangeProduto()) {
        return;
    }
    _selectedProduto.reset();
    _selectedTipo.reset();
    _tipoTocado = false;
    _stored.reset();
    _complementoState = ComplementoState::Unknown;
    ++_complementoGeneration;
    Q_EMIT changed();
}

void DadosGeraisEditor::setSelectedTipoSubproduto(std::optional<int> codigo)
{
    _selectedTipo = codigo;
    _tipoTocado = true;
    Q_EMIT changed();
}

std::optional<QString> DadosGeraisEditor::validate() const
{
    if (!_selectedProduto) {
        return QStringLiteral("Selecione um produto da lista.");
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> DadosGeraisEditor::load()
{
    if (!_produtoCodigo) {
        co_return std::nullopt;
    }
    QPointer<DadosGeraisEditor> self(this);
    const QString codigo = *_produtoCodigo;
    const QString naoEncontrado = QStringLiteral("produto não encontrado");
    _loadError.reset();
    _setLoading(true);
    std::optional<QString> failure;
    _providers().invalidateProdutoCompleto(codigo); // a retry reads the server again
    try {
        const std::optional<ProdutoCompleto> completo =
            co_await _providers().produtoCompletoProvider(codigo).future();
        if (!self) {
            co_return std::nullopt;
        }
        if (!completo) {
            _loadError = QStringLiteral("Erro ao carregar dados do produto: ") + naoEncontrado;
        } else {
            const QJsonValue produtoCodigo = completo->produto.value(QStringLiteral("codigo"));
            _loadError = QStringLiteral("Erro ao carregar produto: ") + naoEncontrado;
            if (!produtoCodigo.isUndefined() && !produtoCodigo.isNull()) {
                try {
                    const auto produto = co_await _repository().getProdutoByCodigo(
                        produtoCodigo.toVariant().toString(), this);
                    if (!self) {
                        co_return std::nullopt;
                    }
                    if (produto) {
                        _selectedProduto = produto;
                    }
                } catch (const RequestCancelledError &) {
                    co_return std::nullopt;
                } catch (const std::exception &e) {
                    _loadError = QStringLiteral("Erro ao carregar produto: ") + errorText(e);
                    OLOG(lcApp) << *_loadError;
                }
            }
            ++_complementoGeneration;
            _stored = completo->complementos;
            _complementoState = ComplementoState::Known;
            _selectedTipo = _stored ? _stored->tipoSubproduto : std::nullopt;
            _tipoTocado = false;
        }
    } catch (const RequestCancelledError &) {
        co_return std::nullopt;
    } catch (const std::exception &e) {
        failure = QStringLiteral("Erro ao carregar dados do produto: ") + errorText(e);
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (failure) {
        _loadError = failure;
    }
    if (_selectedProduto) {
        _loadError.reset();
    }
    _setLoading(false);
    co_return failure;
}

QCoro::Task<DadosGeraisEditor::SaveResult> DadosGeraisEditor::save()
{
    if (const auto error = validate()) {
        co_return SaveResult{SaveResult::Kind::Invalid, *error, std::nullopt};
    }
    if (_loading) {
        co_return SaveResult{SaveResult::Kind::Invalid, QString(), std::nullopt};
    }
    QPointer<DadosGeraisEditor> self(this);
    const bool primeiro = !_produtoCodigo;
    const Produto produto = *_selectedProduto;
    const std::optional<int> tipo = _selectedTipo;
    _setLoading(true);
    SaveResult result;
    try {
        if (tipo) {
            std::optional<ProdItemComplemento> base = _stored;
            if (_complementoState != ComplementoState::Known) {
                // The stored complement is not known (still loading, or its read failed): read
                // it now, so that saving the type never erases what is stored.
                ++_complementoGeneration;
                base = co_await _repository().getComplementoByProduto(produto.codigo, this);
                if (!self) {
                    co_return result;
                }
                _stored = base;
                _complementoState = ComplementoState::Known;
            }
            ProdItemComplemento form;
            form.tipoSubproduto = tipo;
            ProdItemComplemento body;
            if (base) {
                body = base->copyWith(form, &ProdItemComplemento::tipoSubproduto);
                if (!body.idProduto) {
                    body.idProduto = produto.codigo;
                }
            } else {
                body.codigo = QString();
                body.idProduto = produto.codigo;
                body.tipoSubproduto = tipo;
            }
            const std::optional<QString> codigo =
                co_await _repository().createOrUpdateComplemento(body, this);
            if (!self) {
                co_return result;
            }
            if (codigo) {
                body.codigo = *codigo;
            }
            _stored = body;
            _providers().invalidateComplemento(produto.codigo);
            _providers().invalidateProdutoCompleto(produto.codigo);
        }
        result.kind = SaveResult::Kind::Saved;
        result.message = primeiro
                             ? QStringLiteral("Produto vinculado! Avance para a próxima etapa.")
                             : QStringLiteral("Informações complementares salvas com sucesso!");
        if (primeiro) {
            result.createdCodigo = produto.codigo;
            _produtoCodigo = produto.codigo;
        }
    } catch (const RequestCancelledError &) {
        co_return result;
    } catch (const std::exception &e) {
        result.kind = SaveResult::Kind::Failed;
        result.message = QStringLiteral("Erro ao salvar: ") + errorText(e);
    }
    if (self) {
        _setLoading(false);
    }
    co_return result;
}
