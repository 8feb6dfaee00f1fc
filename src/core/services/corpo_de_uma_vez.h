#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstring>

// The body of a write: read once, never rewound. Before Qt sends a request again on a new
// connection (its keep-alive connection closed before the answer) it rewinds the body; this one
// refuses, so the reply ends with ContentReSendError instead of a second copy of the write
// reaching the server. An empty one makes a bodiless write (DELETE) behave the same.
class CorpoDeUmaVez final : public QIODevice {
public:
    explicit CorpoDeUmaVez(QByteArray data, QObject *parent = nullptr)
        : QIODevice(parent), _data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool reset() override { return false; }
    [[nodiscard]] qint64 size() const override { return _data.size(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, _data.size() - pos());
        if (n <= 0) {
            return 0;
        }
        std::memcpy(out, _data.constData() + pos(), static_cast<size_t>(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _data;
};
