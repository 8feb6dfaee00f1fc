/*
 * The body is a list of pieces, in-memory text or an open device, whose lengths add up to the
 * announced size. Fields and files are appended first, finish closes the list and opens the
 * device, and readData then walks the pieces in order, keeping its place between calls.
 */
#include "core/services/corpo_multipart.h"

#include <QRandomGenerator>
#include <cstring>

CorpoMultipart::CorpoMultipart(QObject *parent) : QIODevice(parent)
{
    // A boundary no part can contain by chance: 24 random bytes in hex.
    QByteArray aleatorio(24, Qt::Uninitialized);
    for (char &c : aleatorio) {
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    _boundary = QByteArrayLiteral("orvanto-") + aleatorio.toHex();
}

void CorpoMultipart::addBytes(const QByteArray &bytes)
{
    _trechos.push_back(Trecho{bytes, nullptr, bytes.size()});
    _size += bytes.size();
}

void CorpoMultipart::addField(const QByteArray &disposition, const QByteArray &body)
{
    addBytes("--" + _boundary + "\r\nContent-Disposition: " + disposition + "\r\n\r\n" + body +
             "\r\n");
}

void CorpoMultipart::addFile(const QByteArray &disposition, const QByteArray &contentType,
                             QIODevice *file)
{
    addBytes("--" + _boundary + "\r\nContent-Disposition: " + disposition +
             "\r\nContent-Type: " + contentType + "\r\n\r\n");
    // Only what lies past the current position is sent: a 100-byte file at position 10 counts 90.
    // The length is fixed here, so the file must not be moved or read elsewhere afterwards. A null
    // file becomes an empty piece.
    const qint64 tamanho = file ? file->size() - file->pos() : 0;
    if (file) {
        file->setParent(this);
    }
    _trechos.push_back(Trecho{QByteArray(), file, tamanho});
    _size += tamanho;
    addBytes(QByteArrayLiteral("\r\n"));
}

void CorpoMultipart::finish()
{
    addBytes("--" + _boundary + "--\r\n");
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

QByteArray CorpoMultipart::contentType() const
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + _boundary;
}

qint64 CorpoMultipart::readData(char *out, qint64 max)
{
    qint64 total = 0;
    while (total < max && _atual < _trechos.size()) {
        Trecho &t = _trechos[_atual];
        const qint64 resta = t.length - _lidoDoAtual;
        if (resta <= 0) {
            ++_atual;
            _lidoDoAtual = 0;
            continue;
        }
        // One call can span pieces: with max 100 and 60 bytes left in this piece, it copies 60,
        // then 40 from the next.
        const qint64 n = std::min(max - total, resta);
        qint64 lidos = 0;
        if (t.file) {
            lidos = t.file->read(out + total, n);
            if (lidos <= 0) {
                // The file shrank or failed under us: the body cannot be what it announced.
                setErrorString(t.file->errorString());
                // Bytes already copied in this call are delivered first; -1 is returned only when
                // there are none.
                return total > 0 ? total : -1;
            }
        } else {
            std::memcpy(out + total, t.bytes.constData() + _lidoDoAtual, static_cast<size_t>(n));
            lidos = n;
        }
        _lidoDoAtual += lidos;
        total += lidos;
    }
    return total;
}
