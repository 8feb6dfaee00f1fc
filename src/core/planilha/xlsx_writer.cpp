#include "core/planilha/xlsx_writer.h"

#include "core/helper/errors.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>
#include <xlsxwriter.h>

namespace {

[[noreturn]] void fail(const QString &detail)
{
    throw AppException(QStringLiteral("Erro ao codificar Excel: ") + detail);
}

QString lxwText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

namespace xlsx {

QByteArray write(const Workbook &workbook)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvanto-xlsx-XXXXXX"));
    if (!dir.isValid()) {
        fail(QStringLiteral("pasta temporária indisponível"));
    }
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("planilha.xlsx")));
    QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    options.use_zip64 = LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb) {
        fail(QStringLiteral("não foi possível criar o livro"));
    }
    bool closed = false;
    auto abandon = [&] {
        if (!closed) {
            closed = true;
            workbook_close(wb);
        }
    };
    try {
        lxw_format *dateFormat = workbook_add_format(wb);
        format_set_num_format(dateFormat, "dd/mm/yyyy");
        lxw_format *dateTimeFormat = workbook_add_format(wb);
        format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm:ss");

        for (const QString &name : workbook.sheetNames()) {
            const Sheet *sheet = workbook.sheet(name);
            const QByteArray sheetName = name.toUtf8();
            lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.constData());
            if (!ws) {
                fail(QStringLiteral("nome de planilha inválido: \"%1\"").arg(name));
            }
            for (const auto &[column, width] : sheet->columnWidths()) {
                worksheet_set_column(ws, static_cast<lxw_col_t>(column),
                                     static_cast<lxw_col_t>(column), width, nullptr);
            }
            const auto &rows = sheet->rows();
            QByteArray utf8;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const Row &row = rows[r];
                for (std::size_t c = 0; c < row.size(); ++c) {
                    const Cell &cell = row[c];
                    const auto lr = static_cast<lxw_row_t>(r);
                    const auto lc = static_cast<lxw_col_t>(c);
                    lxw_error e = LXW_NO_ERROR;
                    switch (cell.kind()) {
                    case CellKind::Empty:
                        continue;
                    case CellKind::Text:
                    case CellKind::Error:
                        if (cell.rawText().isEmpty()) {
                            continue; // an empty text is a blank cell in the file
                        }
                        utf8 = cell.rawText().toUtf8();
                        e = worksheet_write_string(ws, lr, lc, utf8.constData(), nullptr);
                        break;
                    case CellKind::Whole:
                        e = worksheet_write_number(ws, lr, lc,
                                                   static_cast<double>(cell.wholeValue()), nullptr);
                        break;
                    case CellKind::Decimal:
                        e = worksheet_write_number(ws, lr, lc, cell.decimalValue(), nullptr);
                        break;
                    case CellKind::Date:
                        e = worksheet_write_number(ws, lr, lc, cell.serialValue(),
                                                   cell.hasTimeOfDay() ? dateTimeFormat
                                                                       : dateFormat);
                        break;
                    case CellKind::Bool:
                        e = worksheet_write_boolean(ws, lr, lc, cell.boolValue() ? 1 : 0, nullptr);
                        break;
                    }
                    if (e != LXW_NO_ERROR) {
                        fail(QStringLiteral("célula %1%2 da planilha \"%3\": %4")
                                 .arg(columnLetters(static_cast<int>(c)))
                                 .arg(r + 1)
                                 .arg(name, lxwText(e)));
                    }
                }
            }
        }
        closed = true;
        const lxw_error e = workbook_close(wb);
        if (e != LXW_NO_ERROR) {
            fail(lxwText(e));
        }
    } catch (...) {
        abandon();
        throw;
    }
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly)) {
        throw AppException(QStringLiteral("Erro ao codificar Excel"));
    }
    QByteArray bytes = f.readAll();
    if (bytes.isEmpty()) {
        throw AppException(QStringLiteral("Erro ao codificar Excel"));
    }
    return bytes;
}

void saveAtomically(const QByteArray &bytes, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw AppException(
            QStringLiteral("não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw AppException(QStringLiteral("não foi possível gravar \"%1\": %2").arg(path, why));
    }
    if (!file.commit()) {
        throw AppException(
            QStringLiteral("não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
    }
}

void writeFile(const Workbook &workbook, const QString &path)
{
    saveAtomically(write(workbook), path);
}

} // namespace xlsx
