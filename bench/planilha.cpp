// Spreadsheet costs on a 50 000-row, 10-column customer order sheet.
//
//  1. read: the xlsx bytes decoded into a workbook on one thread (cells per second);
//  2. process: header detection, column insertion, the batch request over loopback HTTP to a
//     small server in this process that answers with a body prepared beforehand (so that its own
//     time is close to nothing), decoding the answer, and writing OPs and sub-OP rows;
//  3. write: the processed workbook encoded as xlsx;
//  4. the table dialog opened on the processed sheet (until its first paint) and scrolled;
//  5. resident memory before reading and after processing;
//  6. optionally, the same file read and written back by python3-openpyxl (--openpyxl).
//
//   bench_planilha [--rows N] [--openpyxl] [--keep DIR]
//
// Budgets: read >= 1.5 M cells/s; read + process + write <= 1 s; >= 10x faster than openpyxl's
// read + write; dialog open <= 100 ms; memory growth <= 60 MB. Exit code 2 when over a budget.

#include "core/constants/app_constants.h"
#include "core/planilha/excel_processamento.h"
#include "core/planilha/xlsx_reader.h"
#include "core/planilha/xlsx_writer.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"
#include "features/dashboard/ops/excel_table_dialog.h"
#include "features/dashboard/ops/excel_table_model.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>

namespace {

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// The order sheet: Pedido, Linha, Material, Cliente, Descrição, Qtd, Data Emissão, Un,
// Data Entrega, Observação.
Workbook orderSheet(int rows)
{
    Workbook wb;
    Sheet &s = wb.addSheet(QStringLiteral("Planilha1"));
    const QStringList titles{"Pedido",    "Linha",        "Material", "Cliente",      "Descrição",
                             "Qtd (pçs)", "Data Emissão", "Un",       "Data Entrega", "Observação"};
    for (int c = 0; c < titles.size(); ++c) {
        s.setCell(c, 0, Cell::text(titles.at(c)));
    }
    const QStringList clientes{"CONFECÇÕES AURORA LTDA", "MALHARIA SERRA AZUL S.A.",
                               "MODA ÍNTIMA VITÓRIA LTDA", "TÊXTIL SANTA CLARA LTDA"};
    const QStringList materiais{"10010", "10011", "10012", "10030",
                                "10040", "10050", "10060", "10061"};
    s.mutableRows().reserve(static_cast<std::size_t>(rows) + 1);
    for (int r = 1; r <= rows; ++r) {
        s.setCell(0, r, Cell::text(QString::number(45000000 + r / 3)));
        s.setCell(1, r, Cell::whole(1 + r % 3));
        s.setCell(2, r, Cell::text(materiais.at(r % materiais.size())));
        s.setCell(3, r, Cell::text(clientes.at(r % clientes.size())));
        s.setCell(
            4, r,
            Cell::text(
                QStringLiteral("Bojo Bolha Tam. %1 lote %2").arg(QChar(u'P' + r % 3)).arg(r % 97)));
        s.setCell(5, r, Cell::whole(50 * (1 + r % 40)));
        s.setCell(6, r, Cell::dateSerial(45600 + r % 300));
        s.setCell(7, r, Cell::text(QStringLiteral("PC")));
        s.setCell(8, r, Cell::dateSerial(45630 + r % 300));
        s.setCell(9, r, Cell::decimal(0.5 + r % 7));
    }
    return wb;
}

// One result per item; one line in five has three sub-OPs (two extra rows each).
QByteArray answerBody(const ExcelOpBatchRequest &request)
{
    QByteArray out = "{\"resultados\":[";
    for (qsizetype i = 0; i < request.itens.size(); ++i) {
        const ExcelOpRequest &item = request.itens.at(i);
        if (i) {
            out += ',';
        }
        out += "{\"pedido\":\"" + item.pedido.toUtf8() +
               "\",\"linha\":" + QByteArray::number(item.linha) + ",\"material\":\"" +
               item.material.toUtf8() + "\",\"codOp\":" + QByteArray::number(30000 + i) +
               ",\"status\":\"P\",\"dataEntrega\":\"2026-03-05\",\"encontrado\":true";
        if (i % 5 == 0) {
            out += ",\"temSubproduto\":true,\"subOps\":[{\"codOp\":" +
                   QByteArray::number(900000 + 3 * i) +
                   ",\"status\":\"F\"},{\"codOp\":" + QByteArray::number(900001 + 3 * i) +
                   ",\"status\":\"A\"},{\"codOp\":" + QByteArray::number(900002 + 3 * i) +
                   ",\"status\":null}]";
        }
        out += '}';
    }
    return out + "]}";
}

// A loopback HTTP server that answers every POST with a prepared body.
class LoopbackServer : public QTcpServer {
public:
    QByteArray body;
    LoopbackServer() { listen(QHostAddress::LocalHost, 0); }

protected:
    void incomingConnection(qintptr fd) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(fd);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            const qsizetype lenAt = buffer->toLower().indexOf("content-length:");
            const qsizetype length =
                lenAt < 0 ? 0
                          : buffer->mid(lenAt + 15, buffer->indexOf("\r\n", lenAt) - lenAt - 15)
                                .trimmed()
                                .toLongLong();
            if (buffer->size() < headerEnd + 4 + length) {
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: "
                          "close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n");
            socket->write(body);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption rowsOpt(QStringLiteral("rows"), QStringLiteral("Rows of the sheet."),
                                     QStringLiteral("N"), QStringLiteral("50000"));
    const QCommandLineOption openpyxlOpt(
        QStringLiteral("openpyxl"), QStringLiteral("Also time python3-openpyxl on the same file."));
    const QCommandLineOption keepOpt(QStringLiteral("keep"),
                                     QStringLiteral("Keep the generated files in DIR."),
                                     QStringLiteral("DIR"));
    parser.addOptions({rowsOpt, openpyxlOpt, keepOpt});
    parser.addHelpOption();
    parser.process(app);
    const int rows = parser.value(rowsOpt).toInt();

