/*
 * Sends one file with a caption to a WhatsApp contact through uwappapi and logs each acknowledged
 * send. The wrappers narrow down to EnviaMensagemWhatsApp: EnviaArquivoWhatsApp and
 * EnviaArquivoWhatsAppTelefone use DM().Con, and EnviaArquivoWhatsAppResultado loads the file.
 * EnviaMensagemWhatsApp then reads the contact, builds the caption, signs in when Auth() is false,
 * sends, and writes the log row. Each database step runs on a short transaction of its own.
 * Failures come back in ResultadoEnvioWhatsApp rather than as exceptions, and a failed log write
 * never undoes enviado.
 */
#include "core/enviawhatsapp.h"

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/uwappapi.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// ARQUIVONOME holds up to 100 characters.
constexpr int TamanhoNomeArquivo = 100;

// Why the service did not acknowledge: the HTTP status when it is not 2xx and the service's own
// "message" when its answer carries one.
QString motivoRecusa(const uwappapi::RespostaApi& r) {
    // With status 500 and a body {"message":"x"}, the text ends in " (HTTP 500): x."; a body that
    // is not a JSON object adds nothing.
    QString motivo = QStringLiteral("O serviço do WhatsApp não aceitou a mensagem");
    if (!r.statusOk())
        motivo += QStringLiteral(" (HTTP %1)").arg(r.status);
    const QJsonDocument d = QJsonDocument::fromJson(r.texto.toUtf8());
    const QString msg = d.isObject() ? d.object().value(QStringLiteral("message")).toString() : QString();
    if (!msg.isEmpty())
        motivo += QStringLiteral(": ") + msg;
    return motivo + u'.';
}

struct Contato {
    QString telefone;
    QString descricao;
};

Contato leContato(db::Connection& con, int idContato) {
    db::TransactionOptions o;
    o.readOnly = true;
    // Read-only transaction, committed after the query closes; with no row, both fields stay
    // empty.
    db::Transaction t(con, o);
    db::Query q(t, QStringLiteral("select telefone, nome, nome_agenda from wbotcontato where id = :id"));
    q.bind("id", qint64(idContato));
    q.execute();
    Contato c;
    if (q.next()) {
        c.telefone = q.asString("TELEFONE");
        const QString apelido = q.asString("NOME_AGENDA");
        // The agenda name wins over NOME whenever it is not empty.
        c.descricao = apelido.isEmpty() ? q.asString("NOME") : apelido;
    }
    q.close();
    t.commit();
    return c;
}

qint64 registraMensagem(db::Connection& con, int idContato, const QString& telefone, const QString& mensagem,
                        const QString& nomeArquivo, const QByteArray& conteudo) {
    db::Transaction t(con);
    db::Query q(
        t, QStringLiteral("INSERT INTO WBOTMENSAGEMAENVIAR (ARQUIVO, ARQUIVONOME, ENVIADA, ID, MENSAGEM, "
                          "TELEFONE, WBOTCONTATO_ID) VALUES (:ARQUIVO, :ARQUIVONOME, :ENVIADA, :ID, "
                          ":MENSAGEM, :TELEFONE, :WBOTCONTATO_ID) RETURNING ID"));
    q.bind("ARQUIVO", db::Blob{conteudo});
    // Cut to the column's 100 characters so that a long file name does not make the insert fail.
    q.bind("ARQUIVONOME", nomeArquivo.left(TamanhoNomeArquivo));
    q.bind("ENVIADA", QStringLiteral("N"));
    // ID goes in as null, and the stored value comes back through RETURNING and is read after
    // execute.
    q.bindNull("ID");
    q.bind("MENSAGEM", mensagem);
    q.bind("TELEFONE", telefone);
    if (idContato == 0)
        q.bindNull("WBOTCONTATO_ID");
    else
        q.bind("WBOTCONTATO_ID", qint64(idContato));
    q.execute();
    const qint64 id = q.asInt("ID");
    q.close();
    t.commit();
    return id;
}

QString comPrefixo(const QString& mensagem) {
    return QStringLiteral("Erro: ") + mensagem;
}

} // namespace

QString LegendaWhatsApp(const Sessao& s, const QString& mensagem) {
    QString legenda =
        QStringLiteral("Empresa: *") + (s.EmpFantasia.isEmpty() ? s.EmpRazaoSocial : s.EmpFantasia) + u'*';
    if (!s.ResponsavelEmp.isEmpty())
        legenda += CrLf + QStringLiteral("Responsável: *") + s.ResponsavelEmp + u'*';
    if (!s.FoneEmp.isEmpty())
        legenda += CrLf + QStringLiteral("Telefone: *") + s.FoneEmp + u'*';
    return legenda + CrLf + mensagem;
}

