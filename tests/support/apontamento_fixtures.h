/*
 * Builds single JSON records from plain arguments, filling in fixed values where a test has no
 * say. Records refer to each other by number alone, and nothing checks that the numbers agree: a
 * test must pass the same department code to each builder whose records belong together.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// JSON records of the production operations, as the backend answers them, for widget tests of
// the logging flow.
namespace fx {

inline QJsonObject operador(int cod, const QString &nome, const QString &cracha,
                            const QString &ativo = QStringLiteral("S"))
{
    return QJsonObject{
        {"codOperador", cod}, {"nomeOperador", nome}, {"codCracha", cracha}, {"ativo", ativo}};
}

// Optional fields left null are omitted altogether: op(26030, "A") yields just codOp and status,
// while a given quantity adds the qtdeProduzir key.
inline QJsonObject op(int codOp, const QString &status, const QJsonValue &descricao = QJsonValue(),
                      const QJsonValue &qtdeProduzir = QJsonValue())
{
    QJsonObject o{{"codOp", codOp}, {"status", status}};
    if (!descricao.isNull()) {
        o.insert("descricao", descricao);
    }
    if (!qtdeProduzir.isNull()) {
        o.insert("qtdeProduzir", qtdeProduzir);
    }
    return o;
}

inline QJsonObject departamento(int cod, const QString &nome)
{
    return QJsonObject{{"codDepto", cod}, {"descDepto", nome}};
}

inline QJsonObject maquina(int cod, const QString &nome, int codDepto)
{
    return QJsonObject{{"codMaq", cod}, {"descMaq", nome}, {"codDepto", codDepto}};
}

// Status is fixed at "A" and no end date or time is included; the start is two separate strings,
// with defaults that keep tests independent of the current day.
inline QJsonObject apontamento(int id, int codOp, int codOperador, int codDepto, int codMaq,
                               int produzida, const QString &dtIni = QStringLiteral("2026-03-02"),
                               const QString &hrIni = QStringLiteral("08:05:00"))
{
    return QJsonObject{{"idApProd", id},
                       {"codOp", codOp},
                       {"codMaq", codMaq},
                       {"codDepto", codDepto},
                       {"codOperador", codOperador},
                       {"qtProduzida", produzida},
                       {"dtIniProd", dtIni},
                       {"hrIniProd", hrIni},
                       {"status", "A"}};
}

// Each step belongs to cycle 1, so a list built here describes one cycle, ordered by deptoOrdem.
// The flag travels as "S" or "N", not as a JSON boolean.
inline QJsonObject etapaCiclo(int fkDepto, int ordem, const QString &nome, bool obrigatorio)
{
    return QJsonObject{{"fkDepto", fkDepto},
                       {"fkCiclo", 1},
                       {"deptoOrdem", ordem},
                       {"deptoObrigatorio", obrigatorio ? "S" : "N"},
                       {"descDepto", nome}};
}

inline QJsonObject progressoDepto(int codDepto, const QString &nome, int ordem, int produzida,
                                  std::optional<int> maxima, bool podeApontar)
{
    QJsonObject o{{"codDepto", codDepto},       {"descDepto", nome},          {"ordem", ordem},
                  {"qtdeProduzida", produzida}, {"podeApontar", podeApontar}, {"isFinal", false}};
    // Unlike the optional fields of op(), an absent maximum stays in the record as an explicit
    // null: nullopt gives "qtdeMaxima": null, and 0 gives a real limit of 0.
    o.insert("qtdeMaxima", maxima ? QJsonValue(*maxima) : QJsonValue());
    return o;
}

} // namespace fx
