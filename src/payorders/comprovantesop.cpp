/*
 * Stores, removes and opens payment-order receipts kept as blobs in OPS_COMPROVANTE, keyed by
 * order code and company. ComprovantesOP works on a transaction owned by the caller: each method
 * starts it if it is not active, and grava and apaga commit retaining, or roll back and rethrow.
 * extrai writes the newest receipt into a Comprovantes folder under the program folder, under a
 * shortened safe name; abre then hands that file to abridor, the desktop opener by default. The
 * free functions pick the stored name, the file-dialog filter, and which extensions may be
 * inserted (pdf, png) or viewed (also jpg).
 */
#include "payorders/comprovantesop.h"
#include "core/relatorios.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

void inicia(db::Transaction& t) {
    if (!t.isActive())
        t.start();
}

// Only the part after the last dot counts, lowercased: "Recibo.PDF" gives "pdf", and "a.tar.gz"
// gives "gz".
QString extensao(const QString& nome) {
    return QFileInfo(nome).suffix().toLower();
}

// The room NOMEARQUIVO has.
constexpr qsizetype MaxNomeArquivo = 120;

// `nome` cut to `max` characters at the end of its stem, so that the extension, which tells the
// system what opens the file, survives the cut.
QString encurta(const QString& nome, qsizetype max) {
    // Example with max 10: "relatorio_final.pdf" has 19 characters, its dot at 15 and ext 4, so
    // the result is left(6) + ".pdf" = "relato.pdf".
    if (nome.size() <= max)
        return nome;
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 (".config") counts as no extension. With no extension, or one as long as
    // max, the name is simply cut.
    const qsizetype ext = ponto > 0 ? nome.size() - ponto : 0;
    if (ext == 0 || ext >= max)
        return nome.left(max);
    return nome.left(max - ext) + nome.mid(ponto);
}

} // namespace

QString NomeComprovante(const QString& nome) {
    QString base = nome;
    // Backslashes become slashes so the last segment is taken for either separator:
    // "C:\dados\rec.pdf" gives "rec.pdf".
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString r = encurta(NomeArquivoSeguro(base.section(QLatin1Char('/'), -1)), MaxNomeArquivo);
    // A name that comes out empty falls back to "comprovante".
    return r.isEmpty() ? QStringLiteral("comprovante") : r;
}

QString FiltroComprovante(const QString& extensaoPadrao) {
    const QString png = QStringLiteral("Png (*.png)"), pdf = QStringLiteral("Pdf (*.pdf)");
    QString e = extensaoPadrao.trimmed().toLower();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    // The default type is listed first so the dialog offers it first: ".PNG" gives "png" and puts
    // Png first; any other value puts Pdf first.
    return e == QLatin1String("png") ? png + QStringLiteral(";;") + pdf : pdf + QStringLiteral(";;") + png;
}

bool ExtensaoInserivel(const QString& nomeArquivo) {
    const QString e = extensao(nomeArquivo);
    return e == QLatin1String("pdf") || e == QLatin1String("png");
}

bool ExtensaoVisualizavel(const QString& nomeArquivo) {
    const QString e = extensao(nomeArquivo);
    return e == QLatin1String("pdf") || e == QLatin1String("png") || e == QLatin1String("jpg");
}

ComprovantesOP::ComprovantesOP(db::Transaction& t, QString codEmpresa)
    : abridor([](const QUrl& u) { return QDesktopServices::openUrl(u); }), t_(t),
      codEmpresa_(std::move(codEmpresa)) {}

