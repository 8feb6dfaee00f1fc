#pragma once

#include "domain/models/inspection_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

// Reads and writes technical inspections and reads the product made by an OP. Failures
// (GraphQLException, JsonReadError) reach the caller unchanged.
//
// The application uses GraphQLInspecaoRepository (data/repositories); tests of screens may put
// a substitute into InspecaoProviders::setInspecaoRepository.
class InspecaoRepository {
public:
    virtual ~InspecaoRepository() = default;

    // Records an inspection; answers it as recorded (server id, status, dimensions).
    virtual QCoro::Task<InspecaoTecnicaCompleta>
    registrarInspecaoTecnica(RegistrarInspecaoTecnicaInput input) = 0;
    // The OP's inspections in the server's order.
    virtual QCoro::Task<QList<InspecaoTecnicaCompleta>> buscarInspecoesPorOP(int codOp) = 0;
    // The OP's product; absent when the server answers null.
    virtual QCoro::Task<std::optional<ProdutoInspecao>> buscarProdutoPorOP(int codOp) = 0;
};
