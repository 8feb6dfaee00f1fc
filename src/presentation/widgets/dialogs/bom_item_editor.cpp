/*
 * Holds the state of one BOM line form and turns it into a create or update request. The
 * constructor seeds the component and a pending unit from the edited line, and a watch on the unit
 * list settles that unit once the list has data. loadExistingData() then fills the text fields and
 * swaps the provisional component for the one read from the repository. save() runs validate(),
 * builds the line and hands a coroutine to sendRecord(). Listeners follow all of this through
 * changed(), but outside writes to quantidade, perda and observacao raise no signal.
 */
#include "presentation/widgets/dialogs/bom_item_editor.h"

#include "core/helper/clock.h"
#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/helper/number_text.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/dialogs/record_field_rules.h"
#include "presentation/widgets/produto_search_model.h"

#include <QPointer>

using namespace produtomodelo;

namespace {

// Local date and time without a zone, milliseconds always: 2026-03-02T10:00:00.000.
QString carimbo(const QDateTime &now)
{
    // The conversion comes first, so a UTC clock value is shifted before its zone is dropped; zzz
    // pads to three digits, so 7 ms is written as .007.
    return now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

} // namespace

BomItemEditor::BomItemEditor(StateContainer &container, QString produtoPai,
                             std::optional<ProdProdutoBom> item, QObject *parent)
    : RecordEditor(container, parent), _produtoPai(std::move(produtoPai)), _item(std::move(item))
{
    // Forwarded so that a view listening to changed() alone also follows the busy state.
    connect(this, &RecordEditor::busyChanged, this, &BomItemEditor::changed);
    auto &p = providers();
    _search = new ProdutoSearchModel(p.produtoModeloRepositoryProvider(), this);
    _search->setExcludedCodigo(_produtoPai);
    if (_item) {
        // The component of an edited line is fixed: its own code and description until the
        // product itself has been read.
        Produto proprio;
        proprio.codigo = _item->produtoComp;
        proprio.descricao = _item->produtoCompDescricao.value_or(QStringLiteral("N/A"));
        _selectedProduto = proprio;
        // Kept apart from _selectedUnidade because the code cannot be checked until the list has
        // data.
        _pendingUnidade = _item->idUnidadeMed;
    }
    // The pending unit is settled before the signal, so listeners already see it selected.
    _unidadesWatch = p.unidadeMedidaListProvider().watch(this, [this] {
        _applyPendingUnidade();
        Q_EMIT changed();
    });
    // Covers a list that is already loaded at this point, without relying on the watch to report
    // it.
    _applyPendingUnidade();
}

const AsyncValue<QList<UnidadeMedida>> &BomItemEditor::unidades() const
{
    return providers().unidadeMedidaListProvider().peek();
}

void BomItemEditor::_applyPendingUnidade()
{
    const auto &u = unidades();
    if (!_pendingUnidade || !u.hasData()) {
        return;
    }
    // A unit the list does not have is not replaced by another: the user picks one.
    for (const UnidadeMedida &unidade : u.value()) {
        if (unidade.codigo == *_pendingUnidade) {
            _selectedUnidade = unidade.codigo;
            break;
        }
    }
    // Cleared even without a match, so a later reload cannot select it behind the user's back.
    // With 7 pending and a list of 1, 2 and 3, nothing is selected and validate() asks for a unit.
    _pendingUnidade.reset();
}

void BomItemEditor::setSelectedProduto(std::optional<Produto> produto)
{
    // Ignored without a signal: save() addresses an edited line by its stored component code.
    if (isEditing()) {
        return;
    }
    _selectedProduto = std::move(produto);
    Q_EMIT changed();
}

void BomItemEditor::setSelectedUnidade(std::optional<int> codigo)
{
    _selectedUnidade = codigo;
    // An explicit choice, even an empty one, wins over the stored unit; otherwise a list arriving
    // later would overwrite it.
    _pendingUnidade.reset();
    Q_EMIT changed();
}

QCoro::Task<> BomItemEditor::loadExistingData()
{
    if (!_item) {
        co_return;
    }
    // These overwrite whatever the fields hold, so call this before the user starts typing. They
    // are announced before the read below, which may take a while.
    quantidade = _item->quantidade;
    perda = _item->perdaPercentual;
    observacao = _item->observacao.value_or(QString());
    Q_EMIT changed();
    // The editor may be destroyed while the read is pending, so the guard is tested before a
    // member is touched again.
    QPointer<BomItemEditor> self(this);
    try {
        const auto produto =
            co_await providers().produtoModeloRepositoryProvider().getProdutoByCodigo(
                _item->produtoComp, this);
        if (!self) {
            co_return;
        }
        if (produto && produto->codigo == _item->produtoComp) {
            _selectedProduto = produto;
            Q_EMIT changed();
        }
    } catch (const RequestCancelledError &) {
        co_return;
    } catch (const std::exception &e) {
        // A failed read is only logged, since the provisional component still satisfies
        // validate().
        OLOG(lcApp) << QStringLiteral("Erro ao carregar dados: ") + errorText(e);
    }
}

BomItemEditor::Errors BomItemEditor::validate() const
{
    Errors e;
    if (!_selectedProduto) {
        e.produto = QStringLiteral("Selecione um produto da lista");
    }
    if (quantidade.trimmed().isEmpty()) {
        e.quantidade = QStringLiteral("Quantidade é obrigatória");
    } else if (!numtext::parseDecimal(quantidade).value) {
        e.quantidade = formfield::kNumeroInvalido;
    }
    // Without a list there is nothing to pick from, so a missing unit is no field error here;
    // save() answers Incomplete instead.
    if (unidades().hasData() && !_selectedUnidade) {
        e.unidade = QStringLiteral("Selecione uma unidade");
    }
    if (!perda.trimmed().isEmpty()) {
        const auto v = numtext::parseDecimal(perda).value;
        // Both ends are allowed: 0 and 100 pass, 100.5 does not. A blank loss skips this check and
        // is saved as 0.00.
        if (!v || *v < 0 || *v > 100) {
            e.perda = QStringLiteral("Digite um percentual entre 0 e 100");
        }
    }
    return e;
}

QCoro::Task<BomItemEditor::SaveResult> BomItemEditor::save()
{
    if (isBusy() || !validate().ok()) {
        return notSent<ProdProdutoBom>();
    }
    // After validate() has passed, this is reached only when no unit is chosen and the unit list
    // has no data.
    if (!_selectedProduto || !_selectedUnidade) {
        return notSent<ProdProdutoBom>(SaveKind::Incomplete,
                                       QStringLiteral("Preencha todos os campos obrigatórios"));
    }
    const QString agora = carimbo(container().clock().now());
    ProdProdutoBom form;
    form.produtoPai = _produtoPai;
    form.produtoComp = _item ? _item->produtoComp : _selectedProduto->codigo;
    form.quantidade = quantidade.trimmed();
    form.perdaPercentual = perda.trimmed().isEmpty() ? QStringLiteral("0.00") : perda.trimmed();
    form.observacao = observacao.trimmed().isEmpty() ? std::nullopt
                                                     : std::optional<QString>(observacao.trimmed());
    form.criadoEm = agora;
    form.atualizadoEm = agora;
    form.idUnidadeMed = *_selectedUnidade;
    ProdProdutoBom linha = form;
    if (_item) {
        // Only the members listed here are taken from the form, so a new form field must be added
        // to the list or edits to it are lost.
        linha = _item->copyWith(form, &ProdProdutoBom::quantidade, &ProdProdutoBom::perdaPercentual,
                                &ProdProdutoBom::observacao, &ProdProdutoBom::atualizadoEm,
                                &ProdProdutoBom::idUnidadeMed);
        // Descriptions the server derives from the codes; a stale one is not sent back.
        linha.produtoCompDescricao.reset();
        linha.unidadeMedidaSigla.reset();
    }

    std::optional<QString> comp; // the component of an edited line
    if (_item) {
        comp = _item->produtoComp;
    }
    // save() returns this task without awaiting it, so its locals may be gone when the request
    // ends; the lambda therefore captures copies.
    return sendRecord<ProdProdutoBom>(
        [this, linha, pai = _produtoPai, comp]() -> QCoro::Task<ProdProdutoBom> {
            bool ok = false;
            if (comp) {
                ok = co_await repository().updateBomItem(pai, *comp, linha, this);
            } else {
                ok = co_await repository().createBomItem(linha, this);
            }
            // Throwing gives a refusal the same route as a request that fails with an exception.
            if (!ok) {
                throw AppException(QStringLiteral("Falha ao salvar componente"));
            }
            co_return linha;
        });
}
