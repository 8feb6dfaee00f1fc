/*
 * Checks that the product-model records read, write and copy JSON as their member tables say. A
 * fixture gives each record its member order and two samples; checkTable parses both samples, then
 * walks the table and damages one member at a time to see whether reading fails or falls back.
 * memberTables runs it for each record type listed there. The other tests cover what the tables do
 * not show: the form of decimal text, a bad entry inside a nested list, and the description found
 * for a code.
 */
#include "domain/models/produto_modelo_records.h"
#include "core/providers/produto_modelo_providers.h"
#include "support/fixtures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace produtomodelo;

// The product-model records, checked against their member tables: wire order, the reading rule
// of every member (required, optional, default, decimal text), the round trip, copyWith of each
// member alone, and the reading leniency a server relies on.
class ProdutoModeloRecordsTest : public QObject {
    Q_OBJECT

    static QJsonObject entry(const char *record)
    {
        return th::fixture(QStringLiteral("produto_modelo/records.json"))
            .toObject()
            .value(QLatin1String(record))
            .toObject();
    }

    // A value of the wrong JSON type for a member of this kind.
    static QJsonValue wrongType(rec::Kind kind)
    {
        switch (kind) {
        case rec::Kind::Text:
            return 1;
        case rec::Kind::Integer:
            // A fraction is a valid JSON number, so this checks that an integer member refuses
            // values that are not whole.
            return 1.5;
        case rec::Kind::Number:
            return QStringLiteral("1");
        case rec::Kind::DecimalText:
            return QJsonValue(); // lenient: nothing fails
        case rec::Kind::Boolean:
            return QStringLiteral("sim");
        case rec::Kind::Object:
        case rec::Kind::Record:
            return QJsonArray{1};
        case rec::Kind::List:
            return QJsonObject{{"a", 1}};
        }
        return {};
    }

    // A failing check returns from this function only, so memberTables goes on to the next record.
    // The name has to match the record's key in the fixture.
    template<typename R> static void checkTable(const char *name)
    {
        const QJsonObject e = entry(name);
        const QJsonObject a = e.value("samples").toArray().at(0).toObject();
        const QJsonObject b = e.value("samples").toArray().at(1).toObject();
        QStringList order;
        for (const auto &k : e.value("order").toArray()) {
            order << k.toString();
        }
        const auto table = rec::describe<R>();
        QStringList keys;
        for (const auto &m : table) {
            keys << m.key;
        }
        QCOMPARE(keys, order);
        // QJsonObject sorts its keys, so only their number is compared here. The sample must hold
        // every member, or removing one below would prove nothing.
        QCOMPARE(a.keys().size(), order.size());

        // Round trip, in wire order; equality follows the members.
        const R ra = R::fromJson(a);
        const R rb = R::fromJson(b);
        // The record's own JSON type keeps the written order, so the order is checked on it; the
        // contents are compared through QJsonObject, which ignores order.
        QCOMPARE(ra.toJson().keys(), order);
        QCOMPARE(ra.toJson().toQJson(), a);
        QCOMPARE(rb.toJson().toQJson(), b);
        QVERIFY(ra == R::fromJson(a));
        // Needs two samples that differ in at least one member.
        QVERIFY(!(ra == rb));

        for (const auto &m : table) {
            const QString what = QLatin1String(name) + QLatin1Char('.') + m.key;
            QJsonObject missing = a;
            missing.remove(m.key);
            QJsonObject nulled = a;
            nulled.insert(m.key, QJsonValue::Null);
            QJsonObject mistyped = a;
            mistyped.insert(m.key, wrongType(m.kind));
            // A required member has to fail when absent, when null and when of the wrong type, and
            // the error has to name that same member.
            if (m.rule == rec::Rule::Required) {
                for (const QJsonObject &bad : {missing, nulled, mistyped}) {
                    try {
                        (void)R::fromJson(bad);
                        QFAIL(qPrintable(what + QStringLiteral(" should be required")));
                    } catch (const JsonReadError &err) {
                        QCOMPARE(err.member(), m.key);
                    }
                }
                continue;
            }
            // An absent member and a null one give the same result: the fallback for a default,
            // null for an optional. A key left out on writing would read as undefined, which is
            // not equal to null, so this also checks that the member is written.
            const QJsonValue expected =
                m.rule == rec::Rule::Default ? m.fallback : QJsonValue(QJsonValue::Null);
            QVERIFY2(R::fromJson(missing).toJson().toQJson().value(m.key) == expected,
                     qPrintable(what));
            QVERIFY2(R::fromJson(nulled).toJson().toQJson().value(m.key) == expected,
                     qPrintable(what));
            if (m.kind == rec::Kind::DecimalText) {
                continue;
            }
            // Optional covers absence only: a value of the wrong type still fails, except for
            // decimal text, which was skipped above.
            QVERIFY_THROWS_EXCEPTION(JsonReadError, (void)R::fromJson(mistyped));
        }

        // copyWith replaces exactly the member it is given.
        rec::forEachMember<R>([&](const auto &m) {
            // The second record supplies the value and the member pointer says which one to take.
            // The result must be sample a with that single key from sample b, so a neighbour
            // changed by mistake shows up. The samples have to differ in a member for a copy that
            // does nothing to be noticed.
            const QJsonObject got = ra.copyWith(rb, m.field).toJson().toQJson();
            QJsonObject want = a;
            want.insert(m.name(), b.value(m.name()));
            QVERIFY2(got == want, m.key);
        });
    }

private Q_SLOTS:
    // A new record needs a line here and an entry of the same name in the fixture.
    void memberTables()
    {
        checkTable<Produto>("Produto");
        checkTable<ProdProdutoBom>("ProdProdutoBom");
        checkTable<ProdItemComplemento>("ProdItemComplemento");
        checkTable<ProdMolde>("ProdMolde");
        checkTable<ProdTempoProducao>("ProdTempoProducao");
        checkTable<ProdQualidade>("ProdQualidade");
        checkTable<ProdExpedicao>("ProdExpedicao");
        checkTable<ProdFichaProduto>("ProdFichaProduto");
        checkTable<ProdutoCompleto>("ProdutoCompleto");
        checkTable<UnidadeMedida>("UnidadeMedida");
        checkTable<TipoMaterial>("TipoMaterial");
        checkTable<Ciclo>("Ciclo");
        checkTable<TipoSubproduto>("TipoSubproduto");
        checkTable<Cor>("Cor");
        checkTable<Maquina>("Maquina");
    }

