/*
 * Adds certificates from a PEM file to the process-wide default QSslConfiguration, and words the
 * failures of requests that got no HTTP answer.
 */
#include "core/services/tls_trust.h"

#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace tls {

TrustResult trustCaFile(const QString &pemFile)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (certs.isEmpty()) {
        return {false, 0, QStringLiteral("nenhum certificado PEM legível em \"%1\"").arg(pemFile)};
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Setting the list replaces the on-demand lookup of the system store, so the system's
    // certificates go in explicitly with the extra ones.
    QList<QSslCertificate> all = conf.caCertificates();
    // Left empty, the list would end up holding the extra certificates alone, and servers verified
    // by the system store would be refused.
    if (all.isEmpty()) {
        all = QSslConfiguration::systemCaCertificates();
    }
    all += certs;
    conf.setCaCertificates(all);
    QSslConfiguration::setDefaultConfiguration(conf);
    return {true, static_cast<int>(certs.size()), {}};
}

TrustResult trustFromEnvironment()
{
    const QString file = qEnvironmentVariable("ORVANTO_CA_FILE");
    if (file.isEmpty()) {
        // An unset or empty variable is no failure: the default result has ok true and added 0.
        return {};
    }
    return trustCaFile(file);
}

QString transportErrorText(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::SslHandshakeFailedError) {
        return QStringLiteral("certificado do servidor não verificado, conexão recusada (%1)")
            .arg(reply.errorString());
    }
    return reply.errorString();
}

} // namespace tls
