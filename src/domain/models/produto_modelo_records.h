#pragma once

#include "domain/models/record_table.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// The records of product-model registration: an existing product of the factory and what the
// office attaches to it (bill of materials, complementary data, mould, production times,
// quality, shipping, technical sheets), plus the lookup lists. Each record lists its members
// once, in wire order (rec::Member); fromJson, the ordered toJson, copyWith and == derive from
// that table. Their own namespace keeps them apart from the production records (`Maquina`
// there is a different record).
namespace produtomodelo {

// An existing product of the factory (read only). Its decimal members accept a number or a
// text alike ("12", 12 → 12.0; "abc" → absent) and are written back as decimal text ("12.0").
struct Produto {
    QString codigo;
    QString descricao;
    std::optional<QString> descricaoNf;
    QString situacao = QStringLiteral("A"); // "A" active, anything else inactive
    std::optional<QString> unidadeMedida;
    std::optional<double> quantidadeEstoque;
    std::optional<double> quantidadeProgramada;
    std::optional<double> estoqueMinimo;
    std::optional<double> pesoBruto;   // kg
    std::optional<double> pesoLiquido; // kg
    std::optional<QString> referenciaFabricante;
    std::optional<QString> codigoBarras;
    std::optional<QString> grupo;

    [[nodiscard]] bool ativo() const { return situacao == QLatin1String("A"); }

    static const auto &members()
    {
        static const auto table = std::make_tuple(
            rec::required(&Produto::codigo, "codigo"),
            rec::required(&Produto::descricao, "descricao"),
            rec::optional(&Produto::descricaoNf, "descricaoNf"),
            rec::withDefault(&Produto::situacao, "situacao", QStringLiteral("A")),
            rec::optional(&Produto::unidadeMedida, "unidadeMedida"),
            rec::decimalText(&Produto::quantidadeEstoque, "quantidadeEstoque"),
            rec::decimalText(&Produto::quantidadeProgramada, "quantidadeProgramada"),
            rec::decimalText(&Produto::estoqueMinimo, "estoqueMinimo"),
            rec::decimalText(&Produto::pesoBruto, "pesoBruto"),
            rec::decimalText(&Produto::pesoLiquido, "pesoLiquido"),
            rec::optional(&Produto::referenciaFabricante, "referenciaFabricante"),
            rec::optional(&Produto::codigoBarras, "codigoBarras"),
            rec::optional(&Produto::grupo, "grupo"));
        return table;
    }
    REC_DERIVED_OPERATIONS(Produto)
};

// One BOM line: a component product used by a parent product. The quantity and the loss are
// decimal numbers kept as text, as typed.
struct ProdProdutoBom {
    QString produtoPai;
    QString produtoComp;
    QString quantidade;
    QString perdaPercentual = QStringLiteral("0.00");
    std::optional<QString> observacao;
    QString criadoEm;
    QString atualizadoEm;
    int idUnidadeMed = 0;                        // UnidadeMedida::codigo
    std::optional<QString> produtoCompDescricao; // supplied by the server
    std::optional<QString> unidadeMedidaSigla;   // supplied by the server

