#pragma once

#include "domain/repositories/inspecao_repository.h"

class GraphQLService;

// InspecaoRepository over the shared GraphQL client. Writes "[INSPECAO_REPO]" diagnostic lines
// with the input it sends and the product it finds.
class GraphQLInspecaoRepository final : public InspecaoRepository {
public:
    explicit GraphQLInspecaoRepository(GraphQLService &graphQL) : _graphQL(&graphQL) {}

    QCoro::Task<InspecaoTecnicaCompleta>
    registrarInspecaoTecnica(RegistrarInspecaoTecnicaInput input) override;
    QCoro::Task<QList<InspecaoTecnicaCompleta>> buscarInspecoesPorOP(int codOp) override;
    QCoro::Task<std::optional<ProdutoInspecao>> buscarProdutoPorOP(int codOp) override;

private:
    GraphQLService *_graphQL;
};
