/*
 * Fills an order spreadsheet with production-order data fetched in one batch, and formats its
 * cells for printing. processar drives the work: preparar checks the titles, inserts the result
 * columns and collects the request; the lookup is awaited; escreverResultados writes the answers
 * and configurarLargurasColunas sets the widths. Preparacao links the steps, because it remembers
 * which sheet row each request item came from, and answers are matched to items by position alone.
 * The remaining functions handle dates, titles, print widths and the suggested file name, and the
 * sheet name selects the layout in several of them.
 */
#include "core/planilha/excel_processamento.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/helper/number_text.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace planilha {

namespace {

const QString kPlanilha1 = QStringLiteral("Planilha1");
const QString kPlanilha2 = QStringLiteral("Planilha2");
const QString kNaoEncontrado = QStringLiteral("Não encontrado");
const QString kNA = QStringLiteral("N/A");

// A row may hold fewer cells than the sheet has columns, so it is grown to reach `column` before
// writing; the cells in between are default ones.
void setCell(Row &row, int column, const Cell &cell)
{
    if (static_cast<std::size_t>(column) >= row.size()) {
        row.resize(static_cast<std::size_t>(column) + 1);
    }
    row[static_cast<std::size_t>(column)] = cell;
}

void setText(Row &row, int column, const QString &text)
{
    setCell(row, column, Cell::text(text));
}

void setWhole(Row &row, int column, qint64 value)
{
    if (static_cast<std::size_t>(column) >= row.size()) {
        row.resize(static_cast<std::size_t>(column) + 1);
    }
    row[static_cast<std::size_t>(column)] = Cell::whole(value);
}

struct OpStatus {
    qint64 codOp;
    std::optional<QString> status;
};

} // namespace

// Finds columns by words contained in the lower-cased titles of the first row. If several titles
// match the same kind, the last one wins. preparar reads a negative index as "not found".
Cabecalho detectarCabecalho(const Sheet &sheet)
{
    Cabecalho h;
    if (sheet.rowCount() == 0) {
        return h;
    }
    const Row &titles = sheet.rows().front();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const QString t = titles[i].toText().toLower();
        const int c = static_cast<int>(i);
        const bool pedido = t.contains(u"pedido");
        const bool linha = t.contains(u"linha");
        // The combined case must be tested first: "Pedido/Linha" contains both words and would
        // otherwise be taken for a plain order column.
        if (pedido && linha) {
            h.combinada = c;
        } else if (pedido) {
            h.pedido = c;
        } else if (linha) {
            h.linha = c;
        } else if (t.contains(u"material")) {
            h.material = c;
        }
    }
    return h;
}

bool modoDataEntrega(const QString &sheetName)
{
    return sheetName == kPlanilha2;
}

