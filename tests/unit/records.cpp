/*
 * Checks the JSON readers and writers of the production and inspection records. A table maps a
 * record name to a reader and its required members, and one data function expands it into rows
 * that break a valid example one member at a time; the slot then compares the member named by the
 * thrown error with the expected one. The other slots pin concrete values, derived values, copies
 * and the exact bytes written. The examples come from one fixture file that is loaded once and
 * shared, so an edit there can affect several slots.
 */
#include "core/helper/errors.h"
#include "domain/models/inspection_records.h"
#include "domain/models/production_records.h"
#include "test_paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <functional>

// Reading and writing the production and inspection records: the read rules for every record
// (over the valid examples of tests/data/records.json), the values the client derives, and the
// member order of the records it writes.
class RecordsTest : public QObject {
    Q_OBJECT

    using Reader = std::function<void(const QJsonObject &)>;

    // Erases the record type: each instantiation yields a callable with the same signature, so
    // readers of unrelated types fit in one map. The parsed record is dropped because the rule
    // rows depend only on whether fromJson throws.
    template<typename T>
    static Reader reader()
    {
        return [](const QJsonObject &o) { (void)T::fromJson(o); };
    }

    // Pairs a reader with the members whose absence, null or wrong type must raise an error naming
    // them. Those members also have to be in the record's example, because the reduced and the
    // mistyped rows take their values from it.
    struct Kind {
        Reader read;
        QStringList required;
    };

    // A key does double duty: it selects the reader here and the example in records.json, so both
    // spellings must match. The map is returned by reference to a function-local static, which
    // lets readRules_data compare cbegin and cend from separate calls; returning a copy would
    // break that loop.
    static const QMap<QString, Kind> &kinds()
    {
        // QMap sorts by key, so the rows run alphabetically and not in the order written here.
        // ProdutoInspecao has an empty list, which makes its "optional members absent" row read an
        // empty object and expect success.
        static const QMap<QString, Kind> k{
            {"ApontamentoProducao",
             {reader<ApontamentoProducao>(), {"codOp", "codMaq", "codDepto", "codOperador"}}},
            {"OrdemProducao", {reader<OrdemProducao>(), {"codOp", "status"}}},
            {"Operador", {reader<Operador>(), {"codOperador", "nomeOperador"}}},
            {"Maquina", {reader<Maquina>(), {"codMaq", "descMaq", "codDepto"}}},
            {"Departamento", {reader<Departamento>(), {"codDepto", "descDepto"}}},
            {"Defeito", {reader<Defeito>(), {"codDefeito", "descDefeito"}}},
            {"CodigoParada", {reader<CodigoParada>(), {"codMotivo", "descMotivo"}}},
            {"ApontamentoRefugo",
             {reader<ApontamentoRefugo>(), {"codOp", "codMaq", "codDefeito", "qtDefeito"}}},
            {"RefugoCompleto", {reader<RefugoCompleto>(), {"refugo", "defeito"}}},
            {"ApontamentoAtivo",
             {reader<ApontamentoAtivo>(),
              {"idApProd", "nomeOperador", "nomeMaquina", "qtProduzidaNestaSessao",
               "inicioSessao"}}},
            {"ProgressoOP",
             {reader<ProgressoOP>(),
              {"codOp", "qtdeProduzir", "qtdeProduzida", "qtdeRestante", "percentualConcluido",
               "status"}}},
            {"CicloFluxo", {reader<CicloFluxo>(), {"codCiclo", "descCiclo", "departamentos"}}},
            {"CicloDeptoDetalhado",
             {reader<CicloDeptoDetalhado>(), {"fkDepto", "fkCiclo", "deptoOrdem", "descDepto"}}},
            {"ProgressoDepto",
             {reader<ProgressoDepto>(),
              {"codDepto", "descDepto", "ordem", "qtdeProduzida", "podeApontar", "isFinal"}}},
            {"IntConfig", {reader<IntConfig>(), {"intIdconf"}}},
            {"InspecaoTecnica", {reader<InspecaoTecnica>(), {"codOp", "codDepto"}}},
            {"InspecaoCota", {reader<InspecaoCota>(), {"fkApInspecao"}}},
            {"InspecaoTecnicaCompleta", {reader<InspecaoTecnicaCompleta>(), {"inspecao"}}},
            {"ComponenteBOM",
             {reader<ComponenteBOM>(),
              {"produtoComp", "quantidade", "perdaPercentual", "unidadeMedida"}}},
            {"ProdutoInspecao", {reader<ProdutoInspecao>(), {}}},
        };
        return k;
    }

