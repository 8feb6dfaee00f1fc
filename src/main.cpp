#include "app/command_line.h"
#include "app/my_app.h"
#include "core/constants/app_constants.h"
#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/helper/translations.h"
#include "core/planilha/planilha_cli.h"
#include "core/services/tls_trust.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"
#include "core/widgets/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

QString argValue(const QStringList &args, const QString &name)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == name && i + 1 < args.size()) {
            return args.at(i + 1);
        }
        if (args.at(i).startsWith(name + QLatin1Char('='))) {
            return args.at(i).mid(name.size() + 1);
        }
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    // `orvanto planilha ...`: the headless spreadsheet processing (no window, no display).
    if (argc > 1 && std::strcmp(argv[1], "planilha") == 0) {
        return planilha::runCli(argc, argv);
    }
    // --help and --version answer before anything needs a display.
    switch (cli::earlyAction(argc, argv)) {
    case cli::EarlyAction::Help:
        std::fputs(cli::helpText().toUtf8().constData(), stdout);
        return 0;
    case cli::EarlyAction::Version:
        std::fputs((cli::versionText() + QLatin1Char('\n')).toUtf8().constData(), stdout);
        return 0;
    case cli::EarlyAction::None:
        break;
    }
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanto"));
    QApplication::setOrganizationName(QStringLiteral("Orvanto"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTO_VERSION));
    logging::installLogSink(qEnvironmentVariable("ORVANTO_LOG_FILE"));
    // Qt's own dialogs (file, print, message boxes) and menus speak the user's language.
    translations::installQtTranslations(app);

    const QStringList args = QApplication::arguments();

    // An https/wss server with the factory's own certificate authority: ORVANTO_CA_FILE names it.
    if (const tls::TrustResult trust = tls::trustFromEnvironment(); !trust.ok) {
        std::fputs((QStringLiteral("Orvanto: ORVANTO_CA_FILE ignorado: ") + trust.message +
                    QLatin1Char('\n'))
                       .toUtf8()
                       .constData(),
                   stderr);
    }

    // The local box store and its box "timers" must be open before anything is shown.
    std::unique_ptr<BoxStore> boxStore;
    const QString dataDir = BoxStore::defaultDataDir();
    try {
        boxStore = BoxStore::open(dataDir);
        boxStore->openBox(QStringLiteral("timers"));
    } catch (const BoxStoreInUseError &) {
        // A second client on the same folder would overwrite the first one's timers: say so and
        // leave the folder as it is.
        const QString message =
            QStringLiteral("O Orvanto já está aberto nesta pasta de dados (%1). Use a janela que "
                           "já está aberta ou feche-a antes de abrir o Orvanto de novo.")
                .arg(QDir::toNativeSeparators(dataDir));
        std::fputs((QStringLiteral("Orvanto: ") + message + QLatin1Char('\n')).toUtf8().constData(),
                   stderr);
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
            QMessageBox::warning(nullptr, QStringLiteral("Orvanto"), message);
        }
        return 3;
    } catch (const std::exception &e) {
        const QByteArray message = (QStringLiteral("Orvanto: não foi possível abrir o armazenamento local (box \"timers\"): ") +
                                    errorText(e) + QLatin1Char('\n'))
                                       .toUtf8();
        std::fputs(message.constData(), stderr);
        return 2;
    }

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // numbers read and written with a decimal point
    Theme::apply(app);

    StateContainer container({AppConstants::fromEnvironment(args), boxStore.get(), nullptr});
    MyApp::Options options;
    const QString startRoute = argValue(args, QStringLiteral("--start-route"));
    if (!startRoute.isEmpty() && isPublicStartRoute(startRoute)) {
        options.startRoute = startRoute;
    } else if (!startRoute.isEmpty()) {
        // Pages behind a login are reached through the login only.
        const QByteArray message = (QStringLiteral("Orvanto: --start-route aceita apenas as rotas públicas (/dashboard, /apontamento); \"") +
                                    startRoute + QStringLiteral("\" ignorada, início em ") + options.startRoute + QLatin1Char('\n'))
                                       .toUtf8();
        std::fputs(message.constData(), stderr);
    }
    // A machine-side terminal: the logging page, full screen, without the title bar; closing
    // the window asks first.
    const bool kiosk = args.contains(QStringLiteral("--kiosk"));
    if (kiosk) {
        options.kiosk = true;
        options.startRoute = QStringLiteral("/apontamento");
    }
    MyApp window(container, options);
    if (kiosk) {
        window.setWindowFlag(Qt::FramelessWindowHint);
    }
    const QString size = argValue(args, QStringLiteral("--window-size"));
    if (!size.isEmpty()) {
        const QStringList wh = size.split(QLatin1Char('x'));
        if (wh.size() == 2) {
            window.resize(wh.at(0).toInt(), wh.at(1).toInt());
        }
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Small screens (machine-side terminals): start no larger than the usable screen area.
        window.resize(window.size().boundedTo(screen->availableGeometry().size()));
    }

    // Start-up measurement and unattended runs: the first painted frame is logged with its time
    // since process start; --quit-after N ends the process N ms after it, saving a picture of the
    // window first when --screenshot FILE is given.
    const int quitAfter = argValue(args, QStringLiteral("--quit-after")).toInt();
    const QString screenshot = argValue(args, QStringLiteral("--screenshot"));
    QObject::connect(&window, &MyApp::firstFramePainted, &window, [&window, startedAt, quitAfter, screenshot] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        OLOG(lcApp) << QStringLiteral("🖼️ [STARTUP] first frame painted: %1 ms after main, epoch %2")
                           .arg(now - startedAt)
                           .arg(now);
        if (quitAfter > 0) {
            QTimer::singleShot(quitAfter, &window, [&window, screenshot] {
                if (!screenshot.isEmpty()) {
                    window.grab().save(screenshot);
                }
                QApplication::quit();
            });
        }
    });
    if (kiosk) {
        window.showFullScreen();
    } else {
        window.show();
    }
    return QApplication::exec();
}
