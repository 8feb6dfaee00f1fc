#pragma once

#include "core/planilha/workbook.h"
#include "core/services/excel_op_service.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Turning a customer order sheet into a work list of OPs: finding the order, line and material
// columns by their titles, inserting the OP columns at the left, building the lookup items, and
// writing each order line's OP and sub-OPs into the sheet (with extra rows for further sub-OPs).
// No widgets: the table dialog and the headless mode share it.
namespace planilha {

// Column indices found in the title row (-1: not found). The rightmost match of each rule wins.
struct Cabecalho {
    int combinada = -1; // "Pedido/Linha"
    int pedido = -1;
    int linha = -1;
    int material = -1;
};
[[nodiscard]] Cabecalho detectarCabecalho(const Sheet &sheet);

// Whether a sheet is processed in delivery-date mode (it gets a "Data Entrega" column).
[[nodiscard]] bool modoDataEntrega(const QString &sheetName);

// What the first steps prepared: the item rows (after the inserted columns) and the request.
struct Preparacao {
    bool dataEntrega = false;
    int colunasInseridas = 0;
    std::vector<int> linhasDosItens; // the sheet row of each request item, ascending
    ExcelOpBatchRequest request;
};

// Checks the sheet (AppException with the user's message, the sheet unchanged), inserts the OP
// columns with their titles, and builds the request items. When no row gives an item, throws
// after the columns were inserted.
[[nodiscard]] Preparacao preparar(Sheet &sheet, const QString &sheetName);

// Writes the answer into the sheet. An answer whose size differs from the request writes nothing
// and throws. Sub-OP rows beyond the sheet's row limit are dropped and counted.
struct Escrita {
    int subOpsNaoInseridas = 0;
};
Escrita escreverResultados(Sheet &sheet, const Preparacao &prep, const ExcelOpBatchResponse &answer,
                           const std::function<void(double)> &progress = {});

// The column widths of a processed sheet (character units), by sheet name.
void configurarLargurasColunas(Sheet &sheet, const QString &sheetName);

// The whole processing of one sheet of a workbook, with a lookup and progress. Failures are
// exceptions whose text the caller shows; RequestCancelledError when the lookup was abandoned.
struct Ganchos {
    std::function<void(double)> progress; // 0.0 to 1.0
    std::function<void()> antesDeMudar;   // the sheet is about to change
    std::function<void()> depoisDeMudar;  // the sheet changed
};
using Busca = std::function<QCoro::Task<ExcelOpBatchResponse>(ExcelOpBatchRequest)>;
QCoro::Task<void> processar(std::shared_ptr<Workbook> workbook, QString sheetName, Busca busca,
                            Ganchos ganchos = {});

// Date text: "-" for an absent or empty text; an ISO 8601 date or date-time as "dd/MM/yyyy"
// (a date-time with a zone in the given local zone, a plain date as the calendar date); any
// other text unchanged.
[[nodiscard]] QString formatarData(const std::optional<QString> &text,
                                   const QTimeZone &local = QTimeZone::systemTimeZone());

// Printing helpers.
[[nodiscard]] QString capitalizeTwoWords(const QString &text);
// A column title without its parenthesised parts (and the blanks before them).
[[nodiscard]] QString limparTitulo(const QString &title);
// The printed text of a body cell, by column and sheet.
[[nodiscard]] QString textoImpresso(const QString &sheetName, int column, const QString &text,
                                    const QTimeZone &local = QTimeZone::systemTimeZone());
// Relative print width of a column, or 0 when the sheet's table has none for it.
[[nodiscard]] double larguraImpressao(const QString &sheetName, int column);

// Export helpers.
// Every empty cell up to the sheet's width becomes an empty text cell.
void limparCelulasNulas(Sheet &sheet);
// The suggested name of an export: a trailing ".xlsx" (any case) becomes
// "_processado_<yyyyMMdd_HHmmss>.xlsx"; other names get that after their base name.
[[nodiscard]] QString nomeSugerido(const QString &fileName, const QDateTime &now);

} // namespace planilha
