#pragma once

#include "core/helper/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The records of production logging, read from the `data` object of the GraphQL answers.
//
// Every record is a plain value: copy it to keep it, use `copyWith` where the client changes a
// field. None defines equality: code that must notice a *new* record (the flow's active logging)
// tracks assignments itself. `fromJson` throws JsonReadError naming the member when a required
// member is missing, null or of another type, or an optional member has another type; "number"
// members accept JSON integers and decimals. Text members hold exactly what was sent.

// One production logging: an operator's working session on an OP at one machine of one department.
struct ApontamentoProducao {
    std::optional<int> idApProd; // the server's id; absent until the server created it
    int codOp = 0;
    int codMaq = 0;
    int codDepto = 0;
    int codOperador = 0;
    std::optional<int> qtProduzida;
    std::optional<int> qtRefugo;
    std::optional<QString> dtIniProd; // YYYY-MM-DD
    std::optional<QString> hrIniProd; // HH:MM[:SS]
    std::optional<QString> dtFimProd; // absent while the logging runs
    std::optional<QString> hrFimProd;
    std::optional<QString> status;

    static ApontamentoProducao fromJson(const QJsonObject &json);
    // The members as fromJson reads them (what this terminal keeps of a logging it last read).
    [[nodiscard]] JObject toJson() const;
    // A copy with `qtRefugo` replaced when given (the only field the client changes locally).
    [[nodiscard]] ApontamentoProducao copyWith(std::optional<int> qtRefugo = std::nullopt) const;

    friend bool operator==(const ApontamentoProducao &, const ApontamentoProducao &) = default;
};

// A production order (OP). `status`: "A" Aberta, "P" Produzindo, "F" Finalizada, others as sent.
struct OrdemProducao {
    int codOp = 0;
    std::optional<QString> descricao;
    std::optional<QString> operador;
    QString status;
    std::optional<int> qtdeProduzir;
    std::optional<int> qtdeProduzida;
    std::optional<double> percentualConcluido; // in percent
    std::optional<QString> dataPrevista;
    std::optional<int> codDepto;
    std::optional<QString> descDepto;
    std::optional<int> codMaq;
    std::optional<QString> descMaq;
    std::optional<int> codOpPai;                   // set on a child OP
    std::optional<QList<OrdemProducao>> opsFilhas; // child OPs, read by this same constructor

    static OrdemProducao fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// An operator, identified by the text of his QR badge.
struct Operador {
    int codOperador = 0;
    QString nomeOperador;
    std::optional<QString> codCracha;
    std::optional<QString> ativo;

    static Operador fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
    // True when `ativo` is "A", "S" or absent; any other value ("N", "I", ...) is inactive.
    [[nodiscard]] bool estaAtivo() const;
};

// A machine of a department.
struct Maquina {
    int codMaq = 0;
    QString descMaq; // the machine's name
    int codDepto = 0;
    std::optional<QString> ativo;

    static Maquina fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

struct Departamento {
    int codDepto = 0;
    QString descDepto;

    static Departamento fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// A defect type for scrap.
struct Defeito {
    int codDefeito = 0;
    QString descDefeito;
    std::optional<QString> ativo;

    static Defeito fromJson(const QJsonObject &json);
};

// A machine-stop reason.
struct CodigoParada {
    int codMotivo = 0;
    QString descMotivo;
    std::optional<QString> tipo; // the reason's kind as the server classifies it

    static CodigoParada fromJson(const QJsonObject &json);
};

// A scrap record.
struct ApontamentoRefugo {
    std::optional<int> idRefugo;
    int codOp = 0;
    int codMaq = 0;
    int codDefeito = 0;
    int qtDefeito = 0; // the scrapped quantity
    std::optional<QString> comentario;
    std::optional<QString> status;
    std::optional<QString> dthGravacao;
    std::optional<QString> usrGravacao;

    static ApontamentoRefugo fromJson(const QJsonObject &json);
};

// A scrap record with its defect type.
struct RefugoCompleto {
    ApontamentoRefugo refugo;
    Defeito defeito;

    static RefugoCompleto fromJson(const QJsonObject &json);
};

// A logging running on an OP, as listed inside ProgressoOP. Every member is required.
struct ApontamentoAtivo {
    int idApProd = 0;
    QString nomeOperador;
    QString nomeMaquina;
    int qtProduzidaNestaSessao = 0;
    QString inicioSessao;

    static ApontamentoAtivo fromJson(const QJsonObject &json);
};

// The progress of one OP over all its loggings.
struct ProgressoOP {
    int codOp = 0;
    int qtdeProduzir = 0;
    int qtdeProduzida = 0;
    int qtdeRestante = 0;
    double percentualConcluido = 0; // in percent
    QString status;
    int qtdeRefugo = 0;                         // 0 when the server sends none
    QList<ApontamentoAtivo> apontamentosAtivos; // empty when the server sends none

    static ProgressoOP fromJson(const QJsonObject &json);
    // A copy with `qtdeRefugo` replaced when given (new scrap shown before the next reload).
    [[nodiscard]] ProgressoOP copyWith(std::optional<int> qtdeRefugo = std::nullopt) const;
};

// One department step of a production cycle.
struct CicloDeptoDetalhado {
    int fkDepto = 0;
    int fkCiclo = 0;
    int deptoOrdem = 0;
    std::optional<QString> deptoObrigatorio; // "S": mandatory step
    std::optional<QString> deptoLiberacao;   // carried, not interpreted
    std::optional<QString> deptoFechaSubop;  // carried, not interpreted
    QString descDepto;

    static CicloDeptoDetalhado fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
    [[nodiscard]] bool obrigatorio() const { return deptoObrigatorio == QStringLiteral("S"); }
};

// The production cycle of an OP's product: its department steps in the server's order.
struct CicloFluxo {
    int codCiclo = 0;
    QString descCiclo;
    QList<CicloDeptoDetalhado> departamentos;

    static CicloFluxo fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// The progress of one OP in one department; the server decides whether logging is allowed.
struct ProgressoDepto {
    int codDepto = 0;
    QString descDepto;
    int ordem = 0;
    int qtdeProduzida = 0;
    std::optional<int> qtdeMaxima; // absent: no maximum (the department never counts as complete)
    bool podeApontar = false;
    bool isFinal = false;

    static ProgressoDepto fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};

// The inspection-interval setting.
struct IntConfig {
    int intIdconf = 0;
    std::optional<int> cotasIntervalo; // hours between technical inspections

    static IntConfig fromJson(const QJsonObject &json);
    [[nodiscard]] JObject toJson() const;
};
