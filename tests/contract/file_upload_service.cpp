/*
 * Uploads, deletes and links PDF files over local HTTP and checks the requests made and the text
 * or outcome returned. FileUploadService talks to the file store, ProdutoImagemService writes a
 * stored name into a product record, and pdfanexo joins the two: an upload stores the file and
 * then links it, a removal unlinks the record and then deletes. FakeBackend scripts the answers
 * and records the requests, so tests can check order and absence; SlowFileStore takes its place
 * where the pace of the bytes matters. Errors caught in run become text starting with "erro: ", so
 * success and failure compare as strings.
 */
#include "data/services/file_upload_service.h"
#include "core/helper/errors.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/corpo_multipart.h"
#include "core/services/rest_client.h"
#include "data/services/produto_imagem_service.h"
#include "presentation/widgets/pdf_attachment_section.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A file store behind a slow link: it takes an upload a little at a time (64 KB every 20 ms,
// the kernel's buffers kept small) and answers once it has all of it; or, stalled, it takes the
// first bytes and then nothing more, never answering.
class SlowFileStore : public QObject {
public:
    explicit SlowFileStore(bool stalled) : _stalled(stalled)
    {
        // Without a port argument the system picks a free one, which apiUrl reads back, so
        // listening has to start before the address is asked for.
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // The head and the counters are not reset here, so one instance serves one upload.
            _socket = _server.nextPendingConnection();
            // Once 64 KB wait unread, Qt stops taking data from the system, the receive buffer
            // fills and TCP holds the sender back. Without the limit Qt would read ahead as fast
            // as the link allows and the upload would not be slow.
            _socket->setReadBufferSize(64 * 1024);
            _socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
            // At 64 KB a turn, 10 MB need about 160 turns of 20 ms, a little over 3 seconds.
            _pace.start(20);
        });
        connect(&_pace, &QTimer::timeout, this, [this] { take(); });
    }
    [[nodiscard]] QString apiUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/api").arg(_server.serverPort());
    }
    [[nodiscard]] qint64 received() const { return _received; }

private:
    void take()
    {
        // A stalled store stops reading after its first body bytes, so the buffers fill up and the
        // sender makes no more progress. The socket is null until a client connects.
        if (!_socket || (_stalled && _received > 0)) {
            return;
        }
        const QByteArray chunk = _socket->readAll();
        // Below zero means the length is not known yet. Chunks are gathered in _head, since the
        // blank line that ends it may arrive split between two of them.
        if (_expected < 0) {
            _head += chunk;
            const qsizetype end = _head.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            for (const QByteArray &line : _head.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    // 15 is the length of "content-length:"; trimmed also drops the \r left by
                    // splitting at \n.
                    _expected = line.mid(15).trimmed().toLongLong();
                }
            }
            // The chunk that ended the head may already hold body bytes: 200 bytes with the blank
            // line at 150 leave 200 - 150 - 4 = 46.
            _received = _head.size() - end - 4;
        } else {
            _received += chunk.size();
        }
        if (_expected >= 0 && _received >= _expected) {
            // Stopped first, so no later tick can answer a second time.
            _pace.stop();
            const QByteArray body = R"({"success":true,"fileName":"desenho_lento.pdf"})";
            _socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                           body);
        }
    }

    bool _stalled;
    QTcpServer _server;
    QPointer<QTcpSocket> _socket;
    QTimer _pace;
    QByteArray _head;
    qint64 _expected = -1;
    qint64 _received = 0;
};

// The PDF file store client and the record links against a scripted server: what an upload
// sends (parts, order, headers, the file streamed from disk), how its answers read, the size
// limit, deleting and addressing stored names, linking, and the order of a removal.
class FileUploadServiceTest : public QObject {
    Q_OBJECT

    struct Part {
        QByteArray disposition;
        QByteArray contentType;
        QByteArray body;
    };