// The title and column-limit checks run before the sheet is touched. The check for valid items
// comes after the insertion, so an exception from here can leave a sheet that already has the new
// columns.
Preparacao preparar(Sheet &sheet, const QString &sheetName)
{
    if (sheet.rowCount() == 0) {
        throw AppException(QStringLiteral("Nenhum dado encontrado na planilha"));
    }
    const Cabecalho h = detectarCabecalho(sheet);
    const bool formato2 = h.combinada >= 0;
    const bool formato1 = h.pedido >= 0 && h.linha >= 0;
    if (!formato1 && !formato2) {
        throw AppException(
            QStringLiteral("Colunas obrigatórias não encontradas.\n"
                           "Formato aceito 1: Colunas \"Pedido\", \"Linha\" e \"Material\"\n"
                           "Formato aceito 2: Colunas \"Pedido/Linha\" e \"Material\""));
    }
    if (h.material < 0) {
        throw AppException(
            QStringLiteral("Coluna \"Material\" não encontrada. Esta coluna é obrigatória."));
    }
    Preparacao prep;
    prep.dataEntrega = modoDataEntrega(sheetName);
    const int n = prep.dataEntrega ? 5 : 4;
    prep.colunasInseridas = n;
    if (sheet.columnCount() + n > Sheet::kMaxColumns) {
        throw AppException(
            QStringLiteral("A planilha tem %1 colunas; não cabem mais %2 (limite de %3 colunas)")
                .arg(sheet.columnCount())
                .arg(n)
                .arg(Sheet::kMaxColumns));
    }

    sheet.insertColumnsAtStart(n);
    Row &titles = sheet.mutableRows().front();
    setText(titles, 0, QStringLiteral("OP"));
    setText(titles, 1, QStringLiteral("Status"));
    setText(titles, 2, QStringLiteral("Sub OP"));
    setText(titles, 3, QStringLiteral("Status"));
    if (prep.dataEntrega) {
        setText(titles, 4, QStringLiteral("Data Entrega"));
    }
    sheet.invalidateWidth();

    // The titles were located before the insertion, so every index moves right by n: "Pedido" at 0
    // becomes 4 when four columns are inserted. The sum for a column that was not found means
    // nothing, and the format test below keeps it from being read.
    const int combinada = h.combinada + n;
    const int pedidoCol = h.pedido + n;
    const int linhaCol = h.linha + n;
    const int materialCol = h.material + n;
    for (int r = 1; r < sheet.rowCount(); ++r) {
        QString pedido;
        int linha = 0;
        // When a sheet has the combined column as well as separate ones, the combined column is
        // used.
        if (formato2) {
            const QString combined = sheet.text(combinada, r);
            if (combined.contains(u'/')) {
                const QStringList parts = combined.split(u'/');
                if (parts.size() >= 2) {
                    pedido = parts.at(0).trimmed();
                    linha = numtext::parseWhole(parts.at(1).trimmed()).value.value_or(0);
                }
            }
        } else {
            pedido = sheet.text(pedidoCol, r).trimmed();
            const Cell &linhaCell = sheet.cell(linhaCol, r);
            if (linhaCell.kind() == CellKind::Whole) { // the usual case, without a text round trip
                const qint64 v = linhaCell.wholeValue();
                // The range test comes before the narrowing cast, so a number too large for int
                // becomes 0 and the row is skipped instead of wrapping to another line number.
                linha = v > 0 && v <= std::numeric_limits<int>::max() ? static_cast<int>(v) : 0;
            } else {
                linha = numtext::parseWhole(linhaCell.toText()).value.value_or(0);
            }
        }
        const QString material = sheet.text(materialCol, r).trimmed();
        // Incomplete rows stay in the sheet but are not requested. The two lists grow together, so
        // index i in both means the same item, and the row numbers are ascending;
        // escreverResultados depends on both facts.
        if (!pedido.isEmpty() && !material.isEmpty() && linha > 0) {
            prep.linhasDosItens.push_back(r);
            prep.request.itens.append(ExcelOpRequest{pedido, linha, material});
        }
    }
    if (prep.request.itens.isEmpty()) {
        throw AppException(QStringLiteral("Nenhum dado válido encontrado para processar"));
    }
    return prep;
}

