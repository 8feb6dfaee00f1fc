/*
 * Gives failures one text form, however they were thrown. The two errorText() overloads call each
 * other: a pointer is rethrown to reach its exception, and a wrapper hands back the pointer it
 * holds, until an unwrapped failure is found.
 */
#include "core/helper/errors.h"

#include <QUnhandledException>

const char *OrvantoError::what() const noexcept
{
    // Kept in a member so that the returned pointer outlives this call; the next what() replaces
    // it.
    _what = text().toUtf8();
    return _what.constData();
}

QString JsonReadError::text() const
{
    return QStringLiteral("JsonReadError: o campo \"%1\" está ausente ou não é %2")
        .arg(_member, _expected);
}

QString errorText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const OrvantoError *>(&e)) {
        return own->text();
    }
    // A failure thrown in a worker thread arrives wrapped; its text is that of the original.
    if (const auto *wrapped = dynamic_cast<const QUnhandledException *>(&e)) {
        if (wrapped->exception()) {
            return errorText(wrapped->exception());
        }
    }
    return QString::fromUtf8(e.what());
}

QString errorText(const std::exception_ptr &e)
{
    if (!e) {
        return {};
    }
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return errorText(ex);
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}
