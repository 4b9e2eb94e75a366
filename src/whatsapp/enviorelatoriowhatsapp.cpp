/*
 * Runs the report-sending flow. EnviaRelatorioWhatsApp asks a DialogosEnvioWhatsApp for contacts
 * and a message, then sends the file once per valid id through EnviaArquivoWhatsAppResultado. It
 * sorts each result into sent, failed or unconfirmed, then reports with MsgAtencao or MsgErro.
 * AvisoEnvio guards the send loop by scope, so the wait cursor and the progress window are gone
 * before any message box opens. The contacts permission is a function-local static, written by
 * DefinePermissaoContatosWhatsApp and read by PermissaoContatosWhatsApp.
 */
#include "whatsapp/enviorelatoriowhatsapp.h"

#include "core/enviawhatsapp.h"
#include "core/udm.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappmensagem.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QProgressDialog>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The static is created on the first call and starts empty, and an empty function reads as no
// permission.
std::function<bool()>& permissaoContatos() {
    static std::function<bool()> p;
    return p;
}

// While the sends run: the wait cursor and a window saying which contact of how many is being sent
// (each send waits for the service's answer). Only where there is a screen.
class AvisoEnvio {
public:
    explicit AvisoEnvio(int total)
        : ativo_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (!ativo_)
            return;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        janela_ = new QProgressDialog(QApplication::activeWindow());
        janela_->setObjectName(QStringLiteral("AvisoEnvioWhatsApp"));
        janela_->setWindowTitle(QStringLiteral("WhatsApp"));
        // Without a cancel button the sends cannot be stopped halfway. With autoClose and
        // autoReset off, the window neither closes nor resets when the value reaches the maximum.
        janela_->setCancelButton(nullptr);
        janela_->setWindowModality(Qt::ApplicationModal);
        // A minimum duration of 0 shows the window at once instead of after the default delay.
        janela_->setMinimumDuration(0);
        janela_->setAutoClose(false);
        janela_->setAutoReset(false);
        janela_->setRange(0, total);
        total_ = total;
    }
    ~AvisoEnvio() {
        if (!ativo_)
            return;
        // Through QPointer this is a no-op if the dialog was already destroyed with its parent.
        // Restoring the cursor pairs with the setOverrideCursor in the constructor.
        delete janela_;
        QApplication::restoreOverrideCursor();
    }
    AvisoEnvio(const AvisoEnvio&) = delete;
    AvisoEnvio& operator=(const AvisoEnvio&) = delete;

    // Before the send to the `n`-th contact (from 1).
    void enviando(int n) {
        if (!janela_)
            return;
        janela_->setLabelText(QStringLiteral("Enviando mensagem WhatsApp: contato %1 de %2.\n"
                                             "Aguarde a resposta do serviço.")
                                  .arg(n)
                                  .arg(total_));
        // The value is n-1, so the bar counts finished sends: with 3 contacts, the bar stands at 2
        // of 3 before the third send.
        janela_->setValue(n - 1);
        janela_->show();
        // This lets the label and bar paint before the blocking send. User input is excluded so
        // clicks do not act on the screens meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    bool ativo_;
    QPointer<QProgressDialog> janela_;
    int total_ = 0;
};

