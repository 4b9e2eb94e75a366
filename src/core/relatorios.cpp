/*
 * Backs the report runner without widgets: it answers the system report variables from the
 * session, builds file names, locates and refreshes the layouts folder, and fetches files from the
 * update server. Names from outside pass through NomeArquivoSeguro before they join a folder, and
 * addresses through enderecoPermitido before any request. BaixaLayout looks in PastaLayoutsAtual
 * and otherwise calls BaixaArquivo, which runs the installed download function or
 * BaixaArquivoSemJanela; the latter drives a DownloadArquivo in a local event loop.
 * DownloadArquivo writes into a QSaveFile and commits it in fim() only when the reply ended
 * cleanly with status 200.
 */
#include "core/relatorios.h"

#include "core/configuracao.h"
#include "core/decimal.h"
#include "core/formato.h"
#include "core/ufuncoes.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <stdexcept>

namespace {

// Pairs a variable name with a pointer to the QString member of Sessao it reads, so one loop can
// answer any of them.
struct VariavelSistema {
    const char* nome;
    QString Sessao::*campo; // null: answered by the screen (NomeRel)
};

// In the order every report declares them.
const VariavelSistema variaveis[] = {
    {"EmpFantasia", &Sessao::EmpFantasia},
    {"EmpRazaoSocial", &Sessao::EmpRazaoSocial},
    {"Usuario", &Sessao::NomeUsuario},
    {"NomeRel", nullptr},
    {"ContatoEmpresa", &Sessao::ContatoEmpresa},
    {"EndLogradouroEmp", &Sessao::EndLogradouroEmp},
    {"EndNumeroEmp", &Sessao::EndNumeroEmp},
    {"EndBairroEmp", &Sessao::EndBairroEmp},
    {"EndCepEmp", &Sessao::EndCepEmp},
    {"EndCidadeEmp", &Sessao::EndCidadeEmp},
    {"FoneEmp", &Sessao::FoneEmp},
    {"FrequenciaEmp", &Sessao::FrequenciaEmp},
    {"TotalPaginas", &Sessao::TotalPaginas},
};

const QString ErroPastaEmUso = QStringLiteral("Diretório de Layouts já existe, porém está em uso");

// Process-wide switch read by enderecoPermitido and set only through PermiteHttpLocal.
bool httpLocalPermitido = false;

// Function-local static holding the installed download routine; while it is empty BaixaArquivo
// uses BaixaArquivoSemJanela.
FuncaoBaixaArquivo& funcaoBaixaArquivo() {
    static FuncaoBaixaArquivo f;
    return f;
}

// Turns backslashes into '/' and appends a single '/', e.g. "C:\x" gives "C:/x/"; an empty path
// stays empty so callers can still test for no folder.
QString comBarra(QString pasta) {
    pasta.replace(u'\\', u'/');
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta;
}

// Drops trailing slashes but keeps a lone "/"; rename and removeRecursively are given the folder
// itself, not a path ending in '/'.
QString semBarra(QString pasta) {
    while (pasta.size() > 1 && pasta.endsWith(u'/'))
        pasta.chop(1);
    return pasta;
}

bool enderecoPermitido(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString esquema = url.scheme().toLower();
    if (esquema == u"https")
        return true;
    return esquema == u"http" && httpLocalPermitido && url.host() == u"127.0.0.1";
}

} // namespace

// ---- System report variables

QStringList VariaveisSistemaRelatorio() {
    QStringList l;
    for (const auto& v : variaveis)
        l << QString::fromLatin1(v.nome);
    return l;
}

std::optional<QVariant> ValorSistemaRelatorio(const QString& nome) {
    // Entries with a null member (NomeRel) never match, so that name falls through to nullopt for
    // the screen to answer.
    for (const auto& v : variaveis) {
        if (v.campo && nome.compare(QLatin1String(v.nome), Qt::CaseInsensitive) == 0)
            return QVariant(sessao().*v.campo);
    }
    return std::nullopt;
}

bool ValorVariavelRelatorio(const QString& nome, QVariant& valor) {
    if (auto v = ValorSistemaRelatorio(nome)) {
        valor = *v;
        return true;
    }
    return false;
}

// ---- File names

