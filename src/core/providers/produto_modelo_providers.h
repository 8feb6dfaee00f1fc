#pragma once

#include "core/state/data_source.h"
#include "core/state/data_source_family.h"
#include "domain/models/produto_modelo_records.h"

#include <QObject>
#include <memory>
#include <optional>

class ProdutoModeloRemoteDataSource;
class ProdutoModeloRepository;
class StateContainer;

// The product-model data sources, in the root state container: obtain with
// container.get<ProdutoModeloProviders>(). The data source and the repository live as long as the
// container; every other source is auto-disposed: it loads on its first watch (or read, or
// future()), keeps its value while someone watches it and drops it when the last watch goes, so
// that a tab shown again loads the server's current state. Families keep one source per key.
//
// Screens invalidate after a change: the BOM after a line is saved or deleted, the complement
// after it is saved or its PDF linked or removed, the subproduct types after one is created, the
// mould, the times, quality, shipping and the sheets after their own changes.
class ProdutoModeloProviders {
public:
    template<typename T> using Source = DataSource<T>;
    using CodeKey = std::optional<int>;

    explicit ProdutoModeloProviders(StateContainer &container);
    ~ProdutoModeloProviders();
    ProdutoModeloProviders(const ProdutoModeloProviders &) = delete;
    ProdutoModeloProviders &operator=(const ProdutoModeloProviders &) = delete;

    // --- services ------------------------------------------------------------------------------
    [[nodiscard]] ProdutoModeloRemoteDataSource &produtoModeloRemoteDataSourceProvider();
    [[nodiscard]] ProdutoModeloRepository &produtoModeloRepositoryProvider();
    // A substitute repository (tests of screens); only before the first use, else AppException.
    void setProdutoModeloRepository(std::unique_ptr<ProdutoModeloRepository> repository);

    // --- by product code -----------------------------------------------------------------------
    [[nodiscard]] Source<std::optional<produtomodelo::ProdutoCompleto>> &
    produtoCompletoProvider(const QString &codigo)
    {
        return _produtoCompleto(codigo);
    }
    [[nodiscard]] Source<QList<produtomodelo::ProdProdutoBom>> &
    bomByProdutoProvider(const QString &codigo)
    {
        return _bom(codigo);
    }
    [[nodiscard]] Source<std::optional<produtomodelo::ProdItemComplemento>> &
    complementoByProdutoProvider(const QString &codigo)
    {
        return _complemento(codigo);
    }
    [[nodiscard]] Source<std::optional<produtomodelo::ProdMolde>> &
    moldeByProdutoProvider(const QString &codigo)
    {
        return _molde(codigo);
    }
    [[nodiscard]] Source<QList<produtomodelo::ProdTempoProducao>> &
    tempoProducaoByProdutoProvider(const QString &codigo)
    {
        return _tempos(codigo);
    }
    [[nodiscard]] Source<std::optional<produtomodelo::ProdQualidade>> &
    qualidadeByProdutoProvider(const QString &codigo)
    {
        return _qualidade(codigo);
    }
    [[nodiscard]] Source<std::optional<produtomodelo::ProdExpedicao>> &
    expedicaoByProdutoProvider(const QString &codigo)
    {
        return _expedicao(codigo);
    }
    [[nodiscard]] Source<QList<produtomodelo::ProdFichaProduto>> &
    fichasByProdutoProvider(const QString &codigo)
    {
        return _fichas(codigo);
    }

    // What one product's source holds, without creating it: null when no screen has asked for it.
    [[nodiscard]] const AsyncValue<std::optional<produtomodelo::ProdItemComplemento>> *
    peekComplemento(const QString &codigo)
    {
        return _complemento.contains(codigo) ? &_complemento(codigo).peek() : nullptr;
    }
    [[nodiscard]] const AsyncValue<QList<produtomodelo::ProdFichaProduto>> *
    peekFichas(const QString &codigo)
    {
        return _fichas.contains(codigo) ? &_fichas(codigo).peek() : nullptr;
    }

    // Reloads one product's source, when it exists (a source nobody has asked for is not
    // created just to be reloaded): after a change of that record on the server.
    void invalidateProdutoCompleto(const QString &codigo) { _invalidate(_produtoCompleto, codigo); }
    void invalidateBom(const QString &codigo) { _invalidate(_bom, codigo); }
    void invalidateComplemento(const QString &codigo) { _invalidate(_complemento, codigo); }
    void invalidateMolde(const QString &codigo) { _invalidate(_molde, codigo); }
    void invalidateTempos(const QString &codigo) { _invalidate(_tempos, codigo); }
    void invalidateQualidade(const QString &codigo) { _invalidate(_qualidade, codigo); }
    void invalidateExpedicao(const QString &codigo) { _invalidate(_expedicao, codigo); }
    void invalidateFichas(const QString &codigo) { _invalidate(_fichas, codigo); }

