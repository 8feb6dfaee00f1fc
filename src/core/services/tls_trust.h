#pragma once

#include <QString>

class QNetworkReply;

// Which servers the client trusts over https and wss. The system's certificate store always; an
// extra CA file (PEM, one or more certificates) for a factory server with its own certificate
// authority, named by ORVANTO_CA_FILE. A certificate that none of them verifies is refused: the
// request fails with a text that says so.
namespace tls {

struct TrustResult {
    bool ok = true;
    int added = 0;   // certificates read from the file
    QString message; // why the file was not used (when !ok)
};

// Adds the certificates of `pemFile` to those every connection trusts (on top of the system's).
// An unreadable file or one without any certificate changes nothing and says why.
TrustResult trustCaFile(const QString &pemFile);

// ORVANTO_CA_FILE, when set. Called once at start-up, before the first connection.
TrustResult trustFromEnvironment();

// The text of a request that ended without an HTTP answer: for a failed TLS handshake (the
// server's certificate could not be verified) a Portuguese sentence that names the cause, else
// the transport's own text.
[[nodiscard]] QString transportErrorText(const QNetworkReply &reply);

} // namespace tls