    void decimalTextIsLenient_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("shown"); // the decimal text form, or N/A

        // Numbers and numeric texts end in the same form, with at least one decimal and no surplus
        // zeros: 12 gives "12.0" and "1240.00" gives "1240.0".
        QTest::newRow("number") << QJsonValue(12) << "12.0";
        QTest::newRow("text") << QJsonValue("12") << "12.0";
        QTest::newRow("text with decimals") << QJsonValue("1240.00") << "1240.0";
        QTest::newRow("fraction") << QJsonValue(0.1) << "0.1";
        QTest::newRow("large, no exponent") << QJsonValue(1e6) << "1000000.0";
        QTest::newRow("not a number") << QJsonValue("abc") << "N/A";
        QTest::newRow("boolean") << QJsonValue(true) << "N/A";
        QTest::newRow("null") << QJsonValue() << "N/A";
    }

    void decimalTextIsLenient()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QString, shown);
        const Produto p = Produto::fromJson(
            QJsonObject{{"codigo", "10010"}, {"descricao", "Bojo"}, {"quantidadeEstoque", stored}});
        QCOMPARE(decimalOuNA(p.quantidadeEstoque), shown);
        // Writing does not restore the stored form: a number goes out as its decimal text, and an
        // unreadable value goes out as null.
        QCOMPARE(p.toJson().toQJson().value("quantidadeEstoque"),
                 shown == "N/A" ? QJsonValue(QJsonValue::Null) : QJsonValue(shown));
        // situacao is not in the input, so "A" comes from its default, and ativo() is true with
        // it.
        QCOMPARE(p.situacao, QString("A"));
        QVERIFY(p.ativo());
    }

    void oneBadLineFailsTheWholeList()
    {
        // A BOM answer whose quantity came as a number is not read at all.
        QJsonObject linha = entry("ProdProdutoBom").value("samples").toArray().at(0).toObject();
        QJsonObject numero = linha;
        // Unlike quantidadeEstoque above, this member accepts no number.
        numero.insert("quantidade", 2.5);
        // The good line comes first, so the failure cannot be avoided by having read part of the
        // list.
        const QJsonObject completo{{"produto", QJsonObject{{"codigo", "10010"}}},
                                   {"bom", QJsonArray{linha, numero}}};
        try {
            (void)ProdutoCompleto::fromJson(completo);
            QFAIL("a numeric quantity must fail the answer");
        } catch (const JsonReadError &e) {
            // The error names the inner member, not the "bom" list around it.
            QCOMPARE(e.member(), QString("quantidade"));
        }
    }

    void descriptionLookupRule()
    {
        // Code 7 appears twice and the first entry, "Azul", is returned. No code gives "N/A", and
        // a code missing from the list shows as "ID: 9".
        const QList<Cor> cores{
            {1, "Preto", std::nullopt}, {7, "Azul", std::nullopt}, {7, "Outro", std::nullopt}};
        QCOMPARE(ProdutoModeloProviders::descricaoPorCodigo(cores, &Cor::codigo, std::nullopt),
                 QString("N/A"));
        QCOMPARE(ProdutoModeloProviders::descricaoPorCodigo(cores, &Cor::codigo, 7),
                 QString("Azul"));
        QCOMPARE(ProdutoModeloProviders::descricaoPorCodigo(cores, &Cor::codigo, 9),
                 QString("ID: 9"));
        // The member pointer tells the lookup which field holds the code, so it also serves a
        // record whose code field has another name.
        const QList<Ciclo> ciclos{{4, "Ciclo Subproduto"}};
        QCOMPARE(ProdutoModeloProviders::descricaoPorCodigo(ciclos, &Ciclo::codCiclo, 4),
                 QString("Ciclo Subproduto"));
    }
};

// Runs without an application object; nothing in these tests waits for events.
QTEST_APPLESS_MAIN(ProdutoModeloRecordsTest)
#include "produto_modelo_records.moc"
