#pragma once

#include "domain/models/production_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// Every production-logging exchange with the backend: orders, operators, machines, departments,
// defects, stop reasons, the loggings themselves, scrap, stops and progress.
//
// Failures reach the caller unchanged (GraphQLException, JsonReadError), except
// buscarOperadorPorCracha, which answers absent on any failure. Write operations take the
// operator's name as the recording (usrGravacao) or changing (usrAlteracao) user.
//
// The application uses GraphQLApontamentoRepository (data/repositories); tests of screens may
// put a substitute into ApontamentoProviders::setApontamentoRepository.
class ApontamentoRepository {
public:
    virtual ~ApontamentoRepository() = default;

    // The running loggings, of one operator when given.
    virtual QCoro::Task<QList<ApontamentoProducao>>
    buscarApontamentosAtivos(std::optional<int> codOperador) = 0;
    // At most 50 OPs that can be worked on, of one department when given.
    virtual QCoro::Task<QList<OrdemProducao>> listarOPsDisponiveis(std::optional<int> codDepto) = 0;
    virtual QCoro::Task<QList<OrdemProducao>> buscarOPsFilhas(int codOpPai) = 0;
    // The operator with this badge; absent when the server knows none AND on any failure.
    virtual QCoro::Task<std::optional<Operador>> buscarOperadorPorCracha(QString codCracha) = 0;
    // The same lookup, but a failure is raised: absent only when the server answered null.
    // Lets a cache tell "not found" (keep) from "could not ask" (ask again next time).
    virtual QCoro::Task<std::optional<Operador>> consultarOperadorPorCracha(QString codCracha) = 0;
    // The OP's logging history.
    virtual QCoro::Task<QList<ApontamentoProducao>> buscarApontamentosPorOP(int codOp) = 0;
    virtual QCoro::Task<QList<RefugoCompleto>> buscarRefugosPorOP(int codOp) = 0;
    // Active machines, of one department when given.
    virtual QCoro::Task<QList<Maquina>> listarMaquinas(std::optional<int> codDepto) = 0;
    // The machines of the department that can make the OP's product.
    virtual QCoro::Task<QList<Maquina>> listarMaquinasPorProdutoOP(int codDepto, int codOp) = 0;
    virtual QCoro::Task<QList<Departamento>> listarDepartamentos() = 0;
    virtual QCoro::Task<QList<Defeito>> listarDefeitos() = 0;
    virtual QCoro::Task<QList<CodigoParada>> listarMotivosParada() = 0;
    virtual QCoro::Task<QList<Operador>> listarOperadores() = 0;
    virtual QCoro::Task<ProgressoOP> buscarProgressoOP(int codOp) = 0;
    // The OP's cycle flow, absent when its product has no cycle. Failures read
    // "Exception: Erro ao buscar fluxo do ciclo: " + cause (see ApontamentoApiService).
    virtual QCoro::Task<std::optional<CicloFluxo>> getFluxoCiclo(int codOp) = 0;

    // Starts a logging; answers it with its server id.
    virtual QCoro::Task<ApontamentoProducao> iniciarApontamento(int codDepto, int codMaq, int codOp,
                                                                int codOperador,
                                                                QString usrGravacao) = 0;
    // Adds `qtProduzida` pieces (produced since the last registration) to the logging; answers
    // the whole logging with its new accumulated quantity.
    virtual QCoro::Task<ApontamentoProducao> registrarProducaoParcial(int idApProd, int qtProduzida,
                                                                      QString usrAlteracao) = 0;
    // Records scrap; `comentario` is sent only when given.
    virtual QCoro::Task<ApontamentoRefugo> registrarRefugo(int codDefeito, int codMaq, int codOp,
                                                           std::optional<QString> comentario,
                                                           int idApProd, int qtDefeito,
                                                           QString usrGravacao) = 0;
    // Begins a machine stop with the given reason (the server's answer is not read).
    virtual QCoro::Task<> registrarParada(int codDepto, int codMaq, int codOp, int codOperador,
                                          int codigoMotivo, int idApProd, QString usrGravacao) = 0;
    // Closes the logging with its accumulated total; answers the whole closed logging.
    virtual QCoro::Task<ApontamentoProducao> finalizarApontamento(int idApProd, int qtProduzida,
                                                                  QString usrAlteracao) = 0;
};
