// Spreadsheet costs on a 50 000-row, 10-column customer order sheet.
//
//  1. read: the xlsx bytes decoded into a workbook on one thread (cells per second);
//  2. process: header detection, column insertion, the batch request over loopback HTTP to a
//     small server in this process that answers with a body prepared beforehand (so that its own
//     time is close to nothing), decoding the answer, and writing OPs and sub-OP rows;
//  3. write: the processed workbook encoded as xlsx;
//  4. the table dialog opened on the processed sheet (until its first paint) and scrolled;
//  5. resident memory before reading and after processing;
//  6. optionally, the same file read and written back by python3-openpyxl (--openpyxl);
//  7. first of all, the lookup answer alone decoded from its bytes (median of 9 runs).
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
#include <algorithm>
#include <cstdio>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <ctime>

namespace {

// CPU time of the whole process (every thread) in ms: on a busy machine the wall time of a phase
// counts other processes too.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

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
        // The headers are parsed once; the body is only counted (the server's own time is not
        // what is measured).
        struct Pending {
            QByteArray head;
            qint64 bodyLeft = -1;
        };
        auto pending = std::make_shared<Pending>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
            QByteArray chunk = socket->readAll();
            if (pending->bodyLeft < 0) {
                pending->head += chunk;
                const qsizetype headerEnd = pending->head.indexOf("\r\n\r\n");
                if (headerEnd < 0) {
                    return;
                }
                const QByteArray head = pending->head.left(headerEnd).toLower();
                const qsizetype lenAt = head.indexOf("content-length:");
                const qint64 length =
                    lenAt < 0 ? 0
                              : head.mid(lenAt + 15, head.indexOf("\r\n", lenAt) - lenAt - 15)
                                    .trimmed()
                                    .toLongLong();
                pending->bodyLeft = length - (pending->head.size() - headerEnd - 4);
                pending->head.clear();
            } else {
                pending->bodyLeft -= chunk.size();
            }
            if (pending->bodyLeft > 0) {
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

    // The answer is prepared before anything is measured: the server only writes bytes.
    LoopbackServer server;
    {
        Workbook probe = xlsx::read(bytes);
        server.body = answerBody(planilha::preparar(*probe.sheet(QStringLiteral("Planilha1")),
                                                    QStringLiteral("Planilha1"))
                                     .request);
    }
    // Decoding the lookup answer alone, the same body several times (the median counts).
    std::vector<double> decodeWall;
    std::vector<double> decodeCpu;
    qsizetype decodedResults = 0;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer d;
        d.start();
        const double c0 = cpuMs();
        decodedResults = ExcelOpBatchResponse::fromBody(server.body).resultados.size();
        decodeWall.push_back(d.nsecsElapsed() / 1e6);
        decodeCpu.push_back(cpuMs() - c0);
    }
    std::sort(decodeWall.begin(), decodeWall.end());
    std::sort(decodeCpu.begin(), decodeCpu.end());
    const double answerMb = server.body.size() / 1048576.0;
    std::printf("answer decode: %.1f ms wall, %.1f ms cpu (median of 9; %lld results, %.1f MB, "
                "%.0f MB/s by cpu)\n",
                decodeWall.at(4), decodeCpu.at(4), static_cast<long long>(decodedResults), answerMb,
                answerMb / (decodeCpu.at(4) / 1000.0));
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const double rssBefore = rssMb();
    QElapsedTimer t;
    t.start();
    double cpu0 = cpuMs();
    auto workbook = std::make_shared<Workbook>(xlsx::read(bytes));
    const double readMs = t.nsecsElapsed() / 1e6;
    const double readCpu = cpuMs() - cpu0;
    const double rssRead = rssMb();
    if (qEnvironmentVariableIsSet("BENCH_PLANILHA_READ_ONLY")) { // for profiling the reader alone
        for (int i = 0; i < 4; ++i) {
            (void)xlsx::read(bytes);
        }
        return 0;
    }
    const double cellsPerSecond = cells / (readMs / 1000.0);