// Writes each result into its item's row and adds one row for each further sub-OP. Returns how
// many sub-OPs found no room.
Escrita escreverResultados(Sheet &sheet, const Preparacao &prep, const ExcelOpBatchResponse &answer,
                           const std::function<void(double)> &progress)
{
    const qsizetype total = answer.resultados.size();
    // Results carry no check against their item here, so a different count would put answers on
    // the wrong orders. It is refused before any row changes.
    if (total != prep.request.itens.size()) {
        throw AppException(
            QStringLiteral(
                "Erro ao buscar OPs em lote: o servidor devolveu %1 resultados para %2 itens")
                .arg(total)
                .arg(prep.request.itens.size()));
    }
    const int n = prep.colunasInseridas;
    Escrita escrita;
    // Statuses, dates and markers repeat over thousands of rows: every cell shares one copy of
    // each text (the answer's own copies were made by the decoder and go away with it).
    QHash<QString, Cell> shared;
    // Returns a reference into the hash that a later insertion may invalidate, so each call's
    // result has to be copied into a cell before the next call.
    auto texto = [&shared](const QString &t) -> const Cell & {
        auto it = shared.constFind(t);
        if (it == shared.constEnd()) {
            it = shared.insert(t, Cell::text(QString(t.constData(), t.size()))); // our own copy
        }
        return *it;
    };
    const Cell naoEncontrado = Cell::text(kNaoEncontrado);
    const Cell na = Cell::text(kNA);
    const Cell traco = Cell::text(QStringLiteral("-"));
    const Cell vazio = Cell::text(QString());
    std::vector<Row> &rows = sheet.mutableRows();
    // The rows are rebuilt in one pass: each result's row is followed by its extra sub-OP rows,
    // so inserting rows costs one move of every row, not one per inserted row.
    std::size_t extraFree = static_cast<std::size_t>(Sheet::kMaxRows) - rows.size();
    std::vector<Row> out;
    out.reserve(rows.size() + std::min<std::size_t>(extraFree, static_cast<std::size_t>(total)));
    std::size_t next = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Every row moves across, including the titles and rows that were not requested. `r`
        // counts the old rows, so the stored row numbers stay correct however many rows are added
        // to `out`.
        out.push_back(std::move(rows[r]));
        // `next` is the first item not yet written. Comparing only that one is enough because the
        // stored rows are ascending.
        if (next >= prep.linhasDosItens.size() ||
            static_cast<std::size_t>(prep.linhasDosItens[next]) != r) {
            continue;
        }
        const ExcelOpResponseItem &res = answer.resultados.at(static_cast<qsizetype>(next));
        std::optional<OpStatus> principal;
        std::vector<OpStatus> subOps;
        const QList<SubOpData> servidor = res.subOps.value_or(QList<SubOpData>());
        // In delivery-date mode the main OP and the sub-OPs form one list without repeated codes,
        // sorted by code, and the lowest becomes the main one. Main 30 with subs 12, 30 and 25
        // gives main 12 and subs 25 and 30.
        if (prep.dataEntrega) {
            std::vector<OpStatus> todas;
            if (res.codOp) {
                todas.push_back(OpStatus{*res.codOp, res.status});
            }
            for (const SubOpData &s : servidor) {
                // The main OP was added first, so its own status is kept when the server repeats
                // it among the sub-OPs.
                if (std::none_of(todas.begin(), todas.end(),
                                 [&](const OpStatus &o) { return o.codOp == s.codOp; })) {
                    todas.push_back(OpStatus{s.codOp, s.status});
                }
            }
            std::stable_sort(todas.begin(), todas.end(), [](const OpStatus &a, const OpStatus &b) {
                return a.codOp < b.codOp;
            });
            if (!todas.empty()) {
                principal = todas.front();
                subOps.assign(todas.begin() + 1, todas.end());
            }
        } else {
            if (res.codOp) {
                principal = OpStatus{*res.codOp, res.status};
            }
            for (const SubOpData &s : servidor) {
                // In this mode the server's main OP stays the main one and the sub-OPs keep the
                // answer's order; only entries repeating the main code are dropped. Without a main
                // OP all of them are kept.
                if (!res.codOp || s.codOp != *res.codOp) {
                    subOps.push_back(OpStatus{s.codOp, s.status});
                }
            }
        }

        // This reference is valid only until the next push_back into `out`, which is why the
        // extra-row loop below goes through out.back().
        Row &row = out.back();
        if (principal) {
            setWhole(row, 0, principal->codOp);
            setCell(row, 1, principal->status ? texto(*principal->status) : na);
        } else {
            setCell(row, 0, naoEncontrado);
            setCell(row, 1, na);
        }
        if (!subOps.empty()) {
            setWhole(row, 2, subOps.front().codOp);
            // The first sub-OP shares the order's own row, so it never needs an extra one.
            setCell(row, 3, subOps.front().status ? texto(*subOps.front().status) : na);
        } else if (res.temSubproduto) {
            // A sub-product is expected but none was listed, which is shown differently from the
            // "-" of an item that has none.
            setCell(row, 2, naoEncontrado);
            setCell(row, 3, na);
        } else {
            setCell(row, 2, traco);
            setCell(row, 3, traco);
        }
        if (prep.dataEntrega) {
            setCell(row, 4, texto(formatarData(res.dataEntrega)));
        }
        for (std::size_t s = 1; s < subOps.size(); ++s) {
            // Once the row limit is reached the rest of this item's sub-OPs are counted and
            // skipped. With five sub-OPs and s = 3, two are dropped. Later items still get their
            // own rows written.
            if (extraFree == 0) {
                const auto dropped = static_cast<int>(subOps.size() - s);
                escrita.subOpsNaoInseridas += dropped;
                OLOG(lcApp) << QStringLiteral(
                                   "Erro ao processar SubOPs adicionais: a planilha chegou a %1 "
                                   "linhas; %2 Sub OP(s) da linha %3 ficaram de fora")
                                   .arg(Sheet::kMaxRows)
                                   .arg(dropped)
                                   .arg(r + 1);
                break;
            }
            --extraFree;
            // Copies the previous output row, so the order's own columns are repeated beside each
            // sub-OP. A row narrower than the inserted columns is replaced by a blank one of that
            // width.
            Row extra = out.back().size() > static_cast<std::size_t>(n)
                            ? out.back()
                            : Row(static_cast<std::size_t>(n));
            // Blank texts for the inserted columns; the order line's own cells stay as copied.
            setCell(extra, 0, vazio);
            setCell(extra, 1, vazio);
            setWhole(extra, 2, subOps[s].codOp);
            setCell(extra, 3, subOps[s].status ? texto(*subOps[s].status) : na);
            if (prep.dataEntrega) {
                setCell(extra, 4, vazio);
            }
            out.push_back(std::move(extra));
        }
        // Covers the span from 0.6 towards 0.9: item 50 of 100 reports 0.75. The sheet's rows are
        // partly moved out at this point, so the callback must not read the sheet.
        if (progress) {
            progress(0.6 + 0.3 * static_cast<double>(next) / static_cast<double>(total));
        }
        ++next;
    }
    rows = std::move(out);
    sheet.invalidateWidth();
    return escrita;
}

