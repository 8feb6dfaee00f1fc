/*
 * Checks how responsiveValue picks one of several values from a window size. The data rows step
 * over the width boundaries with strings named after their class, with or without the four named
 * values, and the last slot supplies a single named value to see where the choice falls instead.
 */
#include "core/helper/responsive.h"

#include <QTest>

// Width classes: each value names its class, so a wrong pick shows which class was chosen.
class ResponsiveValueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void picksTheClass_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("withNamed");
        QTest::addColumn<QString>("expected");

        // Plain classes; every boundary belongs to the higher class.
        QTest::newRow("599 mobile") << 599 << 800 << false << "mobile";
        QTest::newRow("600 tablet") << 600 << 800 << false << "tablet";
        QTest::newRow("1023 tablet") << 1023 << 800 << false << "tablet";
        QTest::newRow("1024 notebook") << 1024 << 800 << false << "notebook";
        QTest::newRow("1439 notebook") << 1439 << 900 << false << "notebook";
        QTest::newRow("1440 desktop") << 1440 << 900 << false << "desktop";
        QTest::newRow("3840 no named -> desktop") << 3840 << 2160 << false << "desktop";
        // The ratio is 2.56, but with no value for the narrow class the choice falls back to
        // desktop.
        QTest::newRow("wide-short without named -> desktop") << 2560 << 1000 << false << "desktop";

        // Named classes, all given.
        QTest::newRow("1919 desktop") << 1919 << 1080 << true << "desktop";
        QTest::newRow("1920 xl") << 1920 << 1080 << true << "xl";
        QTest::newRow("2560 2k") << 2560 << 1440 << true << "2k";
        QTest::newRow("3840 4k") << 3840 << 2160 << true << "4k";
        // 1920 / 960 is exactly 2 and does not count as narrow; one pixel less in height gives
        // about 2.002 and does.
        QTest::newRow("1920x960 ratio exactly 2 -> xl") << 1920 << 960 << true << "xl";
        QTest::newRow("1920x959 ratio above 2 -> estreito") << 1920 << 959 << true << "estreito";
        QTest::newRow("2560x1080 estreito wins over 2k") << 2560 << 1080 << true << "estreito";
        // 1800 / 800 is 2.25, so the ratio alone is not enough: the width must reach 1920 too.
        QTest::newRow("1800x800 wide but below 1920") << 1800 << 800 << true << "desktop";
    }

    void picksTheClass()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, withNamed);
        QFETCH(QString, expected);
        ResponsiveExtras<QString> extra;
        if (withNamed) {
            // The braces fill by position, so the strings have to follow the member order of
            // ResponsiveExtras.
            extra = {QStringLiteral("2k"), QStringLiteral("4k"), QStringLiteral("estreito"), QStringLiteral("xl")};
        }
        // Desktop is passed before notebook although notebook is the narrower class; swapping the
        // two would exchange their results.
        const QString got = responsiveValue<QString>(QSizeF(width, height), QStringLiteral("mobile"),
                                                     QStringLiteral("tablet"), QStringLiteral("desktop"),
                                                     QStringLiteral("notebook"), extra);
        QCOMPARE(got, expected);
    }

    void absentNamedValuesFallThrough()
    {
        // A 4K window with only the XL value given gets the XL value.
        ResponsiveExtras<int> onlyXl;
        onlyXl.webDesktopXL = 5;
        QCOMPARE(responsiveValue<int>(QSizeF(3840, 2160), 1, 2, 4, 3, onlyXl), 5);
        // With only 2K given, 3840 falls to 2K, 2000 to desktop.
        ResponsiveExtras<int> only2k;
        only2k.webDesktop2K = 6;
        QCOMPARE(responsiveValue<int>(QSizeF(3840, 2160), 1, 2, 4, 3, only2k), 6);
        // 2000 lies below the 2560 of the 2K class and no XL value is given, which leaves the
        // desktop value 4.
        QCOMPARE(responsiveValue<int>(QSizeF(2000, 1200), 1, 2, 4, 3, only2k), 4);
    }
};

QTEST_APPLESS_MAIN(ResponsiveValueTest)
#include "responsive_value.moc"
