#pragma once

#include "core/helper/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The records of the production statistics, read from the `data` member of the dashboard's REST
// answers. `fromJson` throws JsonReadError naming the member when a required member is missing,
// null or of another type; members marked "0 when absent" read as 0 when missing or null.

// OP status figures of a period.
struct ProducaoStatsModel {
    int totalOPs = 0;
    int opsAbertas = 0; // OPs open in the period
    int opsFechadas = 0;
    int quantidadeTotalProduzida = 0;
    int quantidadeTotalProgramada = 0;
    int quantidadeRefugada = 0;
    QString taxaRefugo;
    int opsProduzidas = 0; // OPs with production in the period

    static ProducaoStatsModel fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// Production of one department in a period.
struct ProducaoDepartamentoModel {
    int codigoDepartamento = 0;
    QString nomeDepartamento;
    int totalApontamentos = 0;
    int quantidadeProduzida = 0;
    int quantidadeRefugada = 0;
    QString data;

    static ProducaoDepartamentoModel fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// An OP in progress in one department.
struct OpEmAndamentoModel {
    int codigoOp = 0;
    int quantidadePedido = 0; // 0 when absent
    int quantidadeProduzir = 0;
    int quantidadeReservada = 0; // 0 when absent
    int quantidadeJaProduzida = 0;
    int quantidadeRestante = 0;
    QString status; // "P", "F", "FAT" or others, as sent
    int semana = 0; // 0 when absent

    static OpEmAndamentoModel fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// Details of one OP in one department; every member but the two codes may be absent.
struct OpDetalhadaModel {
    int codigoOp = 0;
    std::optional<QString> numeroPedido;
    QString status;
    std::optional<QString> dataEntrega;
    std::optional<QString> nomeCliente;
    std::optional<QString> operador;
    std::optional<QString> dataInicio;
    std::optional<QString> dataFim;
    std::optional<int> perdas;
    std::optional<QString> avaliacaoQualidade;

    static OpDetalhadaModel fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// Pieces produced in one month; `monthName` is the label as the backend writes it.
struct MonthlyProductionModel {
    QString monthName;
    int quantity = 0;
    int month = 0; // 1 to 12
    int year = 0;

    static MonthlyProductionModel fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const; // "monthName", "quantity", "month", "year"
};

// The key of one OP's details in one department. Equal keys share one cached source.
struct OpDetalhadaParams {
    int codigoOp = 0;
    int codigoDepartamento = 0;
    friend bool operator==(const OpDetalhadaParams &, const OpDetalhadaParams &) = default;
};

template<> struct std::hash<OpDetalhadaParams> {
    std::size_t operator()(const OpDetalhadaParams &p) const noexcept
    {
        return std::hash<int>{}(p.codigoOp) ^ std::hash<int>{}(p.codigoDepartamento);
    }
};

// The emission period: start and end, local date-times.
struct DateRange {
    QDateTime start;
    QDateTime end;
    friend bool operator==(const DateRange &, const DateRange &) = default;
};

// One slice of the OP status chart. Any member may be absent in a slice; the chart reads an
// absent label as "Sem descrição", an absent quantity as 0 and an absent colour as the default.
struct StatusSlice {
    std::optional<QString> descricao;
    std::optional<int> quantidade;
    std::optional<QString> cor; // "#RRGGBB"
};
