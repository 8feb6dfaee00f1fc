/*
 * Holds the chosen product, its stored complement and the selected type. Before a product code
 * exists, choose() and clear() change them; once there is one, both do nothing and load() fills
 * the same fields from the server. Reads are asynchronous, so a generation counter decides whether
 * a reply still belongs to the current choice, and QPointer guards detect an editor destroyed
 * during a wait. save() passes sendRecord a task that calls _saveTipo when a type is selected and,
 * on the first save, sets the product code.
 */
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
    : RecordEditor(container, parent), _produtoCodigo(std::move(produtoCodigo))
{
    // Busy changes are passed on as changed(), so a view that listens to this one signal also
    // follows isLoading().
    connect(this, &RecordEditor::busyChanged, this, &DadosGeraisEditor::changed);
    _search = new ProdutoSearchModel(repository(), this);
}

DadosGeraisEditor::~DadosGeraisEditor() = default;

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
    // Numbers this choice. If product A takes number 1 and B is chosen before A's reply arrives,
    // the counter is 2 and A's reply, still carrying 1, is dropped.
    const quint64 generation = ++_complementoGeneration;
    Q_EMIT changed();
    _readComplemento(produto.codigo, generation);
}

QCoro::Task<> DadosGeraisEditor::_readComplemento(QString codigo, quint64 generation)
{
    // The editor can be destroyed while the read is suspended, so members may be touched after the
    // wait only once this pointer has been tested.
    QPointer<DadosGeraisEditor> self(this);
    std::optional<ProdItemComplemento> stored;
    std::optional<QString> failure;
    try {
        stored = co_await repository().getComplementoByProduto(codigo, this);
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
        // A type picked while the read was running wins over the stored one; the stored complement
        // is kept either way, as the base for the next save.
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
    // Makes a read still running for the cleared product stale, so its reply cannot bring back a
    // complement or a type.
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
    setBusy(true);
    std::optional<QString> failure;
    providers().invalidateProdutoCompleto(codigo); // a retry reads the server again
    try {
        const std::optional<ProdutoCompleto> completo =
            co_await providers().produtoCompletoProvider(codigo).future();
        if (!self) {
            co_return std::nullopt;
        }
        if (!completo) {
            _loadError = QStringLiteral("Erro ao carregar dados do produto: ") + naoEncontrado;
        } else {
            const QJsonValue produtoCodigo = completo->produto.value(QStringLiteral("codigo"));
            // Set in advance as the outcome when the code is missing or null, or the lookup finds
            // nothing. A product that is found clears it at the end.
            _loadError = QStringLiteral("Erro ao carregar produto: ") + naoEncontrado;
            if (!produtoCodigo.isUndefined() && !produtoCodigo.isNull()) {
                try {
                    const auto produto = co_await repository().getProdutoByCodigo(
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
            // A read begun by choose() before the first save may still be running; the new number
            // keeps its reply from overwriting the complement taken here.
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
    // A selected product outranks the error, even one left from an earlier load. When a retry
    // fails with a product already shown, the failure is still returned for the notice but
    // loadError() is empty.
    if (_selectedProduto) {
        _loadError.reset();
    }
    setBusy(false);
    co_return failure;
}

QCoro::Task<DadosGeraisEditor::SaveResult> DadosGeraisEditor::save()
{
    if (const auto error = validate()) {
        return notSent<QString>(SaveKind::Invalid, *error);
    }
    // Read before sending, because the task below sets _produtoCodigo and the answer would then be
    // different.
    const bool primeiro = !_produtoCodigo;
    QString saved = QStringLiteral("Informações complementares salvas com sucesso!");
    if (primeiro) {
        saved = QStringLiteral("Produto vinculado! Avance para a próxima etapa.");
    }
    // The product and type are captured by value, so a type picked while the save is running does
    // not alter what is being sent.
    return sendRecord<QString>(
        [this, primeiro, produto = *_selectedProduto,
         tipo = _selectedTipo]() -> QCoro::Task<std::optional<QString>> {
            if (tipo) {
                co_await _saveTipo(produto.codigo, *tipo);
            }
            if (!primeiro) {
                co_return std::nullopt;
            }
            // Reached only after _saveTipo has returned. If that throws, the code stays unset, so
            // the product can still be changed and the next attempt counts as a first save again.
            _produtoCodigo = produto.codigo;
            co_return produto.codigo;
        },
        saved);
}

QCoro::Task<> DadosGeraisEditor::_saveTipo(QString codigo, int tipo)
{
    QPointer<DadosGeraisEditor> self(this);
    std::optional<ProdItemComplemento> base = _stored;
    if (_complementoState != ComplementoState::Known) {
        // The stored complement is not known (still loading, or its read failed): read it now,
        // so that saving the type never erases what is stored.
        ++_complementoGeneration;
        base = co_await repository().getComplementoByProduto(codigo, this);
        if (!self) {
            // Throwing unwinds the calling task as well, which would otherwise go on to write
            // _produtoCodigo in a destroyed editor.
            throw RequestCancelledError();
        }
        _stored = base;
        _complementoState = ComplementoState::Known;
    }
    // The form carries just the new type, and the member pointer passed to copyWith names that
    // field as the one to take from it.
    ProdItemComplemento form;
    form.tipoSubproduto = tipo;
    ProdItemComplemento body;
    if (base) {
        body = base->copyWith(form, &ProdItemComplemento::tipoSubproduto);
        if (!body.idProduto) {
            body.idProduto = codigo;
        }
    } else {
        body.codigo = QString();
        body.idProduto = codigo;
        body.tipoSubproduto = tipo;
    }
    const std::optional<QString> chave =
        co_await repository().createOrUpdateComplemento(body, this);
    if (!self) {
        throw RequestCancelledError();
    }
    // Keeps the key the server answered with, so that a second save goes out under the same codigo
    // instead of an empty one.
    if (chave) {
        body.codigo = *chave;
    }
    _stored = body;
    // Both cached sources contain this complement, so both are dropped and later readers see the
    // saved type.
    providers().invalidateComplemento(codigo);
    providers().invalidateProdutoCompleto(codigo);
}
