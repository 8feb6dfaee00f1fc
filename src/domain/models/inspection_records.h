#pragma once

#include "core/helper/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The records of technical inspections and of the product data an inspection needs. Same rules
// as the production records: plain values, `fromJson` throws JsonReadError naming the member
// (required member missing/null/mistyped, or an optional member of another type), "number"
// members accept integers and decimals. Operator verdicts: "C" conform, "N" not conform.

// One technical inspection of an OP's parts.
struct InspecaoTecnica {
    std::optional<int> idApInsp;
    int codOp = 0;
    int codDepto = 0;
    std::optional<int> qtInspecionada;
    std::optional<double> comprimento;
    std::optional<double> largura;
    std::optional<double> espessura;
    std::optional<QString> comprimentoOperador; // verdict on the length: "C" or "N"
    std::optional<QString> larguraOperador;
    std::optional<QString> espessuraOperador;
    std::optional<QString> obsInsp;
    std::optional<QString> origem;          // "T" for this client
    std::optional<QString> status;          // set by the server: "A", "R" or "C"
    std::optional<QString> dthGravacao;     // ISO-8601
    std::optional<QString> usrGravacao;     // "SISTEMA" for this client
    std::optional<QString> usrNomeGravacao; // the inspecting operator's name

    static InspecaoTecnica fromJson(const QJsonObject &json);
};

// One controlled dimension ("cota") of an inspection.
struct InspecaoCota {
    std::optional<int> idInspCotas;
    int fkApInspecao = 0;
    std::optional<QString> tipoCota;
    std::optional<QString> descricao;
    std::optional<QString> controlada;
    std::optional<double> cotaMedida;     // millimetres
    std::optional<QString> cotaConferida; // "C" (any case) conform, anything else not
    std::optional<QString> dthGravacao;
    std::optional<QString> usrGravacao;

    static InspecaoCota fromJson(const QJsonObject &json);
    // "tipoCota", "descricao", "controlada", "cotaMedida", "cotaConferida", each even when absent.
    [[nodiscard]] JObject toJson() const;
};

// An inspection with its dimensions (an empty list when the server sends none).
struct InspecaoTecnicaCompleta {
    InspecaoTecnica inspecao;
    QList<InspecaoCota> cotas;

    static InspecaoTecnicaCompleta fromJson(const QJsonObject &json);
};

// A new inspection as the client sends it. `toJson` writes the members in a fixed order; the
// measurements and verdicts only when present, "origem" = "T" and "usrGravacao" = "SISTEMA"
// always, "usrNomeGravacao" always (null when absent), "cotas" always.
struct RegistrarInspecaoTecnicaInput {
    int codOp = 0;
    int codDepto = 0;
    int qtInspecionada = 0;
    std::optional<double> comprimento;
    std::optional<double> largura;
    std::optional<double> espessura;
    std::optional<QString> comprimentoOperador;
    std::optional<QString> larguraOperador;
    std::optional<QString> espessuraOperador;
    std::optional<QString> obsInsp;
    std::optional<QString> usrNomeGravacao;
    QList<InspecaoCota> cotas; // each written with InspecaoCota::toJson; the screen sends none

    [[nodiscard]] JObject toJson() const;
    // Reads back what toJson wrote (an inspection kept in the journal of operator writes).
    static RegistrarInspecaoTecnicaInput fromJson(const QJsonObject &json);
};

// One component of a product's bill of materials.
struct ComponenteBOM {
    QString produtoComp;
    std::optional<QString> descricaoProduto;
    QString quantidade;      // as sent
    QString perdaPercentual; // as sent
    int unidadeMedida = 0;
    std::optional<QString> siglaUnidade;
    std::optional<QString> observacao;

    static ComponenteBOM fromJson(const QJsonObject &json);
};

// The product made by an OP, with what the inspection and the logging screen show of it.
struct ProdutoInspecao {
    // An integer, or a text holding a whole number ("0042" is 42); anything else and 0: absent.
    std::optional<int> codigo;
    std::optional<QString> produto;
    std::optional<QString> prodImagem; // file name of the PDF drawing in the server's file store
    std::optional<int> tempoCiclo;     // seconds
    std::optional<int> tempoCura;
    std::optional<QString> cotaControlada;
    std::optional<double> altura;    // mm; the inspection compares the measured length with it
    std::optional<double> largura;   // mm
    std::optional<double> espessura; // mm
    std::optional<int> molde;
    std::optional<int> qtdProdMolde;
    std::optional<QString> tempInferior; // °C
    std::optional<QString> tempSuperior; // °C
    std::optional<int> tipoMaterial;
    std::optional<QString> tipoMaterialDesc;
    std::optional<int> ciclo;
    std::optional<QString> cicloDesc;
    std::optional<int> cor;
    std::optional<QString> corDesc;
    std::optional<int> tipoSubproduto;
    std::optional<QString> tipoSubprodutoDesc;
    std::optional<QString> deposito;
    std::optional<QList<ComponenteBOM>> componentes; // absent when the server sends none

    static ProdutoInspecao fromJson(const QJsonObject &json);
    // The product-code rule of `codigo` applied to one JSON value.
    static std::optional<int> readCodigo(const QJsonValue &value);
};
