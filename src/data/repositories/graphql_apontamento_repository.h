/*
 * Declares the GraphQL-backed form of the ApontamentoRepository interface as coroutines, so a
 * caller awaits the returned task to get the value or the failure. Queries return lists or
 * optionals, while the writes take the acting user's name as their last argument. Text parameters
 * are taken by value, which keeps them alive in the coroutine's frame while it is suspended.
 */
#pragma once

#include "data/repositories/apontamento_api_service.h"
#include "domain/repositories/apontamento_repository.h"

// A forward declaration is enough because only a reference and a pointer to the client appear
// here. ApontamentoApiService is held by value, so its full header has to be included.
class GraphQLService;

// ApontamentoRepository over the shared GraphQL client. Holds its own ApontamentoApiService on
// the same client, to which getFluxoCiclo is delegated.
//
// The answers of registrarProducaoParcial and finalizarApontamento select every member of the
// logging (the members the operation names first, then the rest), so the flow always holds a
// complete ApontamentoProducao.
class GraphQLApontamentoRepository final : public ApontamentoRepository {
public:
    // Takes a reference, so a client must exist before the repository does. Only a pointer is
    // kept, so the client has to outlive this object and its running tasks.
    explicit GraphQLApontamentoRepository(GraphQLService &graphQL);

    QCoro::Task<QList<ApontamentoProducao>>
    buscarApontamentosAtivos(std::optional<int> codOperador) override;
    QCoro::Task<QList<OrdemProducao>> listarOPsDisponiveis(std::optional<int> codDepto) override;
    QCoro::Task<QList<OrdemProducao>> buscarOPsFilhas(int codOpPai) override;
    QCoro::Task<std::optional<Operador>> buscarOperadorPorCracha(QString codCracha) override;
    QCoro::Task<std::optional<Operador>> consultarOperadorPorCracha(QString codCracha) override;
    QCoro::Task<QList<ApontamentoProducao>> buscarApontamentosPorOP(int codOp) override;
    QCoro::Task<QList<RefugoCompleto>> buscarRefugosPorOP(int codOp) override;
    QCoro::Task<QList<Maquina>> listarMaquinas(std::optional<int> codDepto) override;
    QCoro::Task<QList<Maquina>> listarMaquinasPorProdutoOP(int codDepto, int codOp) override;
    QCoro::Task<QList<Departamento>> listarDepartamentos() override;
    QCoro::Task<QList<Defeito>> listarDefeitos() override;
    QCoro::Task<QList<CodigoParada>> listarMotivosParada() override;
    QCoro::Task<QList<Operador>> listarOperadores() override;
    QCoro::Task<ProgressoOP> buscarProgressoOP(int codOp) override;
    QCoro::Task<std::optional<CicloFluxo>> getFluxoCiclo(int codOp) override;

    // The four leading codes are all int, so a swapped pair compiles without a warning. Callers
    // must keep the order department, machine, OP, operator.
    QCoro::Task<ApontamentoProducao> iniciarApontamento(int codDepto, int codMaq, int codOp,
                                                        int codOperador,
                                                        QString usrGravacao) override;
    QCoro::Task<ApontamentoProducao> registrarProducaoParcial(int idApProd, int qtProduzida,
                                                              QString usrAlteracao) override;
    // The int order differs from iniciarApontamento: the defect code comes first, and idApProd and
    // qtDefeito follow the optional comment.
    QCoro::Task<ApontamentoRefugo> registrarRefugo(int codDefeito, int codMaq, int codOp,
                                                   std::optional<QString> comentario, int idApProd,
                                                   int qtDefeito, QString usrGravacao) override;
    // The task carries no value, so success shows only as an await that ends without an exception.
    QCoro::Task<> registrarParada(int codDepto, int codMaq, int codOp, int codOperador,
                                  int codigoMotivo, int idApProd, QString usrGravacao) override;
    QCoro::Task<ApontamentoProducao> finalizarApontamento(int idApProd, int qtProduzida,
                                                          QString usrAlteracao) override;

private:
    // Not owned: the class declares no destructor that would release it.
    GraphQLService *_graphQL;
    ApontamentoApiService _apiService;
};
