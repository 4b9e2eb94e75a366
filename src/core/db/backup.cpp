#include "core/db/backup.h"

#include "core/db/fbapi.h"

#include <ibase.h>

using namespace Firebird;

namespace db {

namespace {

using fb::guarded;
using fb::Status;

using Spb = fb::Xpb;

// Detaches (or releases) the service on every way out.
struct Servico {
    IService* s = nullptr;
    ~Servico() {
        if (!s)
            return;
        CheckStatusWrapper st(fb::master()->getStatus());
        s->detach(&st);
        if (st.getState() & IStatus::STATE_ERRORS)
            s->release();
        st.dispose();
    }
};

} // namespace

void BackupLocal(const ConnectionParams& p, const QString& arquivo,
                 const std::function<void(const QString&)>& linha, const std::atomic_bool& parar) {
    if (!p.host.isEmpty())
        throw Error(QStringLiteral("A cópia pelo serviço local exige um banco de dados local"));
    if (p.database.isEmpty() || arquivo.isEmpty())
        throw Error(QStringLiteral("Banco de dados ou arquivo de cópia não informado"));
    Servico servico;
    guarded([&] {
        Spb anexo(IXpbBuilder::SPB_ATTACH);
        anexo.string(isc_spb_user_name, p.user.isEmpty() ? QStringLiteral("SYSDBA") : p.user);
        // The engine inside this process, never a server.
        anexo.string(isc_spb_config, QStringLiteral("Providers=Engine12"));
        Status st;
        IProvider* provider = fb::master()->getDispatcher();
        try {
            servico.s = provider->attachServiceManager(&st, "service_mgr", anexo.length(), anexo.buffer());
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();

        Spb inicio(IXpbBuilder::SPB_START);
        inicio.tag(isc_action_svc_backup);
        inicio.string(isc_spb_dbname, p.database);
        inicio.string(isc_spb_bkp_file, arquivo);
        inicio.tag(isc_spb_verbose);
        servico.s->start(&st, inicio.length(), inicio.buffer());
    });

    // Reads the output a line at a time, waiting at most a second for each, until the engine
    // reports the end (an empty line with nothing more to come). Asked to stop, it still reads to
    // the end: the engine goes on writing the file after a detach, so leaving early would let the
    // file appear after the caller has removed it.
    const unsigned char envio[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0, isc_info_end};
    const unsigned char pedido[] = {isc_info_svc_line};
    unsigned char buffer[16384];
    for (;;) {
        guarded([&] {
            Status st;
            servico.s->query(&st, sizeof envio, envio, sizeof pedido, pedido, sizeof buffer, buffer);
        });
        bool fim = false;
        const unsigned char* q = buffer;
        const unsigned char* const limite = buffer + sizeof buffer;
        while (q < limite && *q != isc_info_end) {
            const unsigned char item = *q++;
            if (item == isc_info_svc_line) {
                if (q + 2 > limite)
                    break;
                const int tamanho = isc_portable_integer(q, 2);
                q += 2;
                if (tamanho == 0) {
                    // An empty line is the end unless the engine says it only had nothing yet.
                    const bool espera = q < limite && (*q == isc_info_svc_timeout || *q == isc_info_data_not_ready);
                    fim = !espera;
                    break;
                }
                if (q + tamanho > limite)
                    break;
                if (linha && !parar.load())
                    linha(QString::fromUtf8(reinterpret_cast<const char*>(q), tamanho));
                q += tamanho;
            } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready ||
                       item == isc_info_truncated) {
                continue;
            } else {
                break;
            }
        }
        if (fim)
            break;
    }
    if (parar.load())
        throw Error(QStringLiteral("Cópia de segurança interrompida"));
}

} // namespace db
