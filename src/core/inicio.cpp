#include "core/inicio.h"

#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QDebug>

QString ConfereDatasAcesso(TDM& dm, Sessao& s, const QDate& hoje) {
    {
        db::Transaction t(dm.Con, {.readOnly = true});
        db::Query q(t, QStringLiteral("select current_date as dataentrada from rdb$database"));
        q.execute();
        q.next();
        s.DataDigitacao = q.asDate(QStringLiteral("DATAENTRADA"));
        db::Query u(t, QStringLiteral("select dt_ultimo_acesso from usuario where codusuario = :codusuario"));
        u.bind(QStringLiteral("codusuario"), s.CodUsuario);
        u.execute();
        s.DataUltimoAcesso = u.next() ? u.asDate(QStringLiteral("DT_ULTIMO_ACESSO")) : QDate();
    }
    if (s.DataDigitacao != hoje)
        return QStringLiteral("Data do sistema diferente do Servidor de dados Verifique");
    if (s.DataUltimoAcesso.isValid() && s.DataDigitacao < s.DataUltimoAcesso)
        return QStringLiteral("Data do sistema inferior a data do ultimo acesso do usuario !");
    return {};
}

bool RegistraUltimoAcesso(TDM& dm, const QString& codUsuario) noexcept {
    try {
        db::Transaction t(dm.Con);
        db::Query q(t, QStringLiteral("update usuario set dt_ultimo_acesso = current_date where codusuario = :codusuario"));
        q.bind(QStringLiteral("codusuario"), codUsuario);
        q.execute();
        t.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Último acesso não registrado:") << QString::fromUtf8(e.what());
        return false;
    }
}

bool AuditaDataLancamento(TDM& dm, const Sessao& s, const QDate& hoje) {
    if (s.DataLancamento == hoje)
        return false;
    const QString f = QStringLiteral("dd/MM/yyyy");
    dm.GravaAuditoria(QStringLiteral("Acessou o Sistema com data de lançamento alterada, data atual ") +
                          hoje.toString(f) + QStringLiteral(" Data de lançamento ") + s.DataLancamento.toString(f),
                      QStringLiteral("GERAL"), QStringLiteral("DATA_LANCAMENTO"));
    return true;
}
