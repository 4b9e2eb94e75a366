#pragma once
// The one WhatsApp sending flow of the program: every report screen, statement, receipt and the
// spreadsheet export call EnviaRelatorioWhatsApp after writing their file.
//
//   1. The contact picker; cancelled: nothing is sent.
//   2. No contact ticked (no id above 0): a warning says nothing was sent; the message is not asked.
//   3. The message dialog, preset with the screen's initial message; cancelled: nothing is sent.
//   4. One send per ticked contact id above 0, in the order ticked (EnviaArquivoWhatsAppResultado),
//      a window showing which contact of how many is being sent while each send waits.
//   5. "Mensagem WhatsApp enviada com sucesso" only when every contact was sent; otherwise the error
//      box (TextoFalhaEnvio) leads with how many were sent, then names the contacts not sent and
//      why, and apart those whose send went out without confirmation (it may have arrived). A send
//      whose log row could not be written counts as sent and is reported after the box.
//
// The two dialogs sit behind DialogosEnvioWhatsApp so tests script them.

#include "core/db/database.h"
#include "core/ufuncoes.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class DialogosEnvioWhatsApp {
public:
    virtual ~DialogosEnvioWhatsApp() = default;
    // The ticked contact ids in the order ticked; nullopt when the picker was cancelled.
    virtual std::optional<TArrayStr> escolheContatos() = 0;
    // The message (line breaks as CR LF); nullopt when cancelled.
    virtual std::optional<QString> pedeMensagem(const QString& mensagemInicial) = 0;
};

// The program's dialogs: TFwappcontato as picker and TFwappmensagem, modal over `parent`. The picker
// may add, edit or delete contacts only when `permiteManterContatos`.
class DialogosEnvioWhatsAppQt final : public DialogosEnvioWhatsApp {
public:
    DialogosEnvioWhatsAppQt(db::Connection& con, bool permiteManterContatos, QWidget* parent = nullptr);
    std::optional<TArrayStr> escolheContatos() override;
    std::optional<QString> pedeMensagem(const QString& mensagemInicial) override;

private:
    db::Connection& con_;
    bool permiteManterContatos_;
    QWidget* parent_;
};

// Whether the picker of a report send may add, edit or delete contacts: the same right that opens the
// contact register (the main window's action "Contatos WhatsApp"). The main window installs the
// predicate after login, from its rights engine; until then (and with none installed) the answer is
// no.
void DefinePermissaoContatosWhatsApp(std::function<bool()> permissao);
bool PermissaoContatosWhatsApp();

enum class ResultadoEnvioRelatorio {
    Cancelado,   // a dialog was cancelled
    NadaEnviado, // no contact ticked
    Enviado,     // every ticked contact was sent
    Falhou,      // at least one contact was not sent
};

struct EnvioRelatorioWhatsApp {
    ResultadoEnvioRelatorio resultado = ResultadoEnvioRelatorio::Cancelado;
    int enviados = 0;
    QStringList falharam;       // the contacts not sent, as named in the error box
    QStringList semConfirmacao; // sent without an answer in time: they may have arrived
};

// The error box's text for `envio` out of `contatos` ticked. It leads with what was sent: "Mensagem
// WhatsApp enviada para 2 de 3 contatos." (none sent: "Mensagem WhatsApp não enviada." and "Contate
// o suporte."; none sent and none failed: "Mensagem WhatsApp sem confirmação de envio."), then
// "Não enviada para:" with the contacts and why, then the contacts sent without confirmation with
// the warning that it may have arrived; "Contate o suporte." last after a partial send.
QString TextoFalhaEnvio(const EnvioRelatorioWhatsApp& envio, int contatos);

// The flow above with the given dialogs; the sends go through `con` (the program's DM().Con).
EnvioRelatorioWhatsApp EnviaRelatorioWhatsApp(db::Connection& con, const QString& arquivo,
                                              const QString& mensagemInicial,
                                              DialogosEnvioWhatsApp& dialogos);
// The flow with the program's dialogs on DM().Con, the picker's maintenance by
// PermissaoContatosWhatsApp().
EnvioRelatorioWhatsApp EnviaRelatorioWhatsApp(const QString& arquivo, const QString& mensagemInicial = {},
                                              QWidget* parent = nullptr);
