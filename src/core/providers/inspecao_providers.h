#pragma once

#include "core/state/data_source.h"
#include "core/state/data_source_family.h"
#include "domain/models/inspection_records.h"

#include <QObject>
#include <memory>
#include <optional>

class InspecaoRepository;
class StateContainer;

// The technical-inspection data sources and the repository holder, in the root state container:
// obtain with container.get<InspecaoProviders>(). Sources behave like those of
// ApontamentoProviders (watch / read / future(), invalidate() after recording an inspection).
class InspecaoProviders {
public:
    explicit InspecaoProviders(StateContainer &container);
    ~InspecaoProviders();
    InspecaoProviders(const InspecaoProviders &) = delete;
    InspecaoProviders &operator=(const InspecaoProviders &) = delete;

    // The repository on the shared GraphQL client, created at first use.
    [[nodiscard]] InspecaoRepository &inspecaoRepositoryProvider();
    // A substitute (for tests of screens); only before the first use, else AppException.
    void setInspecaoRepository(std::unique_ptr<InspecaoRepository> repository);

    // The OP's inspections; an empty list, without asking the server, for OP code 0.
    [[nodiscard]] DataSource<QList<InspecaoTecnicaCompleta>> &inspecoesPorOPProvider(int codOp);
    // The OP's product; absent, without asking the server, for OP code 0.
    [[nodiscard]] DataSource<std::optional<ProdutoInspecao>> &produtoPorOPProvider(int codOp);

private:
    QCoro::Task<QList<InspecaoTecnicaCompleta>> _carregarInspecoes(int codOp);
    QCoro::Task<std::optional<ProdutoInspecao>> _carregarProduto(int codOp);

    StateContainer *_container;
    QObject _guard; // alive as long as the group; checked by loaders after they wait
    std::unique_ptr<InspecaoRepository> _repository;
    DataSourceFamily<int, QList<InspecaoTecnicaCompleta>> _inspecoesPorOP;
    DataSourceFamily<int, std::optional<ProdutoInspecao>> _produtoPorOP;
};