void ComprovantesOP::grava(const QString& codOps, const QString& caminho) {
    // The extension and the file read are checked before the transaction is touched, so a refused
    // or unreadable file changes nothing in the database.
    if (!ExtensaoInserivel(caminho))
        throw std::runtime_error("Somente arquivos PDF ou PNG podem ser inseridos como comprovante.");
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                     .arg(caminho, f.errorString())
                                     .toStdString());
    const QByteArray bytes = f.readAll();
    inicia(t_);
    try {
        // Delete and then insert, in one transaction: a new receipt replaces this order's receipts
        // for the company.
        db::Query del(t_, QStringLiteral("delete from OPS_COMPROVANTE where CODOPS = :C and CODEMPRESA = :E"));
        del.bind(QStringLiteral("C"), codOps).bind(QStringLiteral("E"), codEmpresa_);
        del.execute();
        db::Query ins(t_, QStringLiteral("insert into OPS_COMPROVANTE (CODOPS, CODEMPRESA, COMPROVANTE, NOMEARQUIVO)"
                                         " values (:CODOPS, :CODEMPRESA, :COMPROVANTE, :NOMEARQUIVO)"));
        ins.bind(QStringLiteral("CODOPS"), codOps);
        ins.bind(QStringLiteral("CODEMPRESA"), codEmpresa_);
        ins.bind(QStringLiteral("COMPROVANTE"), db::Blob{bytes});
        // The user's own name is kept (the list and the next station show it); only the copy
        // written for viewing takes the safe form.
        ins.bind(QStringLiteral("NOMEARQUIVO"), encurta(QFileInfo(caminho).fileName(), MaxNomeArquivo));
        ins.execute();
        t_.commitRetaining();
    } catch (...) {
        t_.rollbackRetaining();
        throw;
    }
}

void ComprovantesOP::apaga(const QString& codOps) {
    inicia(t_);
    try {
        db::Query del(t_, QStringLiteral("delete from OPS_COMPROVANTE where CODOPS = :C and CODEMPRESA = :E"));
        del.bind(QStringLiteral("C"), codOps).bind(QStringLiteral("E"), codEmpresa_);
        del.execute();
        t_.commitRetaining();
    } catch (...) {
        t_.rollbackRetaining();
        throw;
    }
}

bool ComprovantesOP::existe(const QString& codOps) {
    inicia(t_);
    db::Query q(t_, QStringLiteral("select first 1 CODIGO from OPS_COMPROVANTE where CODOPS = :C and CODEMPRESA = :E"));
    q.bind(QStringLiteral("C"), codOps).bind(QStringLiteral("E"), codEmpresa_);
    q.execute();
    // True when at least one receipt row exists for the order and company.
    return q.next();
}

QString ComprovantesOP::extrai(const QString& codOps, const QString& pastaPrograma) {
    inicia(t_);
    // With several rows, the one with the highest CODIGO wins. No row at all answers an empty
    // path, with no folder or file created.
    db::Query q(t_, QStringLiteral("select first 1 COMPROVANTE, NOMEARQUIVO from OPS_COMPROVANTE"
                                   " where CODOPS = :C and CODEMPRESA = :E order by CODIGO desc"));
    q.bind(QStringLiteral("C"), codOps).bind(QStringLiteral("E"), codEmpresa_);
    q.execute();
    if (!q.next())
        return {};
    const QByteArray bytes = q.asBlob(QStringLiteral("COMPROVANTE"));
    // The stored name passes through NomeComprovante again, so the file written lands inside the
    // Comprovantes folder under a safe, short name.
    const QString nome = NomeComprovante(q.asString(QStringLiteral("NOMEARQUIVO")));
    QDir pasta(QDir(pastaPrograma).filePath(QStringLiteral("Comprovantes")));
    if (!pasta.exists() && !QDir().mkpath(pasta.path()))
        throw std::runtime_error(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta.path()).toStdString());
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    // An existing file of the same name is overwritten. A failed open or a short write throws
    // instead of leaving a partial file unreported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                     .arg(caminho, f.errorString())
                                     .toStdString());
    f.close();
    return caminho;
}

bool ComprovantesOP::abre(const QString& codOps, const QString& pastaPrograma) {
    const QString caminho = extrai(codOps, pastaPrograma);
    // False when there is no receipt, the written file is missing, its extension is not pdf, png
    // or jpg, or no opener is set; otherwise the opener's answer.
    if (caminho.isEmpty() || !QFileInfo::exists(caminho) || !ExtensaoVisualizavel(caminho) || !abridor)
        return false;
    return abridor(QUrl::fromLocalFile(caminho));
}