QString NomeArquivoSeguro(const QString& nome) {
    QString r;
    r.reserve(nome.size());
    for (const QChar c : nome) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
            u == u'-' || u == u'_')
            r += c;
    }
    // Leading dots are stripped after filtering, and '/' and '\' are already gone: "../a b.lrf"
    // filters to "..ab.lrf" and ends as "ab.lrf".
    qsizetype i = 0;
    while (i < r.size() && r[i] == u'.')
        ++i;
    return r.mid(i);
}

QString NomeArquivoLegivel(const QString& nome) {
    static const QString proibidos = QStringLiteral("/\\<>:\"|?*");
    QString r;
    r.reserve(nome.size());
    for (const QChar c : nome)
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format && !proibidos.contains(c))
            r += c;
    // Both ends lose dots and blanks, so " .. Relatório. " becomes "Relatório".
    qsizetype i = 0;
    while (i < r.size() && (r[i] == u'.' || r[i].isSpace()))
        ++i;
    qsizetype f = r.size();
    while (f > i && (r[f - 1] == u'.' || r[f - 1].isSpace()))
        --f;
    return r.mid(i, f - i);
}

QString NomeArquivoPDF(const QString& prefixo) {
    QString p = prefixo;
    p.replace(u'\\', u'/');
    const qsizetype barra = p.lastIndexOf(u'/');
    // Only the part after the last '/' is made safe; the folder part is kept as given, cleaned.
    // "rel/Vendas" gives folder "rel/" and name start "Vendas", so the result reads "rel/Vendas_"
    // + ddMMyyyy + "_1.pdf".
    const QString pasta = barra < 0 ? QString() : comBarra(QDir::cleanPath(p.left(barra + 1)));
    const QString inicio = NomeArquivoSeguro(p.mid(barra + 1));
    if (!pasta.isEmpty() && !QDir().mkpath(pasta))
        throw std::runtime_error(
            QStringLiteral("Não foi possível criar a pasta %1").arg(pasta).toStdString());
    const QString base =
        pasta + inicio + u'_' + sessao().DataDigitacao.toString(QStringLiteral("ddMMyyyy")) + u'_';
    // Counts up from 1 until a name is free, so an existing PDF is not reused; the test and the
    // later write are separate steps.
    for (int n = 1;; ++n) {
        const QString nome = base + QString::number(n) + QStringLiteral(".pdf");
        if (!QFileInfo::exists(nome))
            return nome;
    }
}

// ---- The layouts folder

QString PastaSemCaixa(const QString& caminho) {
    const QString c = semBarra(QString(caminho).replace(u'\\', u'/'));
    // An empty path or an existing folder is returned as it is; only a missing path is matched
    // against its siblings, and only its last component is compared without regard to case.
    if (c.isEmpty() || QFileInfo(c).isDir())
        return comBarra(c);
    const QFileInfo fi(c);
    const QDir pai(fi.path());
    const QStringList irmas = pai.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& irma : irmas) {
        if (irma.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return comBarra(pai.filePath(irma));
    }
    return comBarra(c);
}

QString PastaLayoutsAtual() {
    const QString programa = PastaPrograma();
    QString pasta = comBarra(sessao().PastaLayouts);
    if (pasta.isEmpty())
        pasta = programa + QStringLiteral("LayOuts/");
    else if (QFileInfo(pasta).isRelative())
        pasta = programa + pasta;
    // The program folder's layouts folder is one folder whatever the case of its name.
    if (QDir::cleanPath(pasta).compare(programa + QStringLiteral("LayOuts"), Qt::CaseInsensitive) == 0) {
        // Whatever spelling exists on disk, e.g. "layouts", is used; with none, the "LayOuts/"
        // spelling is returned.
        const QString achada = PastaSemCaixa(programa + QStringLiteral("LayOuts"));
        return QFileInfo(achada).isDir() ? achada : programa + QStringLiteral("LayOuts/");
    }
    return PastaSemCaixa(pasta);
}

QString LocalizaArquivoSemCaixa(const QString& pasta, const QString& nome) {
    const QString seguro = NomeArquivoSeguro(nome);
    if (seguro.isEmpty())
        return {};
    const QDir dir(pasta);
    // The exact name is tried first, so the folder is listed only when the case differs.
    if (QFileInfo(dir.filePath(seguro)).isFile())
        return dir.filePath(seguro);
    const QStringList arquivos = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& a : arquivos) {
        if (a.compare(seguro, Qt::CaseInsensitive) == 0)
            return dir.filePath(a);
    }
    return {};
}