    // The parts of a multipart/form-data body, in order.
    static QList<Part> parts(const RecordedRequest &r)
    {
        const QByteArray type = r.headers.value("content-type");
        const qsizetype at = type.indexOf("boundary=");
        if (at < 0) {
            return {};
        }
        // The rest of the header is taken as the boundary, so it has to be the last parameter. A
        // quoted one loses its quotes: "abc" has size 5, and mid(1, 3) gives abc.
        QByteArray boundary = type.mid(at + 9);
        if (boundary.startsWith('"')) {
            boundary = boundary.mid(1, boundary.size() - 2);
        }
        QList<Part> out;
        const QByteArray delimiter = "--" + boundary;
        qsizetype pos = r.body.indexOf(delimiter);
        while (pos >= 0) {
            const qsizetype start = pos + delimiter.size();
            if (r.body.mid(start, 2) == "--") {
                break;
            }
            // The line break before a delimiter belongs to the delimiter, so it is searched for
            // together with it and stays out of the part's body. A part with no delimiter after it
            // is cut short and is not returned.
            const qsizetype next = r.body.indexOf(QByteArray(QByteArray("\r\n") + delimiter), start);
            if (next < 0) {
                break;
            }
            // Skips the line break after the delimiter: with start 10 and next 50 this takes the
            // 38 bytes from 12 to 49.
            const QByteArray chunk = r.body.mid(start + 2, next - start - 2);
            const qsizetype split = chunk.indexOf("\r\n\r\n");
            Part p;
            for (const QByteArray &line : chunk.left(split).split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.toLower().startsWith("content-disposition:")) {
                    p.disposition = l.mid(20).trimmed();
                } else if (l.toLower().startsWith("content-type:")) {
                    p.contentType = l.mid(13).trimmed();
                }
            }
            p.body = chunk.mid(split + 4);
            out << p;
            // Moves past the line break onto the next delimiter, where the loop expects pos to
            // stand.
            pos = next + 2;
        }
        return out;
    }

    static QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        // The file is closed, and its buffer written out, when f goes out of scope, before a
        // caller can open the path.
        return path;
    }

    static QString run(QCoro::Task<QString> task)
    {
        try {
            return th::await(std::move(task));
        } catch (const std::exception &e) {
            return QStringLiteral("erro: ") + errorText(e);
        }
    }