QString nomeDoContato(int id, const ResultadoEnvioWhatsApp& r) {
    // Example: id 7 with no contact name and phone "5511" gives "Contato 7 (5511)".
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

QString TextoFalhaEnvio(const EnvioRelatorioWhatsApp& envio, int contatos) {
    const QString suporte = QStringLiteral("Contate o suporte.");
    QString texto;
    // Example: 2 sent out of 3 with one failed leads with "enviada para 2 de 3 contatos.", then
    // "Não enviada para:" and the failed line, then "Contate o suporte." at the very end.
    if (envio.enviados > 0)
        texto = QStringLiteral("Mensagem WhatsApp enviada para %1 de %2 contatos.")
                    .arg(envio.enviados)
                    .arg(contatos);
    else if (!envio.falharam.isEmpty())
        texto = QStringLiteral("Mensagem WhatsApp não enviada.") + CrLf + suporte;
    else
        texto = QStringLiteral("Mensagem WhatsApp sem confirmação de envio.");
    if (!envio.falharam.isEmpty())
        texto += CrLf + CrLf + QStringLiteral("Não enviada para:") + CrLf + envio.falharam.join(CrLf);
    if (!envio.semConfirmacao.isEmpty())
        texto += CrLf + CrLf +
                 QStringLiteral(
                     "Sem confirmação (a mensagem pode ter chegado; confira no WhatsApp do contato antes "
                     "de enviá-la de novo, para que não chegue duas vezes):") +
                 CrLf + envio.semConfirmacao.join(CrLf);
    // When nothing was sent, "Contate o suporte." already sits in the lead line, so it is added
    // here only after a partial send.
    if (envio.enviados > 0 && !envio.falharam.isEmpty())
        texto += CrLf + CrLf + suporte;
    return texto;
}

EnvioRelatorioWhatsApp EnviaRelatorioWhatsApp(db::Connection& con, const QString& arquivo,
                                              const QString& mensagemInicial,
                                              DialogosEnvioWhatsApp& dialogos) {
    EnvioRelatorioWhatsApp envio;
    const std::optional<TArrayStr> contatos = dialogos.escolheContatos();
    if (!contatos)
        return envio;

    QList<int> ids;
    // Entries are trimmed and parsed; non-numeric, zero or negative entries are dropped without
    // notice. For example, " 12 " gives 12, while "abc" and "0" are skipped; a repeated id is kept
    // and sent twice.
    for (const QString& texto : *contatos) {
        bool ok = false;
        const int id = texto.trimmed().toInt(&ok);
        if (ok && id > 0)
            ids.append(id);
    }
    // resultado is set only here and after the sends; both cancel paths return it still at its
    // default, Cancelado.
    if (ids.isEmpty()) {
        envio.resultado = ResultadoEnvioRelatorio::NadaEnviado;
        MsgAtencao(QStringLiteral("Nenhum contato selecionado. A mensagem WhatsApp não foi enviada."),
                   QStringLiteral("Atenção"));
        return envio;
    }

    // The message is asked only once at least one valid id exists.
    const std::optional<QString> mensagem = dialogos.pedeMensagem(mensagemInicial);
    if (!mensagem)
        return envio;

    QStringList naoRegistradas;
    {
        // The inner scope makes AvisoEnvio's destructor remove the window and cursor before the
        // result boxes below.
        AvisoEnvio aviso(int(ids.size()));
        for (int n = 0; n < ids.size(); ++n) {
            const int id = ids.at(n);
            aviso.enviando(n + 1);
            const ResultadoEnvioWhatsApp r = EnviaArquivoWhatsAppResultado(con, id, {}, arquivo, *mensagem);
            // A send whose log failed counts as sent and is collected apart; an unconfirmed send
            // goes to semConfirmacao; anything else is a failure.
            if (r.enviado) {
                ++envio.enviados;
                if (!r.erroRegistro.isEmpty())
                    naoRegistradas.append(nomeDoContato(id, r) + QStringLiteral(": ") + r.erroRegistro);
            } else if (r.naoConfirmado) {
                envio.semConfirmacao.append(nomeDoContato(id, r) + QStringLiteral(": ") + r.erro);
            } else {
                envio.falharam.append(nomeDoContato(id, r) + QStringLiteral(": ") + r.erro);
            }
        }
    }

    // Only failed or unconfirmed sends make the result Falhou. Missing log rows alone still give
    // Enviado, followed by their own warning.
    if (envio.falharam.isEmpty() && envio.semConfirmacao.isEmpty()) {
        envio.resultado = ResultadoEnvioRelatorio::Enviado;
        MsgAtencao(QStringLiteral("Mensagem WhatsApp enviada com sucesso"), QStringLiteral("Sucesso"));
    } else {
        envio.resultado = ResultadoEnvioRelatorio::Falhou;
        MsgErro(TextoFalhaEnvio(envio, int(ids.size())), QStringLiteral("Erro"));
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