    // Answers the object stored under the record's name. A name that is not in the file gives an
    // empty object, so a mismatch surfaces as a failing "valid" row for a record with required
    // members and not as an error at this point.
    static QJsonObject example(const QString &record)
    {
        static const QJsonObject all = [] {
            // The directory macro has to expand to a string literal, because it is joined to the
            // file name by literal concatenation.
            QFile f(QStringLiteral(ORVANTO_TEST_DATA_DIR "/records.json"));
            if (!f.open(QIODevice::ReadOnly)) {
                // qFatal ends the whole run, since rows built from empty examples would fail for
                // reasons that have nothing to do with the readers.
                qFatal("records.json missing");
            }
            // Text that does not parse, or whose root is not an object, becomes an empty object
            // here, and then every example is empty too.
            return QJsonDocument::fromJson(f.readAll()).object();
        }();
        return all.value(record).toObject();
    }

    // A malformed literal gives an empty object without a message, so a typo in a test's JSON can
    // show up as an error about a missing member.
    static QJsonObject parse(const char *json) { return QJsonDocument::fromJson(json).object(); }

    // A value of another JSON type than `v` (a decimal for a whole number).
    static QJsonValue otherType(const QJsonValue &v)
    {
        // A whole number becomes text and a number with a fraction becomes a bool: 501 equals its
        // rounded value and turns into "7", while 3.25 rounds to 3 and turns into true. The text
        // is numeric on purpose, as a reader that converted strings to numbers would accept it and
        // the row would fail.
        if (v.isDouble()) {
            return v.toDouble() == qRound64(v.toDouble()) ? QJsonValue(QStringLiteral("7"))
                                                          : QJsonValue(true);
        }
        if (v.isString()) {
            return QJsonValue(1);
        }
        // Bools, arrays, objects and null end up here, and text is a different type from each of
        // them.
        return QJsonValue(QStringLiteral("x"));
    }

    // Reads and answers the member named by the JsonReadError, or "" when the read succeeds.
    static QString failingMember(const QString &record, const QJsonObject &json)
    {
        try {
            // A name without a table entry yields a default Kind whose reader is empty, and
            // calling that throws std::bad_function_call, which the handler below does not catch.
            kinds().value(record).read(json);
        } catch (const JsonReadError &e) {
            return e.member();
        }
        return QString();
    }

private Q_SLOTS:
    // Gives each record two rows that must read and three failing rows per required member, so
    // Operador with its two required members gets 2 + 3 * 2 = 8 rows. A failing row changes a
    // single member of a valid example, which leaves that member as the only expected cause of the
    // error.
    void readRules_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("failsOn");

        for (auto it = kinds().cbegin(); it != kinds().cend(); ++it) {
            const QString record = it.key();
            const QJsonObject valid = example(record);
            QTest::addRow("%s valid", qPrintable(record)) << record << valid << QString();

            // Built up from the table's list and not by stripping the example, so a member that
            // the reader requires but the table omits makes this row fail.
            QJsonObject onlyRequired;
            for (const QString &m : it->required) {
                onlyRequired.insert(m, valid.value(m));
            }
            QTest::addRow("%s optional members absent", qPrintable(record))
                << record << onlyRequired << QString();

            for (const QString &m : it->required) {
                // Each variant starts from its own copy of the valid example, so the changes do
                // not add up.
                QJsonObject missing = valid;
                missing.remove(m);
                // A null member still exists as a key in the object, which makes this a different
                // input from the removed one; both must be reported under the same name.
                QJsonObject null = valid;
                null.insert(m, QJsonValue::Null);
                QJsonObject mistyped = valid;
                mistyped.insert(m, otherType(valid.value(m)));
                QTest::addRow("%s.%s missing", qPrintable(record), qPrintable(m))
                    << record << missing << m;
                QTest::addRow("%s.%s null", qPrintable(record), qPrintable(m))
                    << record << null << m;
                QTest::addRow("%s.%s mistyped", qPrintable(record), qPrintable(m))
                    << record << mistyped << m;
            }
        }

