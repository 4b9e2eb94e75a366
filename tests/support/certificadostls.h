#pragma once
// Certificates made at test time for TLS handshakes against a local server: an EC P-256 key and an
// X.509 certificate valid over the period given, for the names given (each an IP address or a DNS
// name in subjectAltName; the first also the CN), self-signed or signed by an authority made the
// same way.
//
//   const CertificadoTeste c = CriaCertificadoTeste({"127.0.0.1"}, -3600, 86400);   // valid now
//   const CertificadoTeste ca = CriaCertificadoTeste({"Autoridade"}, -3600, 86400, nullptr, true);
//   const CertificadoTeste v = CriaCertificadoTeste({"127.0.0.1"}, -864000, -86400, &ca); // expired

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

struct CertificadoTeste {
    QSslCertificate certificado;
    QSslKey chave;
    bool valido() const { return !certificado.isNull() && !chave.isNull(); }
};

// `inicioSeg` and `fimSeg`: notBefore and notAfter as seconds from now (negative: in the past).
// `emissor`: the authority that signs it (none: self-signed); `autoridade`: marked as a CA.
CertificadoTeste CriaCertificadoTeste(const QStringList& nomes, long inicioSeg, long fimSeg,
                                      const CertificadoTeste* emissor = nullptr, bool autoridade = false);