    static const auto &members()
    {
        static const auto table = std::make_tuple(
            rec::required(&ProdProdutoBom::produtoPai, "produtoPai"),
            rec::required(&ProdProdutoBom::produtoComp, "produtoComp"),
            rec::required(&ProdProdutoBom::quantidade, "quantidade"),
            rec::withDefault(&ProdProdutoBom::perdaPercentual, "perdaPercentual",
                             QStringLiteral("0.00")),
            rec::optional(&ProdProdutoBom::observacao, "observacao"),
            rec::required(&ProdProdutoBom::criadoEm, "criadoEm"),
            rec::required(&ProdProdutoBom::atualizadoEm, "atualizadoEm"),
            rec::required(&ProdProdutoBom::idUnidadeMed, "idUnidadeMed"),
            rec::optional(&ProdProdutoBom::produtoCompDescricao, "produtoCompDescricao"),
            rec::optional(&ProdProdutoBom::unidadeMedidaSigla, "unidadeMedidaSigla"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdProdutoBom)
};

// The complementary data of a product (at most one per product).
struct ProdItemComplemento {
    QString codigo;
    std::optional<QString> idProduto;
    std::optional<QString> deposito;
    std::optional<QString> prodImagem; // file name of the product's PDF in the file store
    std::optional<int> tipoMaterial;   // TipoMaterial::codigo
    std::optional<QString> idEmpresa;  // never set by this client
    std::optional<int> idCiclo;        // Ciclo::codCiclo
    std::optional<int> tipoSubproduto; // TipoSubproduto::codigo
    std::optional<int> idCor;          // Cor::codigo

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&ProdItemComplemento::codigo, "codigo"),
                            rec::optional(&ProdItemComplemento::idProduto, "idProduto"),
                            rec::optional(&ProdItemComplemento::deposito, "deposito"),
                            rec::optional(&ProdItemComplemento::prodImagem, "prodImagem"),
                            rec::optional(&ProdItemComplemento::tipoMaterial, "tipoMaterial"),
                            rec::optional(&ProdItemComplemento::idEmpresa, "idEmpresa"),
                            rec::optional(&ProdItemComplemento::idCiclo, "idCiclo"),
                            rec::optional(&ProdItemComplemento::tipoSubproduto, "tipoSubproduto"),
                            rec::optional(&ProdItemComplemento::idCor, "idCor"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdItemComplemento)
};

// The mould data of a product (at most one per product).
struct ProdMolde {
    QString codigo;
    std::optional<QString> idEmpresa;
    std::optional<QString> tempInferior; // free text
    std::optional<QString> tempSuperior; // free text
    std::optional<int> molde;
    int qtdProdMolde = 1; // pieces per mould cycle
    QString idProduto;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&ProdMolde::codigo, "codigo"),
                            rec::optional(&ProdMolde::idEmpresa, "idEmpresa"),
                            rec::optional(&ProdMolde::tempInferior, "tempInferior"),
                            rec::optional(&ProdMolde::tempSuperior, "tempSuperior"),
                            rec::optional(&ProdMolde::molde, "molde"),
                            rec::withDefault(&ProdMolde::qtdProdMolde, "qtdProdMolde", 1),
                            rec::required(&ProdMolde::idProduto, "idProduto"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdMolde)
};

// The production time of a product on one machine ("HH:MM:SS" as entered; not checked).
struct ProdTempoProducao {
    QString codigo;
    int idMaquina = 0; // Maquina::codigo
    std::optional<QString> tempo;
    std::optional<QString> idProduto;
    std::optional<QString> idEmpresa;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&ProdTempoProducao::codigo, "codigo"),
                            rec::required(&ProdTempoProducao::idMaquina, "idMaquina"),
                            rec::optional(&ProdTempoProducao::tempo, "tempo"),
                            rec::optional(&ProdTempoProducao::idProduto, "idProduto"),
                            rec::optional(&ProdTempoProducao::idEmpresa, "idEmpresa"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdTempoProducao)
};

// The quality data of a product (at most one per product).
struct ProdQualidade {
    QString codigo;
    std::optional<QString> idEmpresa;
    std::optional<QString> cotaControlada; // free text
    QString idProduto;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&ProdQualidade::codigo, "codigo"),
                            rec::optional(&ProdQualidade::idEmpresa, "idEmpresa"),
                            rec::optional(&ProdQualidade::cotaControlada, "cotaControlada"),
                            rec::required(&ProdQualidade::idProduto, "idProduto"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdQualidade)
};

// The shipping data of a product (at most one per product).
struct ProdExpedicao {
    QString codigo;
    std::optional<QString> idEmpresa;
    std::optional<int> qtdPcCx; // pieces per box
    std::optional<int> tamCx;   // box size
    std::optional<double> altura;
    std::optional<double> largura;
    std::optional<double> espessura;
    std::optional<QString> pesoLiquido; // kept as text
    QString idProduto;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&ProdExpedicao::codigo, "codigo"),
                            rec::optional(&ProdExpedicao::idEmpresa, "idEmpresa"),
                            rec::optional(&ProdExpedicao::qtdPcCx, "qtdPcCx"),
                            rec::optional(&ProdExpedicao::tamCx, "tamCx"),
                            rec::optional(&ProdExpedicao::altura, "altura"),
                            rec::optional(&ProdExpedicao::largura, "largura"),
                            rec::optional(&ProdExpedicao::espessura, "espessura"),
                            rec::optional(&ProdExpedicao::pesoLiquido, "pesoLiquido"),
                            rec::required(&ProdExpedicao::idProduto, "idProduto"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdExpedicao)
};

// One technical sheet (a revision of the product's sheet).
struct ProdFichaProduto {
    QString codigo;
    std::optional<QString> idEmpresa;
    std::optional<QString> acoes;
    std::optional<QString> imagem; // file name of the drawing's PDF in the file store
    std::optional<int> nrRevisao;
    std::optional<QString> codigoFicha;
    std::optional<QString> data; // "YYYY-MM-DD" when entered through the client
    QString idProduto;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&ProdFichaProduto::codigo, "codigo"),
                            rec::optional(&ProdFichaProduto::idEmpresa, "idEmpresa"),
                            rec::optional(&ProdFichaProduto::acoes, "acoes"),
                            rec::optional(&ProdFichaProduto::imagem, "imagem"),
                            rec::optional(&ProdFichaProduto::nrRevisao, "nrRevisao"),
                            rec::optional(&ProdFichaProduto::codigoFicha, "codigoFicha"),
                            rec::optional(&ProdFichaProduto::data, "data"),
                            rec::required(&ProdFichaProduto::idProduto, "idProduto"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdFichaProduto)
};

