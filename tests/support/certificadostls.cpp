/*
 * Builds a test certificate with OpenSSL and hands it back as Qt objects: a fresh EC P-256 key and
 * an X.509 v3 certificate for the given names, signed with that key or with the issuer's key. When
 * an issuer is given, its Qt key and certificate are turned into PEM text and parsed back into
 * OpenSSL objects. The result goes the other way: it is written to PEM through an in-memory BIO
 * and loaded by QSslCertificate and QSslKey. Any failing step returns an empty CertificadoTeste,
 * whose valido() is false.
 */
#include "certificadostls.h"

#include <QHostAddress>
#include <functional>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Deleter that calls the OpenSSL free function given as a template argument, so each unique_ptr
// below frees its object on every early return.
template <typename T, void (*Libera)(T*)> struct Liberador {
    void operator()(T* p) const { Libera(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Liberador<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Liberador<BIO, BIO_free_all>>;

// Runs the writer on a memory BIO and copies what it wrote before the BIO is freed. If the BIO
// can't be made or the writer doesn't return 1, the array is empty.
QByteArray pem(const std::function<int(BIO*)>& escreve) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || escreve(bio.get()) != 1)
        return {};
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &dados);
    return QByteArray(dados, int(n));
}

bool adicionaExtensao(X509* x, int nid, const QByteArray& valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor.constData());
    if (!ext)
        return false;
    const int ok = X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    return ok == 1;
}

} // namespace

CertificadoTeste CriaCertificadoTeste(const QStringList& nomes, long inicioSeg, long fimSeg,
                                      const CertificadoTeste* emissor, bool autoridade) {
    Chave chave(EVP_EC_gen("P-256"));
    Cert x(X509_new());
    if (!chave || !x || nomes.isEmpty())
        return CertificadoTeste();
    // The signer: the authority's key and name, read back from its PEM texts, or this one's own.
    Chave chaveEmissor;
    Cert certEmissor;
    if (emissor) {
        const QByteArray k = emissor->chave.toPem(), c = emissor->certificado.toPem();
        Bio bk(BIO_new_mem_buf(k.constData(), int(k.size()))),
            bc(BIO_new_mem_buf(c.constData(), int(c.size())));
        chaveEmissor.reset(PEM_read_bio_PrivateKey(bk.get(), nullptr, nullptr, nullptr));
        certEmissor.reset(PEM_read_bio_X509(bc.get(), nullptr, nullptr, nullptr));
        if (!chaveEmissor || !certEmissor)
            return CertificadoTeste();
    }
    // Version value 2 stands for X.509 v3, which the extensions added below need.
    X509_set_version(x.get(), 2);
    // A counter shared by the whole process gives each certificate made in a run its own serial
    // number: 1, 2, 3 and so on.
    static long serie = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serie++);
    X509_gmtime_adj(X509_getm_notBefore(x.get()), inicioSeg);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), fimSeg);
    X509_set_pubkey(x.get(), chave.get());
    X509_NAME* nome = X509_get_subject_name(x.get());
    const QByteArray cn = nomes.first().toUtf8();
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // With no issuer the certificate is self-signed: the issuer name is the subject name just set.
    X509_set_issuer_name(x.get(), certEmissor ? X509_get_subject_name(certEmissor.get()) : nome);
    if (autoridade && !adicionaExtensao(x.get(), NID_basic_constraints, "critical,CA:TRUE"))
        return CertificadoTeste();
    QStringList alternativos;
    for (const QString& n : nomes)
        alternativos << (QHostAddress(n).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + n;
    if (!adicionaExtensao(x.get(), NID_subject_alt_name, alternativos.join(u',').toUtf8()) ||
        X509_sign(x.get(), chaveEmissor ? chaveEmissor.get() : chave.get(), EVP_sha256()) == 0)
        return CertificadoTeste();

    CertificadoTeste c;
    c.certificado = QSslCertificate(pem([&](BIO* b) { return PEM_write_bio_X509(b, x.get()); }), QSsl::Pem);
    c.chave =
        QSslKey(pem([&](BIO* b) {
                    return PEM_write_bio_PrivateKey(b, chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
                }),
                QSsl::Ec, QSsl::Pem);
    return c;
}