    // --- lookup lists --------------------------------------------------------------------------
    [[nodiscard]] Source<QList<produtomodelo::UnidadeMedida>> &unidadeMedidaListProvider()
    {
        return _unidades;
    }
    [[nodiscard]] Source<QList<produtomodelo::TipoMaterial>> &tipoMaterialListProvider()
    {
        return _tiposMaterial;
    }
    [[nodiscard]] Source<QList<produtomodelo::Ciclo>> &ciclosListProvider() { return _ciclos; }
    [[nodiscard]] Source<QList<produtomodelo::TipoSubproduto>> &tipoSubprodutoListProvider()
    {
        return _tiposSubproduto;
    }
    [[nodiscard]] Source<QList<produtomodelo::Cor>> &coresListProvider() { return _cores; }
    [[nodiscard]] Source<QList<produtomodelo::Maquina>> &maquinasListProvider()
    {
        return _maquinas;
    }

    // --- descriptions by code ------------------------------------------------------------------
    // "N/A" without a code (and without a request); the description of the first entry with
    // that code; "ID: n" when the list has none. Each fetches its list with a request of its
    // own (it does not share the list sources' cache).
    [[nodiscard]] Source<QString> &tipoMaterialDescricaoProvider(CodeKey codigo)
    {
        return _tipoMaterialDescricao(codigo);
    }
    [[nodiscard]] Source<QString> &cicloDescricaoProvider(CodeKey codigo)
    {
        return _cicloDescricao(codigo);
    }
    [[nodiscard]] Source<QString> &tipoSubprodutoDescricaoProvider(CodeKey codigo)
    {
        return _tipoSubprodutoDescricao(codigo);
    }
    [[nodiscard]] Source<QString> &corDescricaoProvider(CodeKey codigo)
    {
        return _corDescricao(codigo);
    }

    // The lookup rule of the description sources: "N/A" for no code, the description of the
    // first entry whose code matches, else "ID: " + the code.
    template<typename T>
    static QString descricaoPorCodigo(const QList<T> &list, int T::*key, CodeKey codigo)
    {
        if (!codigo) {
            return QStringLiteral("N/A");
        }
        for (const T &item : list) {
            if (item.*key == *codigo) {
                return item.descricao;
            }
        }
        return QStringLiteral("ID: ") + QString::number(*codigo);
    }

private:
    template<typename T> using CodeFamily = DataSourceFamily<QString, T>;
    template<typename T>
    using OptionalCodeFamily = DataSourceFamily<CodeKey, T, OptionalKeyHash<int>>;

    template<typename Family> static void _invalidate(Family &family, const QString &codigo)
    {
        if (family.contains(codigo)) {
            family(codigo).invalidate();
        }
    }

    QCoro::Task<QString> _descricaoTipoMaterial(CodeKey codigo);
    QCoro::Task<QString> _descricaoCiclo(CodeKey codigo);
    QCoro::Task<QString> _descricaoTipoSubproduto(CodeKey codigo);
    QCoro::Task<QString> _descricaoCor(CodeKey codigo);

    StateContainer *_container;
    std::shared_ptr<ProdutoModeloRemoteDataSource> _dataSource;
    std::unique_ptr<ProdutoModeloRepository> _repository;

    CodeFamily<std::optional<produtomodelo::ProdutoCompleto>> _produtoCompleto;
    CodeFamily<QList<produtomodelo::ProdProdutoBom>> _bom;
    CodeFamily<std::optional<produtomodelo::ProdItemComplemento>> _complemento;
    CodeFamily<std::optional<produtomodelo::ProdMolde>> _molde;
    CodeFamily<QList<produtomodelo::ProdTempoProducao>> _tempos;
    CodeFamily<std::optional<produtomodelo::ProdQualidade>> _qualidade;
    CodeFamily<std::optional<produtomodelo::ProdExpedicao>> _expedicao;
    CodeFamily<QList<produtomodelo::ProdFichaProduto>> _fichas;

    Source<QList<produtomodelo::UnidadeMedida>> _unidades;
    Source<QList<produtomodelo::TipoMaterial>> _tiposMaterial;
    Source<QList<produtomodelo::Ciclo>> _ciclos;
    Source<QList<produtomodelo::TipoSubproduto>> _tiposSubproduto;
    Source<QList<produtomodelo::Cor>> _cores;
    Source<QList<produtomodelo::Maquina>> _maquinas;

    OptionalCodeFamily<QString> _tipoMaterialDescricao;
    OptionalCodeFamily<QString> _cicloDescricao;
    OptionalCodeFamily<QString> _tipoSubprodutoDescricao;
    OptionalCodeFamily<QString> _corDescricao;
};