bool AtualizaLayoutsEm(const QString& pastaPrograma) {
    const QString programa = comBarra(pastaPrograma);
    QDir dir(programa);
    // Only files lying directly in the program folder, sorted by name.
    const QStringList arquivos = dir.entryList({QStringLiteral("*.lrf"), QStringLiteral("*.lay")},
                                               QDir::Files | QDir::Hidden, QDir::Name);
    if (arquivos.isEmpty())
        return true;

    const QString layouts = programa + QStringLiteral("LayOuts");
    const QString antiga = programa + QStringLiteral("LayOuts_Old");
    const QString atual = semBarra(PastaSemCaixa(layouts));
    // The previous LayOuts is moved aside whole as LayOuts_Old rather than merged, so the new
    // folder holds only the files copied below.
    if (QFileInfo(atual).isDir()) {
        // The copy kept by the previous refresh makes way for this one.
        const QString velha = semBarra(PastaSemCaixa(antiga));
        if (QFileInfo::exists(velha) && !QDir(velha).removeRecursively())
            throw std::runtime_error(ErroPastaEmUso.toStdString());
        if (!QDir().rename(atual, antiga))
            throw std::runtime_error(ErroPastaEmUso.toStdString());
    }
    // Its result is not tested here; if the folder is missing, each copy below fails and the
    // function answers false.
    QDir().mkpath(layouts);

    bool todos = true;
    for (const QString& a : arquivos) {
        const QString origem = programa + a;
        const QString destino = layouts + u'/' + a;
        // QFile::copy does not overwrite, so an existing target is removed first.
        if (QFileInfo::exists(destino))
            QFile::remove(destino);
        if (!QFile::copy(origem, destino)) {
            qWarning().noquote() << "Could not copy the layout" << origem << "to" << destino;
            todos = false;
            continue;
        }
        QFile copia(destino);
        // Gives the copy the source's modification time; setFileTime acts on an open file, hence
        // the open.
        if (copia.open(QIODevice::ReadWrite))
            copia.setFileTime(QFileInfo(origem).lastModified(), QFileDevice::FileModificationTime);
    }
    // A second pass removes a source only when its copy exists, so a file that failed to copy
    // stays in the program folder for the next run.
    for (const QString& a : arquivos) {
        if (QFileInfo::exists(layouts + u'/' + a))
            QFile::remove(programa + a);
    }
    return todos;
}

bool AtualizaLayouts() {
    return AtualizaLayoutsEm(PastaPrograma());
}

QString BaixaLayout(const QString& nome) {
    // Lower-cased first, so the server path is lower case too; the local lookup ignores case
    // anyway.
    const QString seguro = NomeArquivoSeguro(nome.toLower());
    if (seguro.isEmpty())
        return {};
    const QString pasta = PastaLayoutsAtual();
    const QString achado = LocalizaArquivoSemCaixa(pasta, seguro);
    if (!achado.isEmpty())
        return achado;
    // After a download the folder is searched again, so the path returned is that of the file as
    // it sits on disk.
    if (BaixaArquivo(QStringLiteral("tarvopro/layouts/") + seguro, pasta,
                     QStringLiteral("Download de Layout de Relatório"), true) &&
        sessao().DownloadConcluido)
        return LocalizaArquivoSemCaixa(pasta, seguro);
    return {};
}

// ---- The update server and the download

QString EnderecoServidorAtualizacao() {
    return ConfiguracaoSessao().valor(QStringLiteral("ATUALIZACAO"), QStringLiteral("URL")).trimmed();
}

QUrl UrlServidor(const QString& base, const QString& caminhoServidor) {
    QUrl url(base.trimmed(), QUrl::StrictMode);
    if (!enderecoPermitido(url))
        return {};
    QStringList partes;
    // Each segment is made safe on its own and emptied ones are dropped: "..\x/a b.lrf" becomes
    // "x/ab.lrf".
    for (const QString& p : QString(caminhoServidor).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        const QString s = NomeArquivoSeguro(p);
        if (!s.isEmpty())
            partes << s;
    }
    if (partes.isEmpty())
        return {};
    // The base path keeps its segments and gains one '/', so base path "/d" with "a.lrf" gives
    // "/d/a.lrf"; the base's query is kept, its fragment dropped.
    QString caminho = url.path();
    if (!caminho.endsWith(u'/'))
        caminho += u'/';
    url.setPath(caminho + partes.join(u'/'));
    url.setFragment({});
    return url;
}

