/*
 * Runs the processing of one order sheet from the command line, without a window. runCli parses
 * the arguments and then starts the coroutine run from inside a Qt event loop, which the awaited
 * worker threads and the server lookup need to report back. run reads the workbook on a worker
 * thread, lets processar fill the sheet with the server's answers, and writes the result on a
 * worker thread again. A failure while processing still leads to an export, with exit code 1; a
 * failure while reading or writing ends with 2. Messages go to stderr, which leaves stdout to the
 * written path and the help text.
 */
#include "core/planilha/planilha_cli.h"

#include "core/constants/app_constants.h"
#include "core/helper/errors.h"
#include "core/planilha/excel_processamento.h"
#include "core/planilha/xlsx_reader.h"
#include "core/planilha/xlsx_writer.h"
#include "core/services/excel_op_service.h"
#include "core/services/tls_trust.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

namespace planilha {

namespace {

// Encodes as UTF-8 whatever the locale is. Flushing after each line keeps the order right when
// stderr and stdout go to the same place.
void err(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fputs(bytes.constData(), stderr);
    std::fflush(stderr);
}

// For results that a calling script may read; progress and errors belong in err, or they would mix
// with the path.
void out(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fputs(bytes.constData(), stdout);
    std::fflush(stdout);
}

// An empty sheet selects the workbook's first one; an empty output makes run build a name beside
// the input.
struct Options {
    QString input;
    QString output;
    QString sheet;
    bool timings = false;
};

// Takes its parameters by value so that they live in the coroutine's frame across suspensions.
// Each stage has its own try block, so the stage that failed decides the exit code.
QCoro::Task<int> run(Options options, AppConstants constants)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lookupMs = 0;
    auto stamp = [&](const QString &what, qint64 ms) {
        if (options.timings) {
            err(QStringLiteral("⏱ %1: %2 ms").arg(what).arg(ms));
        }
    };

    std::shared_ptr<Workbook> workbook;
    try {
        QFuture<std::shared_ptr<Workbook>> reading = QtConcurrent::run(
            [path = options.input] { return std::make_shared<Workbook>(xlsx::readFile(path)); });
        // Waits without blocking the event loop. A failure of the worker surfaces within this try
        // block and becomes exit code 2.
        co_await reading;
        workbook = reading.result();
    } catch (const std::exception &e) {
        err(QStringLiteral("Erro ao ler arquivo: ") + errorText(e));
        co_return 2;
    }
    // restart() returns the span just ended and begins the next one, so the lookup is timed
    // against this point.
    const qint64 readMs = clock.restart();
    stamp(QStringLiteral("leitura"), readMs);
    if (workbook->isEmpty()) {
        err(QStringLiteral("Nenhuma planilha encontrada no arquivo."));
        co_return 2;
    }
    // first() needs a non-empty list, which the isEmpty() check above ensures.
    const QString sheetName =
        options.sheet.isEmpty() ? workbook->sheetNames().first() : options.sheet;
    err(QStringLiteral("Nome da planilha selecionada: ") + sheetName);
    if (!workbook->contains(sheetName)) {
        err(QStringLiteral("Exception: Nenhum dado encontrado na planilha"));
        co_return 2;
    }

    int code = 0;
    // Declared before the service, so it is destroyed after it.
    QNetworkAccessManager network;
    ExcelOpService service(network, constants.baseUrl());
    int shown = -1;
    Ganchos ganchos;
    // Prints each multiple of ten once: 0.298 rounds to 30 and is shown, 0.302 rounds to 30 again
    // and is dropped, 0.31 is no multiple of ten.
    ganchos.progress = [&shown](double p) {
        const int percent = static_cast<int>(std::lround(p * 100));
        if (percent != shown && (percent % 10 == 0 || p >= 1.0)) {
            shown = percent;
            err(QStringLiteral("Processando: %1%").arg(percent));
        }
    };
    try {
        // The lookup lambda refers to locals of this frame, which stays alive while processar is
        // awaited.
        co_await processar(
            workbook, sheetName,
            [&](ExcelOpBatchRequest request) -> QCoro::Task<ExcelOpBatchResponse> {
                const qint64 before = clock.elapsed();
                auto answer = co_await service.buscarOpsEmLote(std::move(request));
                lookupMs = clock.elapsed() - before;
                co_return answer;
            },
            ganchos);
        err(QStringLiteral("Excel processado com sucesso!"));
    } catch (const std::exception &e) {
        err(QStringLiteral("Excel processado com avisos: ") + errorText(e));
        // No return here: the sheet is exported in whatever state the processing left it.
        code = 1;
    }
    // The lookup ran inside this span, hence the subtraction below: 1200 ms in all with 900 ms of
    // lookup is reported as 300 ms.
    const qint64 processMs = clock.restart();
    stamp(QStringLiteral("busca no servidor"), lookupMs);
    stamp(QStringLiteral("processamento (sem o servidor)"), processMs - lookupMs);

