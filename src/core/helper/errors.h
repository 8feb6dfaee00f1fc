#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure this application raises on purpose. `text()` is the form that callers
// put after "Erro ao …: " in their own messages, so that all failures read the same way.
class OrvantoError : public std::exception {
public:
    [[nodiscard]] virtual QString text() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray _what;
};

// A general failure with a message of its own; reads "Exception: " + message.
class AppException : public OrvantoError {
public:
    explicit AppException(QString message) : _message(std::move(message)) {}
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] QString text() const override { return QStringLiteral("Exception: ") + _message; }

private:
    QString _message;
};

// A JSON answer whose shape does not match what a record needs: names the member and the type.
class JsonReadError : public OrvantoError {
public:
    JsonReadError(QString member, QString expected)
        : _member(std::move(member)), _expected(std::move(expected)) {}
    [[nodiscard]] const QString &member() const { return _member; }
    [[nodiscard]] const QString &expected() const { return _expected; }
    [[nodiscard]] QString text() const override;

private:
    QString _member;
    QString _expected;
};

// A transport failure (refused, unreachable, reset, timed out): reads as the transport's own text.
class TransportError : public OrvantoError {
public:
    explicit TransportError(QString message) : _message(std::move(message)) {}
    [[nodiscard]] QString text() const override { return _message; }

private:
    QString _message;
};

// The text of any failure: our own errors by their text form, other exceptions by what(); a
// failure that crossed a worker thread (QUnhandledException) by the text of the one it wraps.
[[nodiscard]] QString errorText(const std::exception &e);
[[nodiscard]] QString errorText(const std::exception_ptr &e);