void PermiteHttpLocal(bool permite) {
    httpLocalPermitido = permite;
}

FuncaoBaixaArquivo InstalaBaixaArquivo(FuncaoBaixaArquivo f) {
    // Moves the current routine out first so the caller gets it back and can reinstall it later.
    FuncaoBaixaArquivo anterior = std::move(funcaoBaixaArquivo());
    funcaoBaixaArquivo() = std::move(f);
    return anterior;
}

bool BaixaArquivo(const QString& caminhoServidor, const QString& pastaDestino, const QString& titulo,
                  bool mostra) {
    // Reset before anything else, so an early refusal also leaves it false.
    sessao().DownloadConcluido = false;
    const QUrl url = UrlServidor(EnderecoServidorAtualizacao(), caminhoServidor);
    if (!url.isValid()) {
        qWarning().noquote()
            << "No download: the update server's address is not an https address, or the path"
            << caminhoServidor << "names no file";
        return false;
    }
    const QString pasta = comBarra(pastaDestino);
    const bool ok = funcaoBaixaArquivo() ? funcaoBaixaArquivo()(url, pasta, titulo, mostra)
                                         : BaixaArquivoSemJanela(url, pasta);
    sessao().DownloadConcluido = ok;
    return ok;
}

bool BaixaArquivoSemJanela(const QUrl& url, const QString& pastaDestino) {
    // Blocks the caller until terminou quits the local loop.
    DownloadArquivo d;
    QEventLoop laco;
    QObject::connect(&d, &DownloadArquivo::terminou, &laco, &QEventLoop::quit);
    d.inicia(url, pastaDestino, url.fileName());
    laco.exec();
    if (!d.concluido())
        qWarning().noquote() << "Download of" << url.toDisplayString() << "failed:" << d.erro();
    return d.concluido();
}