// Column numbers here count the inserted columns, so the tables only fit after preparar has run.
// Other sheet names get one width for the first 20 columns.
void configurarLargurasColunas(Sheet &sheet, const QString &sheetName)
{
    if (sheetName == kPlanilha1) {
        static const double w[] = {12, 12, 12, 12, 20, 12, 15, 35, 10, 12, 18, 12, 18, 25};
        for (int c = 0; c < static_cast<int>(std::size(w)); ++c) {
            sheet.setColumnWidth(c, w[c]);
        }
    } else if (sheetName == kPlanilha2) {
        static const double w[] = {12, 12, 12, 12, 18, 18, 35, 10, 25, 20, 12, 20};
        for (int c = 0; c < static_cast<int>(std::size(w)); ++c) {
            sheet.setColumnWidth(c, w[c]);
        }
    } else {
        for (int c = 0; c < 20; ++c) {
            sheet.setColumnWidth(c, 15);
        }
    }
}

// The parameters are taken by value so that they live in the coroutine's frame across the await.
// Each antesDeMudar call is paired with a depoisDeMudar call, also when a step throws.
QCoro::Task<void> processar(std::shared_ptr<Workbook> workbook, QString sheetName, Busca busca,
                            Ganchos ganchos)
{
    auto progress = [&](double p) {
        if (ganchos.progress) {
            ganchos.progress(p);
        }
    };
    auto mudando = [&] {
        if (ganchos.antesDeMudar) {
            ganchos.antesDeMudar();
        }
    };
    auto mudou = [&] {
        if (ganchos.depoisDeMudar) {
            ganchos.depoisDeMudar();
        }
    };
    Sheet *sheet = workbook->sheet(sheetName);
    if (!sheet || sheet->rowCount() == 0) {
        throw AppException(QStringLiteral("Nenhum dado encontrado na planilha"));
    }
    Preparacao prep;
    mudando();
    try {
        prep = preparar(*sheet, sheetName);
    } catch (...) {
        // preparar may already have inserted columns when it throws, so the change is still
        // announced.
        mudou();
        throw;
    }
    // The change is closed before the await, so the lookup does not run inside an open one.
    mudou();

    progress(0.3);
    QCoro::Task<ExcelOpBatchResponse> lookup = busca(prep.request);
    const ExcelOpBatchResponse answer = co_await lookup;
    progress(0.6);

    // The workbook is shared with the caller, so it is still here; the sheet may not be if a
    // caller removed it meanwhile (no caller does), so look it up again.
    sheet = workbook->sheet(sheetName);
    if (!sheet) {
        throw AppException(QStringLiteral("Nenhum dado encontrado na planilha"));
    }
    mudando();
    Escrita escrita;
    try {
        escrita = escreverResultados(*sheet, prep, answer, progress);
    } catch (...) {
        mudou();
        throw;
    }
    progress(0.9);
    configurarLargurasColunas(*sheet, sheetName);
    mudou();
    // Reported only after the sheet is complete and the change closed: what fitted stays written,
    // but the caller gets an exception and progress never reaches 1.0.
    if (escrita.subOpsNaoInseridas > 0) {
        throw AppException(QStringLiteral("%1 Sub OP(s) não couberam na planilha")
                               .arg(escrita.subOpsNaoInseridas));
    }
    progress(1.0);
}

