#pragma once
// TFauditoria ("Auditoria do sistema"): reads the AUDITORIA rows of every company through a
// filter (dates, time window, user, table, operation, a text in the content), newest first; the
// memo "Conteúdo alterado" shows the row's content (read when the row is shown) and, for the deletion of a posting or a payment
// order, the panel pgdeletados shows the archived row ("Conta Apagada" / "OP Apagada"), read with
// the audit row's own company. Action actK004.
//
// The statements are built without widgets (SqlAuditoria, SqlContaApagada, SqlOpApagada): every
// value bound; the content text is matched as typed between "%" and "%".

#include "core/auditoria.h"
#include "core/memdataset.h"

#include <QDate>
#include <QTime>
#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QLineEdit;
class QTabWidget;
class QTimeEdit;
class EditData;
class TGradeDados;

struct FiltroAuditoria {
    QDate data1, data2;  // null: no limit
    QTime hora1, hora2;  // 00:00:00 or null: no limit
    QString usuario;     // empty or "Todos": every user
    QString tabela;      // empty or "Todos": every table
    QString operacao;    // empty or "Todos": every operation
    QString conteudo;    // empty: any content
};

struct ConsultaAuditoria {
    QString sql;
    ParametrosSQL parametros;
};

// Columns: the AUDITORIA row but its content, and USUARIO (the user's name). The content (a text
// blob of any size, read one by one) is read only for the row shown: ConteudoAuditoria.
ConsultaAuditoria SqlAuditoria(const FiltroAuditoria& f);
// The content of one audit row; empty when there is none.
QString ConteudoAuditoria(db::Transaction& t, const QString& codEmpresa, const QString& codAuditoria);
// Reads the rows of the filter into `ds` (its structure made from the query when it has none),
// as "Filtrar" does.
void AbreAuditoria(db::Transaction& t, const FiltroAuditoria& f, MemDataSet& ds);
// The archived posting (parameters :idconta, :codempresa): IDCONTA, CODEMPRESA, DATA, HISTORICO,
// CODIGO, TIPO1..TIPO4, VALOR, DEBITO (negative), CREDITO, FINO (signed), TEOR, BRUTO, MIL, NOME,
// USUARIO, USUARIO_APAGOU, DATAAPAGOU, HORARIOAPAGOU.
QString SqlContaApagada();
// The archived payment order (parameters :codops, :codempresa) with USUARIO_APAGOU.
QString SqlOpApagada();

class TFauditoria : public QWidget {
    Q_OBJECT
public:
    explicit TFauditoria(QWidget* parent = nullptr);

    EditData* data1;
    EditData* data2;
    QTimeEdit* hora1;
    QTimeEdit* hora2;
    QComboBox* CBUSUARIO;
    QComboBox* CBTABELAS;
    QComboBox* CBOPERACAO;
    QLineEdit* edconteudo;
    QPushButton* Button1;  // "Filtrar"
    QPushButton* BitBtn5;  // "Sair"
    TGradeDados* grade;
    MemDataSet tauditoria;
    QPlainTextEdit* memo;
    QTabWidget* pgdeletados;
    TGradeDados* gradeConta;
    TGradeDados* gradeOp;
    MemDataSet sqlconta_apagada;
    MemDataSet tbop;

    FiltroAuditoria filtro() const;
    void Button1Click();
    void tauditoriaAfterScroll();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool mostrado_ = false;
};

void RegistraAuditoria();