        // The rows from here on cover what the table cannot express: optional members with a wrong
        // type, and errors inside nested records. 2.5 is a valid JSON number, so this one shows
        // that an integer member refuses a fraction instead of cutting it to 2.
        QJsonObject ap = example("ApontamentoProducao");
        ap.insert("qtProduzida", 2.5);
        QTest::newRow("integer member with a decimal")
            << "ApontamentoProducao" << ap << "qtProduzida";
        QJsonObject op = example("Operador");
        op.insert("ativo", 1);
        QTest::newRow("optional member mistyped") << "Operador" << op << "ativo";
        QJsonObject parent = example("OrdemProducao");
        // The child has a codOp but no status, and the error is expected to name the inner member
        // "status" and not the list "opsFilhas" that holds it.
        parent.insert("opsFilhas", QJsonArray{QJsonObject{{"codOp", 1}}});
        QTest::newRow("child OP without status") << "OrdemProducao" << parent << "status";
        QJsonObject progresso = example("ProgressoOP");
        // Qt's JSON types are values, so the entry is taken out, changed and put back at each
        // level; editing the extracted object alone would leave progresso as it was. The example
        // needs at least one running entry, because first() must not be called on an empty array.
        QJsonObject ativo = progresso.value("apontamentosAtivos").toArray().first().toObject();
        ativo.insert("nomeMaquina", QJsonValue::Null);
        progresso.insert("apontamentosAtivos", QJsonArray{ativo});
        QTest::newRow("running logging without machine name")
            << "ProgressoOP" << progresso << "nomeMaquina";
        QJsonObject completa = example("InspecaoTecnicaCompleta");
        // The replacement keeps a good codOp so that the null codDepto is the only required member
        // left to complain about.
        completa.insert("inspecao", QJsonObject{{"codOp", 1}, {"codDepto", QJsonValue::Null}});
        QTest::newRow("inspection with null department")
            << "InspecaoTecnicaCompleta" << completa << "codDepto";
        QJsonObject produto = example("ProdutoInspecao");
        produto.insert("componentes", QJsonArray{QJsonObject{{"produtoComp", "1"}}});
        QTest::newRow("BOM line without quantity") << "ProdutoInspecao" << produto << "quantidade";
        // Starts again from the example, because the broken componentes of the row above would
        // otherwise still be present and could be the member reported.
        produto = example("ProdutoInspecao");
        produto.insert("altura", "120");
        QTest::newRow("product height as text") << "ProdutoInspecao" << produto << "altura";
    }

    void readRules()
    {
        QFETCH(QString, record);
        QFETCH(QJsonObject, json);
        QFETCH(QString, failsOn);
        // Success and failure share this comparison: a row that must read expects the empty
        // string, which failingMember answers when nothing was thrown.
        QCOMPARE(failingMember(record, json), failsOn);
    }

    // Pins the values themselves, where readRules only sees whether a read succeeds. Numbers
    // without JSON next to them, such as 501 or 600, belong to the examples in records.json and
    // have to change together with that file.
    void readValues()
    {
        const ApontamentoProducao ap =
            ApontamentoProducao::fromJson(example("ApontamentoProducao"));
        QCOMPARE(ap.idApProd, 501);
        QCOMPARE(ap.hrIniProd, QStringLiteral("08:05:00"));
        QVERIFY(!ap.dtFimProd); // null reads as absent
        // With only the four required members sent, the id must be absent and not 0.
        QCOMPARE(ApontamentoProducao::fromJson(
                     parse(R"({"codOp":1,"codMaq":2,"codDepto":3,"codOperador":4})"))
                     .idApProd,
                 std::nullopt);

        // Numbers accept integers; text is kept exactly as sent.
        const ProgressoOP p = ProgressoOP::fromJson(parse(
            R"({"codOp":1,"qtdeProduzir":10,"qtdeProduzida":5,"qtdeRestante":5,"percentualConcluido":50,"status":" P "})"));
        QCOMPARE(p.percentualConcluido, 50.0);
        QCOMPARE(p.status, QStringLiteral(" P "));
        // Neither member was sent: the count falls back to 0 and the list to empty, while an
        // unsent idApProd above stays nullopt.
        QCOMPARE(p.qtdeRefugo, 0);
        QVERIFY(p.apontamentosAtivos.isEmpty());
        const ProgressoOP full = ProgressoOP::fromJson(example("ProgressoOP"));
        QCOMPARE(full.qtdeRefugo, 5);
        QCOMPARE(full.apontamentosAtivos.size(), 1);
        QCOMPARE(full.apontamentosAtivos.first().nomeMaquina, QStringLiteral("CL-01"));

        // The JSON nests three levels: 26001 holds 26002 and 26003, and 26002 in turn holds 26005.
        // This shows that children are read by the same rules as their parent, to any depth used
        // here.
        const OrdemProducao op = OrdemProducao::fromJson(parse(
            R"({"codOp":26001,"status":"P","percentualConcluido":12.5,
                "opsFilhas":[{"codOp":26002,"status":"F","codOpPai":26001,
                              "opsFilhas":[{"codOp":26005,"status":"A"}]},
                             {"codOp":26003,"status":"P"}]})"));
        QCOMPARE(op.percentualConcluido, 12.5);
        // QVERIFY and QCOMPARE leave the slot when they fail, so this check keeps the following
        // lines from dereferencing an absent list, and the size check keeps at(1) within range.
        QVERIFY(op.opsFilhas);
        QCOMPARE(op.opsFilhas->size(), 2);
        QCOMPARE(op.opsFilhas->at(0).codOpPai, 26001);
        QCOMPARE(op.opsFilhas->at(0).opsFilhas->at(0).codOp, 26005);
        // A leaf order has no list at all, which callers can tell apart from a list that is
        // present.
        QVERIFY(!op.opsFilhas->at(1).opsFilhas);
        QVERIFY(!OrdemProducao::fromJson(parse(R"({"codOp":1,"status":"A"})")).opsFilhas);

        const RefugoCompleto r = RefugoCompleto::fromJson(example("RefugoCompleto"));
        QCOMPARE(r.refugo.qtDefeito, 2);
        QCOMPARE(r.defeito.descDefeito, QStringLiteral("Rasgo"));

        const ProgressoDepto d = ProgressoDepto::fromJson(example("ProgressoDepto"));
        QVERIFY(d.podeApontar);
        QVERIFY(!d.isFinal);
        QCOMPARE(d.qtdeMaxima, 600);

        const InspecaoTecnicaCompleta semCotas =
            InspecaoTecnicaCompleta::fromJson(parse(R"({"inspecao":{"codOp":1,"codDepto":2}})"));
        // Absent and null cotas both read as an empty list, in contrast to componentes further
        // down, which stays unset when it is not sent.
        QVERIFY(semCotas.cotas.isEmpty());
        QVERIFY(InspecaoTecnicaCompleta::fromJson(
                    parse(R"({"inspecao":{"codOp":1,"codDepto":2},"cotas":null})"))
                    .cotas.isEmpty());
        QCOMPARE(InspecaoTecnica::fromJson(example("InspecaoTecnica")).largura, 80.0);

        QVERIFY(!ProdutoInspecao::fromJson(parse(R"({"codigo":5})")).componentes);
        QCOMPARE(ProdutoInspecao::fromJson(example("ProdutoInspecao"))
                     .componentes->first()
                     .unidadeMedida,
                 1);
    }

    // "S", "A" and an unset value count as active, while "N" and "I" do not. The match is
    // case-sensitive, so "s" is inactive even though "S" is active.
    void estaAtivo_data()
    {
        QTest::addColumn<QJsonValue>("ativo");
        QTest::addColumn<bool>("active");
        QTest::newRow("S") << QJsonValue("S") << true;
        QTest::newRow("A") << QJsonValue("A") << true;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("N") << QJsonValue("N") << false;
        QTest::newRow("I") << QJsonValue("I") << false;
        QTest::newRow("lower-case s") << QJsonValue("s") << false;
    }

    void estaAtivo()
    {
        QFETCH(QJsonValue, ativo);
        QFETCH(bool, active);
        QJsonObject o{{"codOperador", 7}, {"nomeOperador", "Sebastião"}};
        // Undefined serves as a marker for leaving the member out. Null is still inserted, so the
        // two rows reach the reader as different objects.
        if (!ativo.isUndefined()) {
            o.insert("ativo", ativo);
        }
        QCOMPARE(Operador::fromJson(o).estaAtivo(), active);
    }

    // A code counts when it is a non-zero whole number, sent as a number or as text: "0042" gives
    // 42, while "000" amounts to 0 and gives none. The other inputs leave the code unset and do
    // not raise a JsonReadError, unlike a mistyped altura in readRules_data.
    void produtoCodigo_data()
    {
        QTest::addColumn<QJsonValue>("codigo");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("integer") << QJsonValue(10010) << std::optional<int>(10010);
        QTest::newRow("text with leading zeros") << QJsonValue("0042") << std::optional<int>(42);
        QTest::newRow("negative text") << QJsonValue("-3") << std::optional<int>(-3);
        QTest::newRow("zero") << QJsonValue(0) << std::optional<int>();
        QTest::newRow("zero as text") << QJsonValue("000") << std::optional<int>();
        QTest::newRow("letters") << QJsonValue("ABC") << std::optional<int>();
        QTest::newRow("decimal text") << QJsonValue("4.5") << std::optional<int>();
        // Spaces are not trimmed away: " 42" gives no code although its digits alone would.
        QTest::newRow("spaces") << QJsonValue(" 42") << std::optional<int>();
        // 99999999999 exceeds 2147483647, the largest 32-bit int, so the result has to be no code
        // and not a wrapped number.
        QTest::newRow("too big") << QJsonValue("99999999999") << std::optional<int>();
        QTest::newRow("decimal") << QJsonValue(4.5) << std::optional<int>();
        QTest::newRow("bool") << QJsonValue(true) << std::optional<int>();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << std::optional<int>();
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << std::optional<int>();
    }

    void produtoCodigo()
    {
        QFETCH(QJsonValue, codigo);
        QFETCH(std::optional<int>, expected);
        QJsonObject o{{"produto", "Bojo"}};
        if (!codigo.isUndefined()) {
            o.insert("codigo", codigo);
        }
        // The optionals are compared as a whole, so a code of 0 and no code count as different
        // results.
        QCOMPARE(ProdutoInspecao::fromJson(o).codigo, expected);
    }

    // The first argument of copyWith replaces the scrap count, and the remaining fields must come
    // from the source. Called without an argument it keeps the source's count, which is 4 in the
    // example.
    void copyWithReplacesOnlyItsField()
    {
        const ApontamentoProducao ap =
            ApontamentoProducao::fromJson(example("ApontamentoProducao"));
        const ApontamentoProducao more = ap.copyWith(9);
        QCOMPARE(more.qtRefugo, 9);
        QCOMPARE(more.qtProduzida, ap.qtProduzida);
        QCOMPARE(more.dtIniProd, ap.dtIniProd);
        QCOMPARE(ap.copyWith().qtRefugo, 4);

        const ProgressoOP p = ProgressoOP::fromJson(example("ProgressoOP"));
        // The example has 5 as qtdeRefugo and 240 as qtdeProduzida, so 7 proves the replacement
        // while 240 and the single running entry prove the rest was carried over.
        const ProgressoOP q = p.copyWith(7);
        QCOMPARE(q.qtdeRefugo, 7);
        QCOMPARE(q.qtdeProduzida, 240);
        QCOMPARE(q.apontamentosAtivos.size(), 1);
    }

    // Compares raw bytes because a QJsonObject sorts its keys, so comparing parsed objects would
    // hide the member order. Spacing and number format count as well: the expected text is
    // compact, without blanks between members.
    void toJsonMemberOrder_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("CicloFluxo with its steps")
            << CicloFluxo::fromJson(example("CicloFluxo")).toJson().toJson()
            << QByteArray(
                   R"({"codCiclo":2,"descCiclo":"Ciclo Moldagem Padrão","departamentos":[)"
                   R"({"fkDepto":20,"fkCiclo":2,"deptoOrdem":1,"deptoObrigatorio":"S",)"
                   R"("deptoLiberacao":"N","deptoFechaSubop":null,"descDepto":"Moldagem"}]})");
        QTest::newRow("ProgressoDepto")
            << ProgressoDepto::fromJson(example("ProgressoDepto")).toJson().toJson()
            << QByteArray(R"({"codDepto":20,"descDepto":"Moldagem","ordem":1,"qtdeProduzida":100,)"
                          R"("qtdeMaxima":600,"podeApontar":true,"isFinal":false})");
        QTest::newRow("IntConfig without interval")
            << IntConfig::fromJson(parse(R"({"intIdconf":1})")).toJson().toJson()
            << QByteArray(R"({"intIdconf":1,"cotasIntervalo":null})");
        QTest::newRow("InspecaoCota, absent members as null")
            << InspecaoCota::fromJson(example("InspecaoCota")).toJson().toJson()
            << QByteArray(
                   R"({"tipoCota":"L","descricao":null,"controlada":null,"cotaMedida":10.5,"cotaConferida":"c"})");

        // Only three fields are set, so the rest of the expected text shows the defaults: origem
        // "T", usrGravacao "SISTEMA" and an empty cotas list. Unset measurements and obsInsp are
        // left out altogether, whereas an unset usrNomeGravacao is written as null.
        RegistrarInspecaoTecnicaInput semMedidas;
        semMedidas.codOp = 26012;
        semMedidas.codDepto = 20;
        semMedidas.qtInspecionada = 5;
        QTest::newRow("inspection input without measurements")
            << semMedidas.toJson().toJson()
            << QByteArray(R"({"codOp":26012,"codDepto":20,"qtInspecionada":5,"origem":"T",)"
                          R"("usrGravacao":"SISTEMA","usrNomeGravacao":null,"cotas":[]})");

        // Starts from the input above, so codOp, codDepto and qtInspecionada carry over into the
        // expected text.
        RegistrarInspecaoTecnicaInput completo = semMedidas;
        completo.comprimento = 120.5;
        // A whole measurement is written as 80 and not 80.0, while 120.5 and 3.25 keep their
        // fractions.
        completo.largura = 80;
        completo.espessura = 3.25;
        completo.comprimentoOperador = QStringLiteral("C");
        completo.larguraOperador = QStringLiteral("C");
        completo.espessuraOperador = QStringLiteral("N");
        completo.obsInsp = QStringLiteral("rebarba");
        completo.usrNomeGravacao = QStringLiteral("Maria");
        completo.cotas = {InspecaoCota::fromJson(example("InspecaoCota"))};
        QTest::newRow("inspection input with everything")
            << completo.toJson().toJson()
            << QByteArray(R"({"codOp":26012,"codDepto":20,"qtInspecionada":5,"comprimento":120.5,)"
                          R"("largura":80,"espessura":3.25,"comprimentoOperador":"C",)"
                          R"("larguraOperador":"C","espessuraOperador":"N","obsInsp":"rebarba",)"
                          R"("origem":"T","usrGravacao":"SISTEMA","usrNomeGravacao":"Maria",)"
                          R"("cotas":[{"tipoCota":"L","descricao":null,"controlada":null,)"
                          R"("cotaMedida":10.5,"cotaConferida":"c"}]})");
    }

    void toJsonMemberOrder()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, expected);
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "records.moc"
