/*
 * Checks that the GraphQL, REST, timer and PDF addresses follow from one base address, and which
 * source supplies that base. The address test is table-driven: Qt calls the _data function first
 * and then runs the test once for each row. The precedence test changes a process-wide environment
 * variable, so its steps depend on their order.
 */
#include "core/constants/app_constants.h"

#include <QTest>

// Backend addresses derived from the one base address, and how a deployment overrides it.
class AppConstantsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derivesEveryAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("graphql");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("timer");
        QTest::newRow("default") << AppConstants::kDefaultBaseUrl << "http://localhost:8080/graphql"
                                 << "http://localhost:8080/api" << "ws://localhost:8080/ws/timer";
        // Swapping "http" for "ws" leaves the following "s" in place, so "https" becomes "wss".
        QTest::newRow("secure scheme gives wss") << "https://mes.fabrica.local" << "https://mes.fabrica.local/graphql"
                                                 << "https://mes.fabrica.local/api" << "wss://mes.fabrica.local/ws/timer";
        // Only the first "http" is replaced, so a host that contains it is kept.
        QTest::newRow("only first http replaced") << "http://httpbin:9000" << "http://httpbin:9000/graphql"
                                                  << "http://httpbin:9000/api" << "ws://httpbin:9000/ws/timer";
        // Without this the joined address would hold a double slash, as in "8080//graphql".
        QTest::newRow("trailing slash dropped") << "http://10.0.0.5:8080/" << "http://10.0.0.5:8080/graphql"
                                                << "http://10.0.0.5:8080/api" << "ws://10.0.0.5:8080/ws/timer";
    }

    void derivesEveryAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, graphql);
        QFETCH(QString, rest);
        QFETCH(QString, timer);
        const AppConstants c(base);
        QCOMPARE(c.graphqlEndpoint(), graphql);
        QCOMPARE(c.restRoot(), rest);
        QCOMPARE(c.timerWsUrl(), timer);
    }

    void pdfNamesAreOnePathSegment()
    {
        const AppConstants c(QStringLiteral("http://h:1"));
        // A space is not allowed in a URL path, so it is written as %20.
        QCOMPARE(c.pdfUrl(QStringLiteral("desenho 12.pdf")), QStringLiteral("http://h:1/api/pdfs/desenho%2012.pdf"));
        // The slashes become %2F, which keeps the whole name a single segment below /api/pdfs/
        // instead of a path that climbs out of it.
        QCOMPARE(c.pdfUrl(QStringLiteral("../etc/passwd")), QStringLiteral("http://h:1/api/pdfs/..%2Fetc%2Fpasswd"));
        // Names that no encoding keeps inside the folder give no address at all.
        QVERIFY(c.pdfUrl(QStringLiteral("..")).isEmpty());
        QVERIFY(c.pdfUrl(QStringLiteral(".")).isEmpty());
        QVERIFY(c.pdfUrl(QString()).isEmpty());
    }

    void argumentBeatsEnvironmentBeatsDefault()
    {
        qputenv("ORVANTO_BASE_URL", "http://env-host:1");
        // The variable is still set here, so this result shows the argument winning over it.
        QCOMPARE(AppConstants::fromEnvironment({"orvanto", "--base-url", "http://arg-host:2"}).baseUrl(),
                 QStringLiteral("http://arg-host:2"));
        // The option and its value may also arrive joined by "=" as one argument.
        QCOMPARE(AppConstants::fromEnvironment({"orvanto", "--base-url=http://arg-host:3"}).baseUrl(),
                 QStringLiteral("http://arg-host:3"));
        QCOMPARE(AppConstants::fromEnvironment({"orvanto"}).baseUrl(), QStringLiteral("http://env-host:1"));
        // The variable outlives the test function unless removed, and the default can only show
        // once it is gone.
        qunsetenv("ORVANTO_BASE_URL");
        QCOMPARE(AppConstants::fromEnvironment({"orvanto"}).baseUrl(), AppConstants::kDefaultBaseUrl);
    }
};

QTEST_APPLESS_MAIN(AppConstantsTest)
#include "app_constants.moc"