QString TextoProgressoDownload(qint64 recebidos, qint64 total, qint64 msDecorridos) {
    const QString kb = QStringLiteral("###,###,##0");
    // A negative count (Qt reports -1 for an unknown total) is read as zero.
    recebidos = std::max<qint64>(recebidos, 0);
    total = std::max<qint64>(total, 0);
    Decimal velocidade;  // KB/s
    qint64 restante = 0; // s
    // Speed is bytes*1000/(ms*1024) and the time left is the bytes remaining over bytes per
    // second: 512000 of 1024000 bytes after 4000 ms give 125,00 KB/s and 512000*4000/(512000*1000)
    // = 4 s, shown 00:00:04. An unknown total leaves 0 s.
    if (msDecorridos > 0)
        velocidade = Decimal(recebidos * 1000LL).divide(Decimal(msDecorridos * 1024LL), 4);
    if (recebidos > 0 && total > recebidos && msDecorridos > 0)
        restante = (total - recebidos) * msDecorridos / (recebidos * 1000LL);
    return ptbr::formataMascara(Decimal(recebidos).divide(Decimal(1024), 4), kb) + QStringLiteral(" / ") +
           ptbr::formataMascara(Decimal(total).divide(Decimal(1024), 4), kb) + QStringLiteral(" KB  -  ") +
           ptbr::formataMascara(velocidade, QStringLiteral("0.00")) + QStringLiteral(" KB/s  -  ") +
           QStringLiteral("%1:%2:%3")
               .arg(restante / 3600, 2, 10, QLatin1Char('0'))
               .arg(restante / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(restante % 60, 2, 10, QLatin1Char('0'));
}

// ---- DownloadArquivo

DownloadArquivo::DownloadArquivo(QObject* parent)
    : QObject(parent), rede_(std::make_unique<QNetworkAccessManager>()) {}

DownloadArquivo::~DownloadArquivo() {
    if (reply_) {
        // Disconnects before aborting: abort emits finished at once, and fim() must not run on an
        // object being destroyed. Discarding the unfinished QSaveFile leaves no partial file under
        // the final name.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (arquivo_)
        arquivo_->cancelWriting();
}

void DownloadArquivo::inicia(const QUrl& url, const QString& pasta, const QString& arquivo) {
    // Ends any running transfer first; its fim() reports it before this one's state is reset.
    cancela();
    concluido_ = false;
    erro_.clear();
    const QString nome = NomeArquivoSeguro(arquivo);
    if (!enderecoPermitido(url) || nome.isEmpty()) {
        // Refusals go through falha, so terminou still arrives, queued.
        falha(QStringLiteral("Endereço de download não permitido: %1").arg(url.toDisplayString()));
        return;
    }
    QDir().mkpath(pasta);
    caminho_ = comBarra(pasta) + nome;
    // QSaveFile writes to a temporary file; only commit() in fim() gives it its final name.
    arquivo_ = std::make_unique<QSaveFile>(caminho_);
    if (!arquivo_->open(QIODevice::WriteOnly)) {
        falha(QStringLiteral("Não foi possível gravar %1: %2").arg(caminho_, arquivo_->errorString()));
        return;
    }
    rede_->setProxy(proxyHost.isEmpty() ? QNetworkProxy(QNetworkProxy::DefaultProxy)
                                        : QNetworkProxy(QNetworkProxy::HttpProxy, proxyHost,
                                                        quint16(proxyPorta), proxyUsuario, proxySenha));
    QNetworkRequest req(url);
    req.setTransferTimeout(limiteMs);
    // Redirects are followed, but not from https to http; fim() checks the final URL as well.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    relogio_.start();
    reply_ = rede_->get(req);
    // Caps the bytes the reply buffers; leDados drains them on each readyRead.
    reply_->setReadBufferSize(tamanhoBuffer);
    connect(reply_, &QNetworkReply::readyRead, this, &DownloadArquivo::leDados);
    connect(reply_, &QNetworkReply::downloadProgress, this,
            [this](qint64 r, qint64 t) { emit progresso(r, t, relogio_.elapsed()); });
    connect(reply_, &QNetworkReply::finished, this, &DownloadArquivo::fim);
}

void DownloadArquivo::cancela() {
    if (reply_)
        reply_->abort(); // finished follows at once: fim() reports the cancelled transfer
}

void DownloadArquivo::leDados() {
    if (!reply_ || !arquivo_)
        return;
    const QByteArray dados = reply_->readAll();
    // A short write, such as a full disk, aborts the reply; the finished that follows finds the
    // file's error and reports it.
    if (arquivo_->write(dados) != dados.size())
        reply_->abort();
}

void DownloadArquivo::fim() {
    QNetworkReply* r = reply_.data();
    if (!r)
        return;
    // Drains the last bytes before the outcome is judged.
    leDados();
    // Cleared before terminou is emitted, so emAndamento() is false in its handlers; deleteLater
    // keeps r usable until this method returns.
    reply_ = nullptr;
    r->deleteLater();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only the file itself, whole, takes the name: never an error page or a broken transfer.
    if (r->error() == QNetworkReply::NoError && status == 200 && enderecoPermitido(r->url()) && arquivo_ &&
        arquivo_->commit()) {
        arquivo_.reset();
        concluido_ = true;
        emit terminou(true);
        return;
    }
    // The file's error comes first, then the network's; otherwise the status alone, e.g. "HTTP
    // 404".
    if (arquivo_ && arquivo_->error() != QFileDevice::NoError)
        erro_ = arquivo_->errorString();
    else if (r->error() != QNetworkReply::NoError)
        erro_ = r->errorString();
    else
        erro_ = QStringLiteral("HTTP %1").arg(status);
    if (arquivo_)
        arquivo_->cancelWriting();
    arquivo_.reset();
    emit terminou(false);
}

void DownloadArquivo::falha(const QString& mensagem) {
    erro_ = mensagem;
    arquivo_.reset();
    // Queued rather than emitted at once, so a caller that calls inicia and then starts its event
    // loop (BaixaArquivoSemJanela) still sees terminou end that loop.
    QMetaObject::invokeMethod(
        this, [this] { emit terminou(false); }, Qt::QueuedConnection);
}