    QNetworkAccessManager nam;
    ExcelOpService service(nam, QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));
    double lookupMs = 0;
    bool done = false;
    QString failure;
    t.restart();
    cpu0 = cpuMs();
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
    const double processCpu = cpuMs() - cpu0;
    if (!failure.isEmpty()) {
        std::printf("processing failed: %s\n", qPrintable(failure));
        return 1;
    }
    const Sheet &sheet = *workbook->sheet(QStringLiteral("Planilha1"));
    // Let the finished reply go (it is deleted later, from the event loop).
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double rssAfter = rssMb();
#ifdef __GLIBC__
    // What the processed sheet itself holds: the heap freed after decoding the answer (in a
    // worker thread's arena) handed back to the system.
    malloc_trim(0);
#endif
    const double rssTrimmed = rssMb();
    if (qEnvironmentVariableIsSet("BENCH_PLANILHA_MALLOC_STATS")) {
#ifdef __GLIBC__
        malloc_stats();
#endif
    }

    t.restart();
    cpu0 = cpuMs();
    planilha::limparCelulasNulas(*workbook->sheet(QStringLiteral("Planilha1")));
    const QByteArray written = xlsx::write(*workbook);
    const double writeMs = t.nsecsElapsed() / 1e6;
    const double writeCpu = cpuMs() - cpu0;
    QFile out(output);
    out.open(QIODevice::WriteOnly);
    out.write(written);
    out.close();

    // The table dialog on the processed sheet: from opening to the end of the table's first
    // paint (the dialog is laid out by the event loop), then scroll steps painted at once.
    QTemporaryDir data;
    std::unique_ptr<BoxStore> box = BoxStore::open(data.path());
    StateContainer container(
        {AppConstants(QStringLiteral("http://127.0.0.1:9")), box.get(), nullptr});
    QWidget window;
    window.resize(1440, 900);
    window.show();
    QCoreApplication::processEvents();
    struct PaintWatch : QObject {
        bool painted = false;
        // Seen before the table paints; the paint ends within the same processEvents() call.
        bool eventFilter(QObject *, QEvent *e) override
        {
            painted = painted || e->type() == QEvent::Paint;
            return false;
        }
    } watch;
    t.restart();
    cpu0 = cpuMs();
    ExcelTableDialog *dialog =
        ExcelTableDialog::open(&window, container, workbook, QStringLiteral("pedidos_bench.xlsx"));
    dialog->table()->viewport()->installEventFilter(&watch);
    while (!watch.painted && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double openMs = t.nsecsElapsed() / 1e6;
    const double openCpu = cpuMs() - cpu0;
    dialog->table()->viewport()->removeEventFilter(&watch);
    // Scrolling is measured on the opened dialog: its fade-in (an opacity effect over the whole
    // dialog, which re-renders everything beneath on every repaint) ends first, as it does long
    // before a user scrolls.
    auto fading = [&] {
        for (QWidget *w = dialog; w; w = w->parentWidget()) {
            if (w->graphicsEffect()) {
                return true;
            }
        }
        return false;
    };
    QElapsedTimer fade;
    fade.start();
    while (fading() && fade.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    double worstScroll = 0;
    double worstScrollCpu = 0;
    QScrollBar *bar = dialog->table()->verticalScrollBar();
    const int visibleRows = dialog->table()->viewport()->height() / 26;
    // BENCH_PLANILHA_SCROLL_STEPS: more steps, for profiling the table's painting.
    const int steps = qEnvironmentVariableIntValue("BENCH_PLANILHA_SCROLL_STEPS") > 0
                          ? qEnvironmentVariableIntValue("BENCH_PLANILHA_SCROLL_STEPS")
                          : 40;
    for (int i = 1; i <= steps; ++i) {
        QElapsedTimer s;
        s.start();
        const double c0 = cpuMs();
        bar->setValue(bar->maximum() * (i % 40 + 1) / 40);
        dialog->table()->viewport()->repaint();
        worstScroll = std::max(worstScroll, s.nsecsElapsed() / 1e6);
        worstScrollCpu = std::max(worstScrollCpu, cpuMs() - c0);
    }

    double openpyxlMs = 0;
    double openpyxlCpu = 0;
    double openpyxlRead = 0;
    double openpyxlWrite = 0;
    if (parser.isSet(openpyxlOpt)) {
        QProcess py;
        const QString script = QStringLiteral("import sys, time\n"
                                              "import openpyxl\n"
                                              "t, tc = time.perf_counter(), time.process_time()\n"
                                              "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                              "r, rc = time.perf_counter(), time.process_time()\n"
                                              "wb.save(sys.argv[2])\n"
                                              "w, wc = time.perf_counter(), time.process_time()\n"
                                              "print(f'{(w - t) * 1000:.1f} {(wc - tc) * 1000:.1f} "
                                              "{(rc - tc) * 1000:.1f} {(wc - rc) * 1000:.1f}')\n");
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
            openpyxlMs = parts.value(0).toDouble();
            openpyxlCpu = parts.value(1).toDouble();
            openpyxlRead = parts.value(2).toDouble();
            openpyxlWrite = parts.value(3).toDouble();
        }
    }

    const double total = readMs + processMs + writeMs;
    const double totalCpu = readCpu + processCpu + writeCpu;
    std::printf("phase        wall ms    cpu ms   (cpu: all threads of this process; the loopback "
                "server answers a prepared body)\n");
    std::printf("read        %8.1f  %8.1f\n", readMs, readCpu);
    std::printf("process     %8.1f  %8.1f   (lookup over loopback %.1f ms wall; %d rows after "
                "sub-OPs)\n",
                processMs, processCpu, lookupMs, sheet.rowCount());
    std::printf("write       %8.1f  %8.1f   (%.1f MB)\n", writeMs, writeCpu,
                written.size() / 1048576.0);
    std::printf("dialog open %8.1f  %8.1f   (to the end of the table's first paint, %d rows "
                "visible)\n",
                openMs, openCpu, visibleRows);
    std::printf("scroll step %8.1f  %8.1f   (worst of 40 steps, painted at once)\n", worstScroll,
                worstScrollCpu);
    std::printf("memory: %.1f MB growth for the processed sheet, %.1f MB before freed heap is "
                "returned (rss %.1f -> %.1f MB; %.1f MB after reading)\n",
                rssTrimmed - rssBefore, rssAfter - rssBefore, rssBefore, rssTrimmed,
                rssRead - rssBefore);
    if (openpyxlMs > 0) {
        std::printf("openpyxl    %8.1f  %8.1f   (read + write; read %.1f, write %.1f ms cpu)\n",
                    openpyxlMs, openpyxlCpu, openpyxlRead, openpyxlWrite);
    }

    // Each budget with the measured value, by cpu time (the machine may be shared) and, for
    // reference, by wall time.
    bool ok = true;
    auto budget = [&ok](const char *what, double cpuValue, double wallValue, bool pass,
                        const char *unit) {
        ok = ok && pass;
        std::printf("%-44s %10.2f %-9s (wall %.2f)  %s\n", what, cpuValue, unit, wallValue,
                    pass ? "pass" : "FAIL");
    };
    std::printf("\nbudget                                        measured (cpu)\n");
    const double rateCpu = cells / (readCpu / 1000.0) / 1e6;
    budget("read >= 1.5 M cells/s", rateCpu, cellsPerSecond / 1e6, rateCpu >= 1.5, "M cells/s");
    budget("read + process + write <= 1000 ms", totalCpu, total, totalCpu <= 1000, "ms");
    if (openpyxlMs > 0) {
        const double ratioCpu = openpyxlCpu / (readCpu + writeCpu);
        budget(">= 10x faster than openpyxl read + write", ratioCpu,
               openpyxlMs / (readMs + writeMs), ratioCpu >= 10, "x");
    }
    budget("dialog opens <= 100 ms", openCpu, openMs, openCpu <= 100, "ms");
    budget("scroll step without stall (<= 16 ms)", worstScrollCpu, worstScroll,
           worstScrollCpu <= 16, "ms");
    const double growth = rssTrimmed - rssBefore;
    std::printf("%-44s %10.2f %-9s              %s\n", "memory growth <= 60 MB", growth, "MB",
                growth <= 60 ? "pass" : "FAIL");
    ok = ok && growth <= 60;
    std::printf("%s\n", ok ? "within budget" : "OVER BUDGET");
    return ok ? 0 : 2;
}