    QString target = options.output;
    if (target.isEmpty()) {
        const QFileInfo in(options.input);
        // For example, pedidos.xlsx becomes pedidos_processado_20250305_103000.xlsx in the input's
        // folder.
        target = in.dir().filePath(nomeSugerido(in.fileName(), QDateTime::currentDateTime()));
    }
    try {
        if (Sheet *sheet = workbook->sheet(sheetName)) {
            limparCelulasNulas(*sheet);
        }
        // The worker holds its own shared pointer, which keeps the workbook alive until the write
        // ends.
        QFuture<void> writing =
            QtConcurrent::run([workbook, target] { xlsx::writeFile(*workbook, target); });
        co_await writing;
        writing.waitForFinished(); // rethrows a failure of the worker
    } catch (const std::exception &e) {
        err(QStringLiteral("Erro ao exportar Excel: ") + errorText(e));
        co_return 2;
    }
    stamp(QStringLiteral("gravação"), clock.restart());
    err(QStringLiteral("Excel exportado com sucesso!"));
    out(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()));
    co_return code;
}

} // namespace

int runCli(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanto"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Processa uma planilha de pedidos sem janela: lê ENTRADA.xlsx, busca as OPs e Sub OPs de "
        "cada\n"
        "linha de pedido no servidor (em um único lote), escreve-as na planilha e grava o "
        "resultado.\n"
        "O arquivo de saída é gravado por inteiro ao lado do destino e só então o substitui.\n"
        "O progresso e as mensagens vão para a saída de erros; o caminho gravado, para a saída "
        "padrão.\n\n"
        "Códigos de saída:\n"
        "  0  processada com sucesso e gravada\n"
        "  1  processada com avisos (por exemplo, a busca falhou ou Sub OPs não couberam); gravada "
        "assim mesmo\n"
        "  2  falhou (arquivo ilegível, planilha inexistente ou erro ao gravar); nada foi "
        "gravado"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("planilha"),
                                 QStringLiteral("O modo de processamento de planilhas."));
    parser.addPositionalArgument(QStringLiteral("ENTRADA.xlsx"),
                                 QStringLiteral("A planilha de pedidos."));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("saida")},
        QStringLiteral("Arquivo de saída (padrão: o nome da entrada com "
                       "_processado_<data_hora>.xlsx, na mesma pasta)."),
        QStringLiteral("SAIDA.xlsx"));
    const QCommandLineOption sheet(
        QStringLiteral("planilha"),
        QStringLiteral("Planilha a processar (padrão: a primeira do arquivo)."),
        QStringLiteral("NOME"));
    // The value is not read from the parser here: declaring the option keeps parse() from
    // rejecting it, and fromEnvironment gets the same argument list.
    const QCommandLineOption baseUrl(
        QStringLiteral("base-url"),
        QStringLiteral("Endereço do servidor (padrão: ORVANTO_BASE_URL ou %1).")
            .arg(AppConstants::kDefaultBaseUrl),
        QStringLiteral("URL"));
    const QCommandLineOption timings(QStringLiteral("tempos"),
                                     QStringLiteral("Mostra o tempo de cada etapa."));
    parser.addOptions({output, sheet, baseUrl, timings});
    // Unlike process(), parse() does not end the program on an error, so the message and the exit
    // code are chosen here.
    if (!parser.parse(QCoreApplication::arguments())) {
        err(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out(parser.helpText());
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    // The first positional argument is the mode word, the second the input file.
    if (positional.size() != 2) {
        err(QStringLiteral("Uso: orvanto planilha ENTRADA.xlsx [-o SAIDA.xlsx] [--planilha NOME] "
                           "[--base-url URL]"));
        return 2;
    }
    Options options{positional.at(1), parser.value(output), parser.value(sheet),
                    parser.isSet(timings)};
    const AppConstants constants = AppConstants::fromEnvironment(QCoreApplication::arguments());
    // A certificate setting that cannot be used gives a warning and the run goes on.
    if (const tls::TrustResult trust = tls::trustFromEnvironment(); !trust.ok) {
        err(QStringLiteral("ORVANTO_CA_FILE ignorado: ") + trust.message);
    }

    // The exit status comes from this variable, not from exec(); it stays at failure until run has
    // answered.
    int code = 2;
    auto task = [&]() -> QCoro::Task<> {
        code = co_await run(options, constants);
        QCoreApplication::exit(0);
    };
    // Starts the coroutine once the loop is running, because an exit() called before exec() would
    // have no effect.
    QTimer::singleShot(0, &app, [&] { task(); });
    QCoreApplication::exec();
    return code;
}

} // namespace planilha