// Everything stored about one product, in one answer. The product stays the raw JSON object.
struct ProdutoCompleto {
    QJsonObject produto;
    std::optional<QList<ProdProdutoBom>> bom;
    std::optional<QList<ProdTempoProducao>> temposProducao;
    std::optional<ProdQualidade> qualidade;
    std::optional<ProdExpedicao> expedicao;
    std::optional<ProdMolde> molde;
    std::optional<ProdItemComplemento> complementos; // one record, despite the plural
    std::optional<QList<ProdFichaProduto>> fichaTecnica;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&ProdutoCompleto::produto, "produto"),
                            rec::optional(&ProdutoCompleto::bom, "bom"),
                            rec::optional(&ProdutoCompleto::temposProducao, "temposProducao"),
                            rec::optional(&ProdutoCompleto::qualidade, "qualidade"),
                            rec::optional(&ProdutoCompleto::expedicao, "expedicao"),
                            rec::optional(&ProdutoCompleto::molde, "molde"),
                            rec::optional(&ProdutoCompleto::complementos, "complementos"),
                            rec::optional(&ProdutoCompleto::fichaTecnica, "fichaTecnica"));
        return table;
    }
    REC_DERIVED_OPERATIONS(ProdutoCompleto)
};

// --- lookup lists ----------------------------------------------------------------------------

struct UnidadeMedida {
    int codigo = 0;
    QString sigla;
    QString descricao;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&UnidadeMedida::codigo, "codigo"),
                            rec::required(&UnidadeMedida::sigla, "sigla"),
                            rec::required(&UnidadeMedida::descricao, "descricao"));
        return table;
    }
    REC_DERIVED_OPERATIONS(UnidadeMedida)
};

struct TipoMaterial {
    int codigo = 0;
    QString descricao;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&TipoMaterial::codigo, "codigo"),
                            rec::required(&TipoMaterial::descricao, "descricao"));
        return table;
    }
    REC_DERIVED_OPERATIONS(TipoMaterial)
};

// A production cycle (its key is `codCiclo`).
struct Ciclo {
    int codCiclo = 0;
    QString descricao;

    static const auto &members()
    {
        static const auto table = std::make_tuple(rec::required(&Ciclo::codCiclo, "codCiclo"),
                                                  rec::required(&Ciclo::descricao, "descricao"));
        return table;
    }
    REC_DERIVED_OPERATIONS(Ciclo)
};

struct TipoSubproduto {
    int codigo = 0;
    QString descricao;

    static const auto &members()
    {
        static const auto table =
            std::make_tuple(rec::required(&TipoSubproduto::codigo, "codigo"),
                            rec::required(&TipoSubproduto::descricao, "descricao"));
        return table;
    }
    REC_DERIVED_OPERATIONS(TipoSubproduto)
};

struct Cor {
    int codigo = 0;
    QString descricao;
    std::optional<QString> hexColor;

    static const auto &members()
    {
        static const auto table = std::make_tuple(rec::required(&Cor::codigo, "codigo"),
                                                  rec::required(&Cor::descricao, "descricao"),
                                                  rec::optional(&Cor::hexColor, "hexColor"));
        return table;
    }
    REC_DERIVED_OPERATIONS(Cor)
};

// A machine as listed for product models (not the production machine record).
struct Maquina {
    int codigo = 0;
    QString nome;
    std::optional<QString> descricao;
    bool ativo = true;

    static const auto &members()
    {
        static const auto table = std::make_tuple(rec::required(&Maquina::codigo, "codigo"),
                                                  rec::required(&Maquina::nome, "nome"),
                                                  rec::optional(&Maquina::descricao, "descricao"),
                                                  rec::withDefault(&Maquina::ativo, "ativo", true));
        return table;
    }
    REC_DERIVED_OPERATIONS(Maquina)
};

// The decimal text form used for every floating-point value of these records on screen:
// the value as "12.0", "2.5", or "N/A" when absent.
[[nodiscard]] QString decimalOuNA(const std::optional<double> &value);

} // namespace produtomodelo

Q_DECLARE_METATYPE(produtomodelo::Produto)
Q_DECLARE_METATYPE(produtomodelo::ProdProdutoBom)
Q_DECLARE_METATYPE(produtomodelo::TipoSubproduto)
