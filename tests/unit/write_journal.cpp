/*
 * Writes journal entries, changes them and reads them back, each test in a temporary directory of
 * its own. The program plays two roles: run normally it is the QTest runner, and run with the
 * argument child it writes two entries, prints their ids and waits. The kill test starts that
 * second role from its own executable, waits for the printed line, kills the process and opens the
 * same directory again. WriteJournal is reached through BoxStore, except in the test of the older
 * layout, which opens a database file directly.
 */
#include "core/storage/box_store.h"
#include "core/storage/write_journal.h"
#include "support/widget_helpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

// The journal of operator writes on disk: what it keeps, and that it keeps it through a kill of
// the process that wrote it.
namespace {

// The id, creation time and key are left out: add fills them in on the object passed to it. The
// last argument is the count read before the write, not part of the amount sent.
JournalEntry producao(int idApProd, int quantidade, int produzidoAntes)
{
    JournalEntry e;
    e.tipo = JournalEntry::Tipo::producao;
    e.operacao = QStringLiteral("registrarProducaoParcial");
    e.variaveis = QJsonObject{{"idApProd", idApProd},
                              {"qtProduzida", quantidade},
                              {"qtRefugo", 0},
                              {"usrAlteracao", "Ana Paula"}};
    e.leitura.produzido = produzidoAntes;
    e.leitura.refugo = 2;
    e.codOp = 26001;
    e.idApProd = idApProd;
    e.codMaq = 302;
    e.codOperador = 4;
    return e;
}

// The child of killedWhileWriting: writes one waiting entry and one being sent, says so on
// stdout, and waits to be killed.
int runChild(const QString &dir)
{
    std::unique_ptr<BoxStore> store = BoxStore::open(dir);
    store->openBox(QStringLiteral("timers"));
    WriteJournal &journal = store->journal();
    JournalEntry aguardando = producao(501, 7, 30);
    journal.add(aguardando);
    JournalEntry enviando = producao(501, 3, 30);
    // Set before add, so the row on disk says from the start that the entry was being sent.
    enviando.estado = JournalEntry::Estado::enviando;
    journal.add(enviando);
    // Printed after both adds: the line tells the parent that both rows are written and which id
    // is which.
    std::printf("escrito %lld %lld\n", static_cast<long long>(aguardando.id),
                static_cast<long long>(enviando.id));
    // Stdout is a pipe here and fully buffered; unflushed, the line would stay in the process and
    // the parent would wait until its timeout.
    std::fflush(stdout);
    // Nothing here ends the loop, so the store stays open and its destructor does not run before
    // the kill.
    return QCoreApplication::exec();
}

} // namespace

class WriteJournalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What is written is read back as written, open entries oldest first, closed ones apart.
    void keepsEntriesAndTheirState()
    {
        QTemporaryDir dir;
        std::unique_ptr<BoxStore> store = BoxStore::open(dir.path());
        WriteJournal &journal = store->journal();
        JournalEntry a = producao(501, 7, 30);
        JournalEntry b = producao(502, 4, 0);
        b.tipo = JournalEntry::Tipo::inspecao;
        b.idApProd.reset();
        b.codMaq.reset();
        // Filled by position: 3 lands in inspecoes and the list in idsInspecoes, as the reads
        // further down confirm.
        b.leitura = {std::nullopt, std::nullopt, std::nullopt, 3, QList<int>{1, 4}};
        journal.add(a);
        journal.add(b);
        QVERIFY(a.id > 0 && b.id > a.id);
        QVERIFY(a.criado.isValid());
        // Each entry has its own key from the start, for every send of it.
        QVERIFY(!QUuid::fromString(a.chave).isNull());
        QVERIFY(a.chave != b.chave);

        a.estado = JournalEntry::Estado::decidir;
        a.motivo = QStringLiteral("a produção mudou de 30 para 41 (enviado: 7)");
        a.tentativas = 2;
        a.variaveis.insert(QStringLiteral("qtProduzida"), 8);
        a.enviadoEm = QDateTime::currentDateTime().addSecs(-30);
        journal.save(a);
        b.estado = JournalEntry::Estado::confirmado;
        journal.save(b);

        const auto abertas = journal.abertas();
        QCOMPARE(abertas.size(), size_t(1));
        const JournalEntry &lida = abertas.front();
        QCOMPARE(lida.id, a.id);
        QCOMPARE(lida.tipo, JournalEntry::Tipo::producao);
        QCOMPARE(lida.estado, JournalEntry::Estado::decidir);
        QCOMPARE(lida.motivo, a.motivo);
        QCOMPARE(lida.tentativas, 2);
        QCOMPARE(lida.chave, a.chave);
        // Compared as milliseconds since the epoch, so the way the stored time is expressed does
        // not matter.
        QCOMPARE(lida.enviadoEm.toMSecsSinceEpoch(), a.enviadoEm.toMSecsSinceEpoch());
        QCOMPARE(lida.variaveis, a.variaveis);
        QCOMPARE(lida.leitura.produzido, std::optional<int>(30));
        QCOMPARE(lida.leitura.refugo, std::optional<int>(2));
        QCOMPARE(lida.leitura.paradaAberta, std::nullopt);
        QCOMPARE(lida.idApProd, std::optional<int>(501));
        QCOMPARE(lida.codMaq, std::optional<int>(302));
        QCOMPARE(lida.codOperador, 4);
        QCOMPARE(lida.fila(), QStringLiteral("ap:501"));
        QCOMPARE(journal.todas().size(), size_t(2));
        QCOMPARE(journal.entry(b.id)->leitura.inspecoes, std::optional<int>(3));
        QCOMPARE(journal.entry(b.id)->leitura.idsInspecoes, std::optional<QList<int>>(QList<int>{1, 4}));
        // With an idApProd the result is built from that (ap:501 above); the inspection has none
        // and uses codOp instead.
        QCOMPARE(journal.entry(b.id)->fila(), QStringLiteral("insp:26001"));

        // Closed entries go after a while; open ones never do.
        QCOMPARE(journal.purgeFechadas(QDateTime::currentDateTime().addSecs(60)), 1);
        // The cut-off lies 60 seconds ahead, so both entries are older than it and age alone would
        // remove both; a survives because decidir counts as open.
        QCOMPARE(journal.todas().size(), size_t(1));
    }

    // A journal written before entries had keys, send times and notices opens with those
    // columns added: its entries read back without a key (never resent on one).
    void opensAJournalOfAnEarlierVersion()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("antigo.sqlite"));
        {
            // The block destroys db and q before removeDatabase, which must not be called while
            // objects still use the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("antigo"));
            db.setDatabaseName(arquivo);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The old layout has to stay as it is: a newer column added here would leave the
            // opening nothing to upgrade.
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE journal_escritas (id INTEGER PRIMARY KEY AUTOINCREMENT, criado TEXT NOT NULL, "
                "atualizado TEXT NOT NULL, tipo TEXT NOT NULL, operacao TEXT NOT NULL, variaveis TEXT NOT NULL, "
                "leitura TEXT NOT NULL, cod_op INTEGER NOT NULL, id_ap_prod INTEGER, cod_maq INTEGER, "
                "cod_operador INTEGER NOT NULL, estado TEXT NOT NULL, tentativas INTEGER NOT NULL DEFAULT 0, "
                "motivo TEXT NOT NULL DEFAULT '')")));
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO journal_escritas(criado, atualizado, tipo, operacao, variaveis, leitura, cod_op, "
                "id_ap_prod, cod_maq, cod_operador, estado, tentativas) VALUES('2026-03-02T09:00:00.000', "
                "'2026-03-02T09:00:00.000', 'producao', 'registrarProducaoParcial', '{\"qtProduzida\":7}', "
                "'{\"produzido\":30}', 26001, 501, 302, 4, 'enviando', 1)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("antigo"));
        WriteJournal journal(arquivo);
        const auto abertas = journal.abertas();
        QCOMPARE(abertas.size(), size_t(1));
        // The stored row says enviando. Nobody can tell after a restart whether it reached the
        // server, so it opens as incerto, not as waiting, which could send it twice.
        QCOMPARE(abertas.front().estado, JournalEntry::Estado::incerto);
        QVERIFY(abertas.front().chave.isEmpty());
        QVERIFY(!abertas.front().enviadoEm.isValid());
        QVERIFY(journal.avisos().empty());
        JournalEntry nova = producao(501, 2, 37);
        journal.add(nova);
        QVERIFY(!nova.chave.isEmpty());
        QCOMPARE(journal.entry(nova.id)->chave, nova.chave);
    }

    // The process that wrote the entries is killed (SIGKILL on Linux, TerminateProcess on
    // Windows): the next start finds both, and the one that was on its way to the server is
    // unknown now.
    void survivesAKillOfTheWriter()
    {
        QTemporaryDir dir;
        QProcess child;
        // The child's errors go to the test's own stderr, while its stdout stays readable here for
        // the ids.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("child"), dir.path()});
        QVERIFY(child.waitForStarted());
        QByteArray saida;
        QVERIFY(th::waitUntil(
            [&] {
                // Output can arrive in pieces, so it is gathered until the newline shows that the
                // line is complete.
                saida += child.readAllStandardOutput();
                return saida.contains('\n');
            },
            15000));
        const QList<QByteArray> ids = saida.trimmed().split(' ');
        QCOMPARE(ids.size(), 3);
        child.kill();
        // The process must be gone before the directory is opened again, or its lock would still
        // be alive.
        QVERIFY(child.waitForFinished(15000));

        std::unique_ptr<BoxStore> store = BoxStore::open(dir.path()); // takes over the dead lock
        const auto abertas = store->journal().abertas();
        QCOMPARE(abertas.size(), size_t(2));
        QCOMPARE(abertas[0].id, ids[1].toLongLong());
        QCOMPARE(abertas[0].estado, JournalEntry::Estado::aguardando);
        QCOMPARE(abertas[0].variaveis.value("qtProduzida").toInt(), 7);
        QCOMPARE(abertas[1].id, ids[2].toLongLong());
        QCOMPARE(abertas[1].estado, JournalEntry::Estado::incerto);
        QCOMPARE(abertas[1].leitura.produzido, std::optional<int>(30));
    }
};

int main(int argc, char *argv[])
{
    // Has to come before qExec, which would take child for the name of a test function.
    if (argc == 3 && std::strcmp(argv[1], "child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    WriteJournalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "write_journal.moc"
