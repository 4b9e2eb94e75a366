#include "whatsapp/enviorelatoriowhatsapp.h"

#include "core/enviawhatsapp.h"
#include "core/udm.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappmensagem.h"

#include <QApplication>
#include <QCursor>

namespace {

const QString CrLf = QStringLiteral("\r\n");

std::function<bool()>& permissaoContatos() {
    static std::function<bool()> p;
    return p;
}

// The wait cursor while the sends block the window (only where there is a screen).
class CursorEspera {
public:
    CursorEspera() : ativo_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (ativo_)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CursorEspera() {
        if (ativo_)
            QApplication::restoreOverrideCursor();
    }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool ativo_;
};

QString nomeDoContato(int id, const ResultadoEnvioWhatsApp& r) {
    QString nome = r.contato.isEmpty() ? QStringLiteral("Contato %1").arg(id) : r.contato;
    if (!r.telefone.isEmpty())
        nome += QStringLiteral(" (%1)").arg(r.telefone);
    return nome;
}

} // namespace

DialogosEnvioWhatsAppQt::DialogosEnvioWhatsAppQt(db::Connection& con, bool permiteManterContatos,
                                                 QWidget* parent)
    : con_(con), permiteManterContatos_(permiteManterContatos), parent_(parent) {}

std::optional<TArrayStr> DialogosEnvioWhatsAppQt::escolheContatos() {
    TFwappcontato picker(con_, permiteManterContatos_, parent_);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.ContatosSelecionados();
}

std::optional<QString> DialogosEnvioWhatsAppQt::pedeMensagem(const QString& mensagemInicial) {
    TFwappmensagem dialogo(parent_);
    dialogo.DefineTexto(mensagemInicial);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.Texto();
}

void DefinePermissaoContatosWhatsApp(std::function<bool()> permissao) {
    permissaoContatos() = std::move(permissao);
}

bool PermissaoContatosWhatsApp() {
    const auto& p = permissaoContatos();
    return p && p();
}

EnvioRelatorioWhatsApp EnviaRelatorioWhatsApp(db::Connection& con, const QString& arquivo,
                                              const QString& mensagemInicial,
                                              DialogosEnvioWhatsApp& dialogos) {
    EnvioRelatorioWhatsApp envio;
    const std::optional<TArrayStr> contatos = dialogos.escolheContatos();
    if (!contatos)
        return envio;

    QList<int> ids;
    for (const QString& texto : *contatos) {
        bool ok = false;
        const int id = texto.trimmed().toInt(&ok);
        if (ok && id > 0)
            ids.append(id);
    }
    if (ids.isEmpty()) {
        envio.resultado = ResultadoEnvioRelatorio::NadaEnviado;
        MsgAtencao(QStringLiteral("Nenhum contato selecionado. A mensagem WhatsApp não foi enviada."),
                   QStringLiteral("Atenção"));
        return envio;
    }

    const std::optional<QString> mensagem = dialogos.pedeMensagem(mensagemInicial);
    if (!mensagem)
        return envio;

    QStringList naoRegistradas;
    {
        CursorEspera espera;
        for (const int id : ids) {
            const ResultadoEnvioWhatsApp r = EnviaArquivoWhatsAppResultado(con, id, {}, arquivo, *mensagem);
            if (r.enviado) {
                ++envio.enviados;
                if (!r.erroRegistro.isEmpty())
                    naoRegistradas.append(nomeDoContato(id, r) + QStringLiteral(": ") + r.erroRegistro);
            } else {
                envio.falharam.append(nomeDoContato(id, r) + QStringLiteral(": ") + r.erro);
            }
        }
    }

    if (envio.falharam.isEmpty()) {
        envio.resultado = ResultadoEnvioRelatorio::Enviado;
        MsgAtencao(QStringLiteral("Mensagem WhatsApp enviada com sucesso"), QStringLiteral("Sucesso"));
    } else {
        envio.resultado = ResultadoEnvioRelatorio::Falhou;
        QString texto =
            QStringLiteral("Mensagem WhatsApp não enviada.") + CrLf + QStringLiteral("Contate o suporte.");
        if (envio.enviados > 0)
            texto +=
                CrLf + QStringLiteral("Enviada para %1 de %2 contatos.").arg(envio.enviados).arg(ids.size());
        texto += CrLf + CrLf + QStringLiteral("Não enviada para:") + CrLf + envio.falharam.join(CrLf);
        MsgErro(texto, QStringLiteral("Erro"));
    }
    if (!naoRegistradas.isEmpty())
        MsgAtencao(QStringLiteral("A mensagem WhatsApp foi enviada, mas não ficou registrada no histórico de "
                                  "mensagens:") +
                       CrLf + naoRegistradas.join(CrLf),
                   QStringLiteral("Atenção"));
    return envio;
}

EnvioRelatorioWhatsApp EnviaRelatorioWhatsApp(const QString& arquivo, const QString& mensagemInicial,
                                              QWidget* parent) {
    db::Connection& con = DM().Con;
    DialogosEnvioWhatsAppQt dialogos(con, PermissaoContatosWhatsApp(), parent);
    return EnviaRelatorioWhatsApp(con, arquivo, mensagemInicial, dialogos);
}
