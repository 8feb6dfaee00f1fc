#pragma once

#include <QByteArray>
#include <QIODevice>
#include <vector>

// A multipart/form-data body streamed from its parts: text fields, and a file read from its
// device while it is sent (never copied whole into memory). Like every write's body it is read
// once: it refuses to rewind, so Qt cannot send the upload again by itself when the connection
// drops (the call then ends as "sent, no answer"). Build it, then finish() before sending.
class CorpoMultipart final : public QIODevice {
public:
    explicit CorpoMultipart(QObject *parent = nullptr);

    void addField(const QByteArray &disposition, const QByteArray &body);
    // `file` is open for reading; the body takes it over (it becomes its child).
    void addFile(const QByteArray &disposition, const QByteArray &contentType, QIODevice *file);
    // Writes the closing boundary and opens the body for reading.
    void finish();

    // "multipart/form-data; boundary=...", for the request's Content-Type.
    [[nodiscard]] QByteArray contentType() const;
    [[nodiscard]] const QByteArray &boundary() const { return _boundary; }

    bool reset() override { return false; }
    [[nodiscard]] qint64 size() const override { return _size; }

protected:
    qint64 readData(char *out, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Trecho {
        QByteArray bytes;           // a piece of text, or...
        QIODevice *file = nullptr;  // ...a file, read as it goes
        qint64 length = 0;
    };
    void addBytes(const QByteArray &bytes);

    QByteArray _boundary;
    std::vector<Trecho> _trechos;
    qint64 _size = 0;
    std::size_t _atual = 0;    // the piece being read
    qint64 _lidoDoAtual = 0;   // bytes of it already read
};
