/*
 * Checks the numtext conversions between numbers and text, and the percent-encoding of urlpath,
 * mostly one literal per row. The parsers answer with more than a value: they tell valid, empty
 * and refused input apart, so the data tables carry flags beside the number, and the test slots
 * read the value only where the flags allow it. The slots share nothing and need no order.
 */
#include "core/helper/number_text.h"
#include "core/helper/url_path.h"

#include <QTest>

// The shared text rules for numbers and request addresses.
class TextRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decimalTextIsFixedPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // The sign of negative zero must go, or a zero amount would print as -0.0.
        QTest::newRow("negative zero") << -0.0 << "0.0";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("tenth keeps shortest") << 0.1 << "0.1";
        QTest::newRow("million, no exponent") << 1e6 << "1000000.0";
        QTest::newRow("1e+05") << 100000.0 << "100000.0";
        QTest::newRow("tiny, no exponent") << 1e-7 << "0.0000001";
        QTest::newRow("negative") << -3.25 << "-3.25";
        // Past the 64-bit integer range (about 9.2e18), so the digits cannot be had by a cast to
        // qint64.
        QTest::newRow("large") << 1e21 << "1000000000000000000000.0";
    }
    void decimalTextIsFixedPoint()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numtext::decimal(value), text);
    }

    void decimalInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << " 10.5 " << true << false << 10.5;
        QTest::newRow("trailing point") << "10." << true << false << 10.0;
        QTest::newRow("leading point") << ".5" << true << false << 0.5;
        QTest::newRow("signed") << "-3" << true << false << -3.0;
        // Blank input is valid and empty at once, so valid alone does not promise a value; the
        // slot below tests both before it dereferences.
        QTest::newRow("blank") << "   " << true << true << 0.0;
        QTest::newRow("comma") << "10,5" << false << false << 0.0;
        QTest::newRow("exponent") << "1e3" << false << false << 0.0;
        QTest::newRow("nan") << "nan" << false << false << 0.0;
        QTest::newRow("inf") << "inf" << false << false << 0.0;
        QTest::newRow("letters") << "abc" << false << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << false << 0.0;
        QTest::newRow("lone point") << "." << false << false << 0.0;
    }
    void decimalInput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(bool, empty);
        QFETCH(double, value);
        const auto r = numtext::parseDecimal(typed);
        QCOMPARE(r.valid(), valid);
        QCOMPARE(r.empty, empty);
        if (valid && !empty) {
            QCOMPARE(*r.value, value);
        }
    }

    void wholeInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "007" << true << 7;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("minus") << " -12 " << true << -12;
        // The largest int passes, and the next number is refused rather than wrapped or cut.
        QTest::newRow("int max") << "2147483647" << true << 2147483647;
        QTest::newRow("past 32 bits") << "2147483648" << false << 0;
        QTest::newRow("long code") << "99999999999" << false << 0;
        QTest::newRow("decimal") << "1.0" << false << 0;
        QTest::newRow("exponent") << "1e3" << false << 0;
        QTest::newRow("letters") << "12a" << false << 0;
    }
    void wholeInput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto r = numtext::parseWhole(typed);
        QCOMPARE(r.value.has_value(), valid);
        if (valid) {
            QCOMPARE(*r.value, value);
        }
        // Blank is an answer of its own here too. The check uses none of the row's data and simply
        // repeats for each row.
        QVERIFY(numtext::parseWhole(QStringLiteral(" ")).empty);
    }

    void lenientDecimalReadsNumbersAndTexts()
    {
        QCOMPARE(numtext::lenientDecimal(12), std::optional<double>(12.0));
        QCOMPARE(numtext::lenientDecimal(QStringLiteral("12")), std::optional<double>(12.0));
        QCOMPARE(numtext::lenientDecimal(QStringLiteral("2.5")), std::optional<double>(2.5));
        QCOMPARE(numtext::lenientDecimal(QStringLiteral("abc")), std::nullopt);
        QCOMPARE(numtext::lenientDecimal(QJsonValue()), std::nullopt);
        // A JSON boolean is refused, not turned into 1.
        QCOMPARE(numtext::lenientDecimal(true), std::nullopt);
    }

    void pathSegments_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("segment"); // empty: refused
        QTest::newRow("plain") << "ABC-1" << "ABC-1";
        // An unescaped slash would start a new segment and a hash would begin the fragment, so
        // both are encoded; a space becomes %20.
        QTest::newRow("slash and hash") << "CX/10 #2" << "CX%2F10%20%232";
        QTest::newRow("percent") << "10%" << "10%25";
        // Encoding works on UTF-8 bytes: é is the two bytes C3 A9.
        QTest::newRow("accent") << "é" << "%C3%A9";
        QTest::newRow("question mark") << "a?b" << "a%3Fb";
        QTest::newRow("dots inside") << "a..b" << "a..b";
        QTest::newRow("empty") << "" << "";
        // Dots are not changed by percent-encoding, and URL resolution drops a . segment and lets
        // .. climb one level, so both are refused instead of encoded.
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
    }
    void pathSegments()
    {
        QFETCH(QString, value);
        QFETCH(QString, segment);
        const auto s = urlpath::segment(value);
        QCOMPARE(s.has_value(), !segment.isEmpty());
        if (s) {
            QCOMPARE(*s, segment);
        }
    }

    void queryValuesAreFullyEncoded()
    {
        // A plain + is read as a space by form decoders, hence %2B; the & within a value becomes
        // %26 while the one between pairs stays. The pairs keep the order given.
        QCOMPARE(urlpath::query({{QStringLiteral("q"), QStringLiteral("10+2 & x")},
                                 {QStringLiteral("limit"), QStringLiteral("20")}}),
                 QStringLiteral("q=10%2B2%20%26%20x&limit=20"));
    }
};

QTEST_APPLESS_MAIN(TextRulesTest)
#include "text_rules.moc"