    QTemporaryDir tmp;
    const QString dir = parser.isSet(keepOpt) ? parser.value(keepOpt) : tmp.path();
    const QString input = dir + QStringLiteral("/pedidos_bench.xlsx");
    const QString output = dir + QStringLiteral("/pedidos_bench_processado.xlsx");
    {
        const Workbook generated = orderSheet(rows);
        xlsx::writeFile(generated, input);
    }
    QFile in(input);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const qint64 cells = static_cast<qint64>(rows + 1) * 10;
    std::printf("sheet: %d rows x 10 columns, %lld cells, file %.1f MB\n", rows,
                static_cast<long long>(cells), bytes.size() / 1048576.0);

    const double rssBefore = rssMb();
    QElapsedTimer t;
    t.start();
    auto workbook = std::make_shared<Workbook>(xlsx::read(bytes));
    const double readMs = t.nsecsElapsed() / 1e6;
    const double cellsPerSecond = cells / (readMs / 1000.0);

    // The answer is prepared before the clock starts: the server only writes bytes.
    LoopbackServer server;
    {
        Workbook probe = workbook->clone();
        server.body = answerBody(planilha::preparar(*probe.sheet(QStringLiteral("Planilha1")),
                                                    QStringLiteral("Planilha1"))
                                     .request);
    }
    QNetworkAccessManager nam;
    ExcelOpService service(nam, QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    double lookupMs = 0;
    bool done = false;
    QString failure;
    t.restart();
    auto run = [&]() -> QCoro::Task<> {
        try {
            planilha::Busca busca =
                [&](ExcelOpBatchRequest request) -> QCoro::Task<ExcelOpBatchResponse> {
                QElapsedTimer l;
                l.start();
                QCoro::Task<ExcelOpBatchResponse> lookup =
                    service.buscarOpsEmLote(std::move(request));
                ExcelOpBatchResponse r = co_await lookup;
                lookupMs = l.nsecsElapsed() / 1e6;
                co_return r;
            };
            QCoro::Task<void> processing =
                planilha::processar(workbook, QStringLiteral("Planilha1"), std::move(busca));
            co_await processing;
        } catch (const std::exception &e) {
            failure = errorText(e);
        }
        done = true;
    };
    run();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double processMs = t.nsecsElapsed() / 1e6;
    if (!failure.isEmpty()) {
        std::printf("processing failed: %s\n", qPrintable(failure));
        return 1;
    }
    const Sheet &sheet = *workbook->sheet(QStringLiteral("Planilha1"));
    const double rssAfter = rssMb();

    t.restart();
    planilha::limparCelulasNulas(*workbook->sheet(QStringLiteral("Planilha1")));
    const QByteArray written = xlsx::write(*workbook);
    const double writeMs = t.nsecsElapsed() / 1e6;
    QFile out(output);
    out.open(QIODevice::WriteOnly);
    out.write(written);
    out.close();

    std::printf("read:     %8.1f ms  (%.2f M cells/s)\n", readMs, cellsPerSecond / 1e6);
    std::printf("process:  %8.1f ms  (lookup over loopback %.1f ms, incl. request encoding and "
                "answer decoding; %d rows after sub-OPs)\n",
                processMs, lookupMs, sheet.rowCount());
    std::printf("write:    %8.1f ms  (%.1f MB)\n", writeMs, written.size() / 1048576.0);
    const double total = readMs + processMs + writeMs;
    std::printf("total:    %8.1f ms  read + process + write\n", total);
    std::printf(
        "memory:   %8.1f MB  growth of resident memory for the processed sheet (%.1f -> %.1f MB)\n",
        rssAfter - rssBefore, rssBefore, rssAfter);

    // The table dialog on the processed sheet.
    QTemporaryDir data;
    std::unique_ptr<BoxStore> box = BoxStore::open(data.path());
    StateContainer container(
        {AppConstants(QStringLiteral("http://127.0.0.1:9")), box.get(), nullptr});
    QWidget window;
    window.resize(1440, 900);
    window.show();
    QCoreApplication::processEvents();
    t.restart();
    ExcelTableDialog *dialog =
        ExcelTableDialog::open(&window, container, workbook, QStringLiteral("pedidos_bench.xlsx"));
    dialog->table()->viewport()->repaint();
    const double openMs = t.nsecsElapsed() / 1e6;
    double worstScroll = 0;
    QScrollBar *bar = dialog->table()->verticalScrollBar();
    for (int i = 1; i <= 40; ++i) {
        QElapsedTimer s;
        s.start();
        bar->setValue(bar->maximum() * i / 40);
        dialog->table()->viewport()->repaint();
        worstScroll = std::max(worstScroll, s.nsecsElapsed() / 1e6);
    }
    std::printf(
        "dialog:   %8.1f ms  to open and paint on the processed sheet; worst scroll step %.1f ms\n",
        openMs, worstScroll);

    double openpyxlMs = 0;
    if (parser.isSet(openpyxlOpt)) {
        QProcess py;
        const QString script =
            QStringLiteral("import sys, time\n"
                           "import openpyxl\n"
                           "t = time.perf_counter()\n"
                           "wb = openpyxl.load_workbook(sys.argv[1])\n"
                           "r = time.perf_counter()\n"
                           "wb.save(sys.argv[2])\n"
                           "w = time.perf_counter()\n"
                           "print(f'{(r - t) * 1000:.1f} {(w - r) * 1000:.1f}')\n");
        // Debian's interpreter, which has the python3-openpyxl package (another python3 may be
        // first on the PATH).
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        py.start(python,
                 {QStringLiteral("-c"), script, input, dir + QStringLiteral("/openpyxl_out.xlsx")});
        if (!py.waitForFinished(600000) || py.exitCode() != 0) {
            std::printf("openpyxl: not available (%s)\n", py.readAllStandardError().constData());
        } else {
            const QList<QByteArray> parts = py.readAllStandardOutput().trimmed().split(' ');
            const double pr = parts.value(0).toDouble();
            const double pw = parts.value(1).toDouble();
            openpyxlMs = pr + pw;
            std::printf("openpyxl: %8.1f ms  (read %.1f ms, write %.1f ms); ours read + write %.1f "
                        "ms: %.1fx faster\n",
                        openpyxlMs, pr, pw, readMs + writeMs, openpyxlMs / (readMs + writeMs));
        }
    }

    bool ok =
        cellsPerSecond >= 1.5e6 && total <= 1000 && openMs <= 100 && rssAfter - rssBefore <= 60;
    if (openpyxlMs > 0) {
        ok = ok && openpyxlMs >= 10 * (readMs + writeMs);
    }
    std::printf("%s\n", ok ? "within budget" : "OVER BUDGET");
    return ok ? 0 : 2;
}