// Gives "-" for missing text and hands back the original text, untrimmed, whenever it is not a
// recognised, valid date.
QString formatarData(const std::optional<QString> &text, const QTimeZone &local)
{
    if (!text || text->isEmpty()) {
        return QStringLiteral("-");
    }
    const QString t = text->trimmed();
    // A plain date has no zone and is never converted, since that could move it to another day.
    // "2025-02-30" fits the pattern but is not a real date, so it comes back unchanged.
    static const QRegularExpression dateOnly(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    if (dateOnly.match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : *text;
    }
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}(:?\d{2})?)?$)"));
    if (!dateTime.match(t).hasMatch()) {
        return *text;
    }
    QString iso = t;
    // The pattern guarantees a ten-character date followed by "T" or a space, so index 10 is the
    // separator.
    iso[10] = u'T';
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        return *text;
    }
    // A time with "Z" or an offset is moved to `local` first, which can change the day:
    // 2025-03-01T01:00:00Z at UTC-3 prints 28/02/2025. A time without a zone is taken as already
    // local.
    if (dt.timeSpec() != Qt::LocalTime) {
        dt = dt.toTimeZone(local);
    }
    return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString capitalizeTwoWords(const QString &text)
{
    if (text.isEmpty()) {
        return text;
    }
    QStringList words = text.split(u' ');
    // Only the first two pieces change: "PARAFUSO SEXTAVADO INOX" becomes "Parafuso Sextavado
    // INOX". Double spaces produce an empty piece that counts as one of the two, and joining
    // restores the spacing.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        const QString &w = words.at(i);
        if (!w.isEmpty()) {
            words[i] = w.left(1).toUpper() + w.mid(1).toLower();
        }
    }
    return words.join(u' ');
}

QString limparTitulo(const QString &title)
{
    // The lazy match ends at the nearest closing bracket, so each group goes separately, with the
    // spaces before it: "Peso (kg) total (un)" becomes "Peso total".
    static const QRegularExpression parenthesised(QStringLiteral(R"(\s*\([^\n]+?\))"));
    QString out = title;
    return out.remove(parenthesised);
}

QString textoImpresso(const QString &sheetName, int column, const QString &text,
                      const QTimeZone &local)
{
    // Column 7 is capitalised on every sheet, column 6 only on the second layout. Like the widths,
    // these positions include the inserted columns.
    if (column == 7 || (column == 6 && sheetName == kPlanilha2)) {
        return capitalizeTwoWords(text);
    }
    if (((column == 10 || column == 12) && sheetName == kPlanilha1) ||
        (column == 4 && sheetName == kPlanilha2)) {
        return formatarData(text, local);
    }
    return text;
}

// Columns beyond the layout's table, and negative ones, get width 0. Every sheet other than
// kPlanilha1 uses the second table.
double larguraImpressao(const QString &sheetName, int column)
{
    static const double p1[] = {4, 4, 4.5, 4, 7, 4, 5, 7, 2.5, 2.8, 5.2, 2.9, 5.2, 6};
    static const double outras[] = {3.8, 3.8, 4, 3.8, 4.5, 5, 7, 3, 4.8, 7, 4, 5};
    if (column < 0) {
        return 0;
    }
    if (sheetName == kPlanilha1) {
        return column < static_cast<int>(std::size(p1)) ? p1[column] : 0;
    }
    return column < static_cast<int>(std::size(outras)) ? outras[column] : 0;
}

void limparCelulasNulas(Sheet &sheet)
{
    const auto width = static_cast<std::size_t>(sheet.columnCount());
    for (Row &row : sheet.mutableRows()) {
        // Short rows are padded first, so the loop below also reaches cells that were never
        // stored.
        if (row.size() < width) {
            row.resize(width);
        }
        for (Cell &c : row) {
            if (c.isEmpty()) {
                c = Cell::text(QString());
            }
        }
    }
}

QString nomeSugerido(const QString &fileName, const QDateTime &now)
{
    const QString sufixo = QStringLiteral("_processado_") +
                           now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                           QStringLiteral(".xlsx");
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        // Drops the five characters of ".xlsx" in any case: "pedidos.XLSX" at 14:05:09 on 1 March
        // 2025 gives "pedidos_processado_20250301_140509.xlsx".
        return fileName.left(fileName.size() - 5) + sufixo;
    }
    const QFileInfo info(fileName);
    // Only the part after the last dot is removed, so "a.b.csv" keeps "a.b". A name that is
    // nothing but an extension leaves an empty base, replaced by "planilha".
    const QString base = info.suffix().isEmpty()
                             ? fileName
                             : fileName.left(fileName.size() - info.suffix().size() - 1);
    return (base.isEmpty() ? QStringLiteral("planilha") : base) + sufixo;
}

} // namespace planilha