ResultadoEnvioWhatsApp EnviaMensagemWhatsApp(db::Connection& con, int idContato, const QString& telefone,
                                             const QString& mensagem, const QString& nomeArquivo,
                                             const QByteArray& conteudo) {
    ResultadoEnvioWhatsApp r;
    r.telefone = telefone;
    try {
        // A phone passed in wins; the contact's stored phone fills it only when it is empty.
        if (idContato != 0) {
            const Contato c = leContato(con, idContato);
            r.contato = c.descricao;
            if (r.telefone.isEmpty())
                r.telefone = c.telefone;
        }
        const QString legenda = LegendaWhatsApp(sessao(), mensagem);

        const uwappapi::ConfigServico config = uwappapi::ConfigAtual();
        uwappapi::LeConfigApi();
        if (!uwappapi::Auth()) {
            try {
                uwappapi::AutenticaPainel(config.email, config.senha);
            } catch (const uwappapi::ErroSemConfirmacao& e) {
                // Rethrown as ErroApi so that the outer handler reports it with the Erro: prefix
                // and naoConfirmado stays false.
                throw uwappapi::ErroApi(e.mensagem()); // only the sign-in went out: nothing was sent
            }
            // The settings are read again after a sign-in, before IdBot() is taken for the send.
            uwappapi::LeConfigApi();
        }
        const uwappapi::RespostaApi resposta = uwappapi::EnviaArquivoBot(
            r.telefone, uwappapi::IdBot(), config.email, legenda, nomeArquivo, conteudo);
        if (!uwappapi::RespostaOk(resposta)) {
            r.erro = motivoRecusa(resposta);
            // Called only for a refused answer; an exception on the way out leaves it uncalled.
            uwappapi::GravaAutenticado();
            return r;
        }
    } catch (const uwappapi::ErroSemConfirmacao& e) {
        // Handled ahead of the broader handlers: its message goes out without the Erro: prefix,
        // and no log row is written.
        r.naoConfirmado = true;
        r.erro = e.mensagem();
        return r;
    } catch (const uwappapi::ErroApi& e) {
        r.erro = comPrefixo(e.mensagem());
        return r;
    } catch (const db::Error& e) {
        r.erro = comPrefixo(e.message());
        return r;
    } catch (const std::exception& e) {
        // Anything else derived from std::exception ends here too.
        r.erro = comPrefixo(QString::fromUtf8(e.what()));
        return r;
    }

    // Set before logging: from here on no failure clears it, since sending again would duplicate
    // the message.
    r.enviado = true;
    try {
        r.idMensagem = registraMensagem(con, idContato, r.telefone, mensagem, nomeArquivo, conteudo);
    } catch (const db::Error& e) {
        // Only erroRegistro is filled; erro stays empty and idMensagem stays 0.
        r.erroRegistro = comPrefixo(e.message());
        qWarning("WhatsApp: mensagem enviada ao contato %d não registrada: %s", idContato,
                 qUtf8Printable(e.message()));
    }
    return r;
}

ResultadoEnvioWhatsApp EnviaArquivoWhatsAppResultado(db::Connection& con, int idContato,
                                                     const QString& telefone, const QString& arquivo,
                                                     const QString& mensagem) {
    QString erro;
    QByteArray conteudo;
    QFile f(arquivo);
    // An empty path, or one naming a directory, is reported as not found before any open is tried.
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile())
        erro = QStringLiteral("Arquivo não encontrado: %1").arg(arquivo);
    else if (!f.open(QIODevice::ReadOnly))
        erro = QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(arquivo, f.errorString());
    else
        conteudo = f.readAll();
    // Only the base name goes to the service and the log, so the folder is never sent.
    if (erro.isEmpty())
        return EnviaMensagemWhatsApp(con, idContato, telefone, mensagem, QFileInfo(arquivo).fileName(),
                                     conteudo);

    // Nothing goes to the service; the contact is named for the report of the failure.
    ResultadoEnvioWhatsApp r;
    r.telefone = telefone;
    r.erro = erro;
    // A database error here is appended on its own line, keeping the file error first.
    if (idContato != 0) {
        try {
            const Contato c = leContato(con, idContato);
            r.contato = c.descricao;
            if (r.telefone.isEmpty())
                r.telefone = c.telefone;
        } catch (const db::Error& e) {
            r.erro += QStringLiteral("\r\n") + comPrefixo(e.message());
        }
    }
    return r;
}

bool EnviaArquivoWhatsAppTelefone(int idContato, const QString& telefone, const QString& arquivo,
                                  const QString& mensagem) {
    // The Boolean routine answers false for any failure; the screens use the result form, which
    // says why.
    try {
        // Anything thrown on the way still answers false, with the cause in the warning log.
        return EnviaArquivoWhatsAppResultado(DM().Con, idContato, telefone, arquivo, mensagem).enviado;
    } catch (const std::exception& e) {
        qWarning("WhatsApp: %s", e.what());
        return false;
    }
}

bool EnviaArquivoWhatsApp(int idContato, const QString& mensagem, const QString& arquivo) {
    // The message comes before the file here and after it in the callee; the empty phone means the
    // contact's stored phone is used.
    return EnviaArquivoWhatsAppTelefone(idContato, {}, arquivo, mensagem);
}