private Q_SLOTS:
    void uploadSendsThreePartsInOrderWithTheFileStreamed()
    {
        FakeBackend server;
        server.on("POST", "/api/pdfs/upload",
                  ScriptedResponse::json(QJsonObject{{"success", true}, {"fileName", "f.pdf"}}));
        QTemporaryDir dir;
        QByteArray pdf = "%PDF-1.4\n";
        pdf += QByteArray(300 * 1024, 'x'); // several network chunks
        const QString path = writeFile(dir, QStringLiteral("Desenho \"A\"\r\nX.PDF"), pdf);
        QNetworkAccessManager nam;
        FileUploadService s(nam, server.baseUrl() + "/api");
        QCOMPARE(run(s.uploadFile(path, "10011", "ficha")), QString("f.pdf"));

        // value(0) gives a default record when no upload arrived, so the next checks fail instead
        // of reading past the list.
        const RecordedRequest r = server.requests("/api/pdfs/upload").value(0);
        QVERIFY(r.headers.value("content-type").startsWith("multipart/form-data"));
        const QList<Part> p = parts(r);
        // Has to pass before the parts are indexed; QCOMPARE leaves the test when it fails.
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].disposition, QByteArray("form-data; name=\"tipo\""));
        QCOMPARE(p[0].body, QByteArray("ficha"));
        QCOMPARE(p[1].disposition, QByteArray("form-data; name=\"produtoId\""));
        QCOMPARE(p[1].body, QByteArray("10011"));
        // The file's own name; its quotes and line breaks cannot end or split the header.
        QCOMPARE(p[2].disposition,
                 QByteArray("form-data; name=\"file\"; filename=\"Desenho %22A%22%0D%0AX.PDF\""));
        QCOMPARE(p[2].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(p[2].body, pdf);
    }

    void theFilePartReadsFromDiskNotFromACopy()
    {
        // The part is built on the open file and has read nothing of it: the network stack
        // reads it piece by piece while sending.
        QTemporaryDir dir;
        const QString path = writeFile(dir, "a.pdf", QByteArray(1024 * 1024, 'p'));
        auto *file = new QFile(path);
        QVERIFY(file->open(QIODevice::ReadOnly));
        std::unique_ptr<CorpoMultipart> mp(
            FileUploadService::buildMultipart("1", "produto", "a.pdf", file));
        // The multipart object becomes the file's parent and deletes it, which is why the file
        // made with new has no delete here.
        QCOMPARE(file->parent(), mp.get());
        // Any read while building would have moved the position from 0 and lowered the count of
        // bytes left.
        QCOMPARE(file->pos(), 0);
        QCOMPARE(file->bytesAvailable(), 1024 * 1024);
    }

    void uploadAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Matched as a prefix, so the last row can name the error type and leave the parser's
        // detail open.
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored") << 200 << QByteArray(R"({"success":true,"fileName":"x_1.pdf"})")
                                << "x_1.pdf";
        QTest::newRow("refused with message")
            << 200
            << QByteArray(R"({"success":false,"message":"O arquivo enviado não é um PDF válido"})")
            << "erro: Exception: O arquivo enviado não é um PDF válido";
        QTest::newRow("refused without message") << 200 << QByteArray(R"({"success":false})")
                                                 << "erro: Exception: Erro ao enviar arquivo";
        QTest::newRow("success without a name") << 200 << QByteArray(R"({"success":true})")
                                                << "erro: Exception: Erro ao enviar arquivo";
        // A message in the body is reported for an error status too.
        QTest::newRow("too large (413)")
            << 413
            << QByteArray(R"({"success":false,"message":"Arquivo maior que o limite de 20 MB"})")
            << "erro: Exception: Arquivo maior que o limite de 20 MB";
        // An error status outweighs the success flag in the body.
        QTest::newRow("500 claiming success")
            << 500 << QByteArray(R"({"success":true,"fileName":"x.pdf"})")
            << "erro: Exception: Erro ao enviar arquivo";
        // The body is decoded despite the 502, so the parse error comes out, not the general
        // upload error.
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad Gateway</html>")
                                  << "erro: FormatException:";
    }
    void uploadAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeBackend server;
        server.on("POST", "/api/pdfs/upload",
                  ScriptedResponse::text(body, status, "application/json"));
        QTemporaryDir dir;
        const QString path = writeFile(dir, "a.pdf", "%PDF-1.4 x");
        QNetworkAccessManager nam;
        FileUploadService s(nam, server.baseUrl() + "/api");
        const QString got = run(s.uploadFile(path, "10011", "produto"));
        QVERIFY2(got.startsWith(expected), qPrintable(got));
    }

    // An upload goes out once: when its kept-alive connection drops after sending, Qt does not
    // send the file again by itself; the call fails, and the next upload goes as always.
    void anUploadIsSentOnceWhenTheConnectionDrops()
    {
        FakeBackend server;
        server.on("GET", "/api/ping", ScriptedResponse::json(QJsonObject{}));
        server.on("POST", "/api/pdfs/upload",
                  ScriptedResponse::json(QJsonObject{{"success", true}, {"fileName", "a_1.pdf"}}));
        // The drop serves one upload; after it the answer above applies, which is why the last
        // upload in this test gets a_1.pdf.
        server.on("POST", "/api/pdfs/upload", ScriptedResponse::dropped(), 1);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "a.pdf", "%PDF-1.4 x");
        QNetworkAccessManager nam;
        // Ping and upload share nam, which reuses its open connections to a server. With separate
        // managers the upload would open a fresh connection and the case under test would not
        // arise.
        RestClient ping(nam);
        th::await(ping.get(server.baseUrl() + "/api/ping")); // a kept-alive connection
        FileUploadService s(nam, server.baseUrl() + "/api");
        const QString got = run(s.uploadFile(path, "10011", "produto"));
        QVERIFY2(got.startsWith("erro: "), qPrintable(got));
        // Waits 300 ms for one request more than have arrived so far and wants the wait to run
        // out, which catches a late resend.
        QVERIFY(!server.waitForRequests(server.requests().size() + 1, 300));
        QCOMPARE(server.requests("/api/pdfs/upload").size(), 1);
        QCOMPARE(run(s.uploadFile(path, "10011", "produto")), QString("a_1.pdf"));
    }

    void aSlowUploadRunsAsLongAsItMoves()
    {
        // 10 MB at a little over 3 MB/s takes more than a second, twice the limit of 500 ms
        // without progress: it completes. Stalled, the same upload ends after the limit.
        QTemporaryDir dir;
        const QString path = dir.filePath("grande.pdf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(10 * 1024 * 1024));
        f.close();
        QNetworkAccessManager nam;

        SlowFileStore slow(false);
        FileUploadService s(nam, slow.apiUrl(), {}, 500);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run(s.uploadFile(path, "10011", "ficha")), QString("desenho_lento.pdf"));
        QVERIFY2(clock.elapsed() > 1000, "the transfer must outlast the limit for this test");
        // The body also holds the two text fields, the part headers and the delimiters, so it is
        // larger than the file.
        QVERIFY(slow.received() > 10 * 1024 * 1024);

        SlowFileStore stalled(true);
        FileUploadService t(nam, stalled.apiUrl(), {}, 500);
        QCOMPARE(run(t.uploadFile(path, "10011", "ficha")),
                 QString("erro: Exception: conexão sem atividade por 0.5 s"));
        // The transfers above run with 500 ms, so the constant has its own check: one minute.
        QCOMPARE(FileUploadService::kUploadIdleTimeoutMs, 60000);
    }

    void aFileAboveTheLimitIsRefusedBeforeSending()
    {
        FakeBackend server;
        QTemporaryDir dir;
        const QString path = dir.filePath("grande.pdf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(FileUploadService::kMaxBytes + 1)); // sparse: nothing is written
        f.close();
        QNetworkAccessManager nam;
        FileUploadService s(nam, server.baseUrl() + "/api");
        QCOMPARE(run(s.uploadFile(path, "1", "ficha")),
                 QString("erro: Exception: Arquivo maior que o limite de 20 MB"));
        QVERIFY(server.requests().isEmpty());
    }

    void aCancelledChoiceSendsNothing()
    {
        FakeBackend server;
        QNetworkAccessManager nam;
        // An empty choice is what a closed file dialog would give; uploadPDF then ends with no
        // value instead of an error.
        FileUploadService s(nam, server.baseUrl() + "/api", [] { return std::nullopt; });
        QVERIFY(!th::await(s.uploadPDF("1", "ficha")).has_value());
        QVERIFY(server.requests().isEmpty());
        QVERIFY(FileUploadService::isPdfName("a.PdF"));
        QVERIFY(!FileUploadService::isPdfName("a.pdf.exe"));
    }

    void storedNamesAreOnePathSegment()
    {
        FakeBackend server;
        // Routes are given by their decoded path; the encoded form that was sent is checked
        // through rawPath below.
        server.on("DELETE", "/api/pdfs/a/b#c..pdf",
                  ScriptedResponse::json(QJsonObject{{"success", true}}));
        server.on("DELETE", "/api/pdfs/gone.pdf", ScriptedResponse::text("{}", 404));
        server.on("DELETE", "/api/pdfs/no.pdf",
                  ScriptedResponse::json(QJsonObject{{"success", false}}));
        server.on("DELETE", "/api/pdfs/html.pdf", ScriptedResponse::text("<html>", 200));
        QNetworkAccessManager nam;
        FileUploadService s(nam, server.baseUrl() + "/api");

        // The slash becomes %2F and the # becomes %23. Left as they are, the first would start
        // another path segment and the second a fragment, which is not sent to a server.
        QCOMPARE(s.getPDFUrl("a/b#c..pdf"), server.baseUrl() + "/api/pdfs/a%2Fb%23c..pdf");
        // As a whole segment, .. would lead out of /pdfs, and an empty name would address the
        // collection itself, so both give an empty URL.
        QCOMPARE(s.getPDFUrl(".."), QString());
        QCOMPARE(s.getPDFUrl(""), QString());

        QVERIFY(th::await(s.deletePDF("a/b#c..pdf")));
        QCOMPARE(server.requests().last().rawPath, QString("/api/pdfs/a%2Fb%23c..pdf"));
        // A 404, a success of false and an unreadable body each come back as false, not as an
        // exception.
        QVERIFY(!th::await(s.deletePDF("gone.pdf")));
        QVERIFY(!th::await(s.deletePDF("no.pdf")));
        QVERIFY(!th::await(s.deletePDF("html.pdf")));
        const qsizetype sent = server.requests().size();
        QVERIFY(!th::await(s.deletePDF("..")));
        QCOMPARE(server.requests().size(), sent);
    }

    void linksAndUnlinks()
    {
        FakeBackend server;
        const QString R = "/api/produto-modelo";
        server.on("PUT", R + "/ficha/F/1/imagem", ScriptedResponse::json(QJsonObject{}));
        server.on("PUT", R + "/complementos/10011/imagem", ScriptedResponse::text("x", 500));
        QNetworkAccessManager nam;
        ProdutoImagemService s(nam, server.baseUrl() + "/api");

        // The / in the key travels as %2F, so the key stays one path segment.
        QVERIFY(th::await(s.updateFichaImagem("F/1", "d.pdf")));
        RecordedRequest r = server.requests().last();
        QCOMPARE(r.rawPath, R + "/ficha/F%2F1/imagem");
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(r.json(), (QJsonObject{{"fileName", "d.pdf"}}));
        QVERIFY(th::await(s.removeFichaImagem("F/1")));
        // Unlinking is the same PUT with an empty name.
        QCOMPARE(server.requests().last().json(), (QJsonObject{{"fileName", ""}}));
        QVERIFY(!th::await(s.updateComplementoImagem("10011", "p.pdf")));
        QVERIFY(!th::await(s.removeComplementoImagem("10011")));
        const qsizetype sent = server.requests().size();
        QVERIFY(!th::await(s.removeComplementoImagem("..")));
        QCOMPARE(server.requests().size(), sent);

        ProdutoImagemService unreachable(nam, unreachableBaseUrl() + "/api");
        // A server that cannot be reached also gives false, so callers have one result to test for
        // failure.
        QVERIFY(!th::await(unreachable.updateFichaImagem("1", "d.pdf")));
    }

    void removeUnlinksFirstAndKeepsTheFileWhenRefused()
    {
        const QString R = "/api/produto-modelo";
        pdfanexo::Config ficha;
        ficha.alvo = pdfanexo::Alvo::Ficha;
        ficha.produtoCodigo = "10011";
        ficha.fichaKey = "7";
        ficha.fileName = "ficha_7.pdf";
        QObject scope;

        // Unlinked, then deleted.
        {
            FakeBackend server;
            server.on("PUT", R + "/ficha/7/imagem", ScriptedResponse::json(QJsonObject{}));
            server.on("DELETE", "/api/pdfs/ficha_7.pdf",
                      ScriptedResponse::json(QJsonObject{{"success", true}}));
            TestEnv env(server.baseUrl());
            const auto r = th::await(pdfanexo::remove(&env.container(), ficha, &scope));
            QCOMPARE(r.kind, pdfanexo::Outcome::Kind::Success);
            QCOMPARE(r.message, QString("PDF removido com sucesso!"));
            QCOMPARE(server.requests().size(), 2);
            // The order matters: if the delete fails after the unlink, a file is left over,
            // whereas the reverse could leave a record naming a file that is gone.
            QCOMPARE(server.requests().at(0).method, QString("PUT"));
            QCOMPARE(server.requests().at(1).method, QString("DELETE"));
        }
        // The unlink is refused: the file stays, and the user is told.
        {
            FakeBackend server;
            server.on("PUT", R + "/ficha/7/imagem", ScriptedResponse::text("x", 500));
            TestEnv env(server.baseUrl());
            const auto r = th::await(pdfanexo::remove(&env.container(), ficha, &scope));
            QCOMPARE(r.kind, pdfanexo::Outcome::Kind::Failure);
            QVERIFY2(r.message.startsWith("Erro ao remover PDF: Exception: "),
                     qPrintable(r.message));
            // The refused unlink ends the removal, so the DELETE is not even tried.
            QVERIFY(server.requests("/api/pdfs/ficha_7.pdf").isEmpty());
        }
        // The delete is refused after the unlink: the record is already clean.
        {
            FakeBackend server;
            server.on("PUT", R + "/complementos/10011/imagem",
                      ScriptedResponse::json(QJsonObject{}));
            server.on("DELETE", "/api/pdfs/p.pdf", ScriptedResponse::text("{}", 404));
            TestEnv env(server.baseUrl());
            // alvo is left at its default here, which addresses the complementos route instead of
            // ficha.
            pdfanexo::Config comp;
            comp.produtoCodigo = "10011";
            comp.fileName = "p.pdf";
            const auto r = th::await(pdfanexo::remove(&env.container(), comp, &scope));
            QCOMPARE(r.kind, pdfanexo::Outcome::Kind::Success);
            QCOMPARE(server.requests().size(), 2);
        }
    }

    void uploadFlowLinksTheStoredName()
    {
        const QString R = "/api/produto-modelo";
        QTemporaryDir dir;
        const QString path = writeFile(dir, "a.pdf", "%PDF-1.4 x");
        pdfanexo::Config comp;
        comp.produtoCodigo = "10011";
        QObject scope;
        const auto choose = [path]() -> std::optional<QString> { return path; };

        FakeBackend server;
        server.on("POST", "/api/pdfs/upload",
                  ScriptedResponse::json(QJsonObject{{"success", true}, {"fileName", "p_1.pdf"}}));
        server.on("PUT", R + "/complementos/10011/imagem", ScriptedResponse::json(QJsonObject{}),
                  1);
        TestEnv env(server.baseUrl());
        auto r = th::await(pdfanexo::upload(&env.container(), comp, choose, &scope));
        QCOMPARE(r.message, QString("PDF enviado e salvo com sucesso!"));
        // The name linked is the one the store answered with, p_1.pdf, not the local a.pdf.
        QCOMPARE(server.requests(R + "/complementos/10011/imagem").first().json(),
                 (QJsonObject{{"fileName", "p_1.pdf"}}));

        // Stored but not linked: a warning, not a success.
        server.on("PUT", R + "/complementos/10011/imagem", ScriptedResponse::text("x", 500));
        r = th::await(pdfanexo::upload(&env.container(), comp, choose, &scope));
        QCOMPARE(r.kind, pdfanexo::Outcome::Kind::Warning);
        QCOMPARE(r.message, QString("PDF enviado mas falhou ao salvar no banco"));

        // Refused by the file store: nothing is linked.
        server.clearRequests();
        server.on("POST", "/api/pdfs/upload",
                  ScriptedResponse::json(
                      QJsonObject{{"success", false},
                                  {"message", "O arquivo enviado não é um PDF válido"}},
                      400));
        r = th::await(pdfanexo::upload(&env.container(), comp, choose, &scope));
        QCOMPARE(r.kind, pdfanexo::Outcome::Kind::Failure);
        QCOMPARE(r.message,
                 QString("Erro ao enviar PDF: Exception: O arquivo enviado não é um PDF válido"));
        // Holds only because the recorded requests were cleared: the two runs above each sent a
        // PUT to this path.
        QVERIFY(server.requests(R + "/complementos/10011/imagem").isEmpty());
    }
};

QTEST_MAIN(FileUploadServiceTest)
#include "file_upload_service.moc"
