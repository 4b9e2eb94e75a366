#include "core/schema/atualizacaobd.h"

#include "core/db/script.h"
#include "core/schema/esquema.h"
#include "core/somasconta.h"
#include "core/udm.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <cmath>
#include <stdexcept>

namespace {

constexpr long gdsObjetoEmUso = 335544453; // isc_obj_in_use

const QString CodigoTrava = QStringLiteral("ATUALIZACAO");

// Decimal places of a type text ("NUMERIC(15, 4)" -> 4); -1 for a floating or other type.
int escalaDoTipo(const QString& tipo) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*(NUMERIC|DECIMAL)\s*\(\s*\d+\s*,\s*(\d+)\s*\))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tipo);
    return m.hasMatch() ? m.captured(2).toInt() : -1;
}

// Type texts compared without blanks or case ("NUMERIC(15,2)" equals "NUMERIC(15, 2)").
QString chaveTipo(const QString& tipo) {
    QString t = tipo.toUpper();
    t.remove(QRegularExpression(QStringLiteral("\\s+")));
    if (t == QLatin1String("DOUBLE"))
        t = QStringLiteral("DOUBLEPRECISION");
    return t;
}

// The character set named in a type text ("BLOB SUB_TYPE TEXT CHARACTER SET UTF8" -> "UTF8"),
// empty when none is named.
QString conjuntoDoTipo(const QString& tipo) {
    static const QRegularExpression re(QStringLiteral(R"(\bCHARACTER\s+SET\s+(\w+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(tipo);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// A type text as the column catalogue writes it: no character set clause, blob sub-types by
// number ("BLOB SUB_TYPE TEXT" -> "BLOB SUB_TYPE 1", "BLOB" -> "BLOB SUB_TYPE 0").
QString tipoComoCatalogo(const QString& tipo) {
    static const QRegularExpression conjunto(QStringLiteral(R"(\s*\bCHARACTER\s+SET\s+\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString t = tipo;
    t.remove(conjunto);
    t = t.simplified().toUpper();
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("BLOB SUB_TYPE 0");
    t.replace(QLatin1String("SUB_TYPE TEXT"), QLatin1String("SUB_TYPE 1"));
    t.replace(QLatin1String("SUB_TYPE BINARY"), QLatin1String("SUB_TYPE 0"));
    return t;
}

bool ehTexto(const QString& tipoCatalogo) {
    const QString t = tipoCatalogo.trimmed().toUpper();
    return t.startsWith(QLatin1String("CHAR(")) || t.startsWith(QLatin1String("VARCHAR(")) ||
           t == QLatin1String("BLOB SUB_TYPE 1");
}

// Whether a column already has the type asked: the type and, when the text names one, its
// character set (a text column of another character set is still to be converted).
bool mesmoTipo(const CampoTabela& campo, const QString& tipo) {
    if (chaveTipo(campo.FIELD_TYPE) != chaveTipo(tipoComoCatalogo(tipo)))
        return false;
    const QString conjunto = conjuntoDoTipo(tipo);
    return conjunto.isEmpty() || campo.FIELD_CHARSET.compare(conjunto, Qt::CaseInsensitive) == 0;
}

// The column's type for a copy that holds its values as they are: a text column keeps its own
// character set (the database's default may be another).
QString tipoDaCopia(const CampoTabela& campo) {
    const QString tipo = campo.FIELD_TYPE.trimmed();
    if (ehTexto(tipo) && !campo.FIELD_CHARSET.isEmpty())
        return tipo + QStringLiteral(" CHARACTER SET ") + campo.FIELD_CHARSET;
    return tipo;
}

} // namespace

namespace {

const std::vector<db::ScriptStatement>& comandosBaseline() {
    static const std::vector<db::ScriptStatement> comandos = db::separaScript(esquema::baselineSql());
    return comandos;
}

} // namespace

QString ObjetoBaseline(const QString& tipo, const QString& nome) {
    const auto& comandos = comandosBaseline();
    const QString t = tipo.toUpper();
    const QString n = nome.toUpper();
    QRegularExpression re;
    if (t == QLatin1String("TABLE"))
        re.setPattern(QStringLiteral("^CREATE\\s+TABLE\\s+%1\\s*\\(").arg(n));
    else
        re.setPattern(QStringLiteral("^CREATE\\s+OR\\s+ALTER\\s+%1\\s+%2\\b").arg(t, n));
    re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    for (const auto& c : comandos) {
        const QString texto = c.sql.trimmed();
        if (re.match(texto).hasMatch())
            return texto;
    }
    throw std::runtime_error(
        QStringLiteral("Objeto %1 %2 não encontrado no esquema base").arg(tipo, nome).toStdString());
}

AtualizadorBD::AtualizadorBD(db::Connection& conexao, const QString& pastaPrograma)
    : passos(passosPadrao()), con_(conexao), pasta_(pastaPrograma) {
    if (!pasta_.isEmpty() && !pasta_.endsWith(QLatin1Char('/')))
        pasta_ += QLatin1Char('/');
}

// ---------------------------------------------------------------------------------------------
// Statements and their logs
// ---------------------------------------------------------------------------------------------

void AtualizadorBD::RegistraErro(const QString& sql, const QString& mensagem, bool porTentativa) {
    const QString pastaLog = pasta_ + QStringLiteral("SqlLog");
    QDir().mkpath(pastaLog);
    const QString nome = porTentativa
                             ? QStringLiteral("_") +
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
                                   QStringLiteral("_Erro_Try_Executa_SQL.txt")
                             : QStringLiteral("Erro_Executa_SQL.txt");
    QSaveFile f(pastaLog + QLatin1Char('/') + nome);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    const QByteArray texto = (sql + QLatin1Char('\n') + mensagem + QLatin1Char('\n')).toUtf8();
    f.write(texto);
    f.commit();
}

bool AtualizadorBD::executa(const QString& sql, bool porTentativa) {
    if (aoExecutar)
        aoExecutar(sql);
    try {
        con_.executeImmediate(sql);
        alterou_ = true;
        return true;
    } catch (const db::Error& e) {
        if (e.hasCode(gdsObjetoEmUso) || e.isConnectionLost())
            throw db::Error(e.message() + QStringLiteral(
                                              "\nA atualização será retomada no próximo início do sistema."),
                            e.sqlCode(), e.gdsCodes());
        RegistraErro(sql, e.message(), porTentativa);
        return false;
    }
}

bool AtualizadorBD::ExecutaScript(const QString& sql) {
    return executa(sql, false);
}

bool AtualizadorBD::ExecutaSQLParse(const QString& sql, bool parse) {
    // Statements go to the server as they stand: none of them carries parameters, so the
    // switch only says how the text was written (bodies of procedures and triggers).
    Q_UNUSED(parse);
    return executa(sql, true);
}

void AtualizadorBD::ExecutaObrigatorio(const QString& sql) {
    if (aoExecutar)
        aoExecutar(sql);
    con_.executeImmediate(sql);
    alterou_ = true;
}

bool AtualizadorBD::CriaDoBaseline(const QString& tipo, const QString& nome) {
    return ExecutaSQLParse(ObjetoBaseline(tipo, nome), false);
}

// ---------------------------------------------------------------------------------------------
// Catalogue
// ---------------------------------------------------------------------------------------------

namespace {

bool existe(db::Connection& con, const QString& sql, const QStringList& valores) {
    db::Transaction t(con, {.readOnly = true});
    db::Query q(t, sql);
    for (int i = 0; i < valores.size(); ++i)
        q.bind(i, valores.at(i).trimmed().toUpper());
    q.execute();
    return q.next();
}

} // namespace

bool AtualizadorBD::ExisteTabela(const QString& tabela) {
    return existe(con_, QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {tabela});
}

bool AtualizadorBD::ExisteGerador(const QString& gerador) {
    return existe(con_, QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"), {gerador});
}

bool AtualizadorBD::ExisteIndice(const QString& indice) {
    return existe(con_, QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), {indice});
}

bool AtualizadorBD::ExisteConstraint(const QString& nome) {
    return existe(con_,
                  QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = ?"), {nome});
}

bool AtualizadorBD::ExisteTrigger(const QString& nome) {
    return existe(con_, QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"), {nome});
}

bool AtualizadorBD::ExisteCampo(const QString& tabela, const QString& campo) {
    return existe(con_,
                  QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                 "AND RDB$FIELD_NAME = ?"),
                  {tabela, campo});
}

bool AtualizadorBD::BancoVazio() {
    return !existe(con_,
                   QStringLiteral("SELECT FIRST 1 1 FROM RDB$RELATIONS "
                                  "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME <> ?"),
                   {QStringLiteral("MON$_NONE")});
}

QString AtualizadorBD::TipoCampo(const QString& tabela, const QString& campo) {
    db::Transaction t(con_, {.readOnly = true});
    for (const CampoTabela& c : CamposTabela(t, tabela.toUpper()))
        if (c.FIELD_NAME.compare(campo, Qt::CaseInsensitive) == 0)
            return c.FIELD_TYPE.trimmed();
    return {};
}

qint64 AtualizadorBD::ContaLinhas(const QString& tabela) {
    db::Transaction t(con_, {.readOnly = true});
    db::Query q(t, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela));
    q.execute();
    q.next();
    return q.asInt(q.columnName(0));
}

int AtualizadorBD::LeVersaoBD(const QString& codigo) {
    db::Transaction t(con_, {.readOnly = true});
    db::Query q(t, QStringLiteral("select VERSAODB FROM CONFIGURACOES WHERE CODIGO = :CODIGO"));
    q.bind("CODIGO", codigo);
    q.execute();
    if (!q.next() || q.isNull("VERSAODB"))
        return 1;
    return static_cast<int>(q.asInt("VERSAODB"));
}

void AtualizadorBD::GravaVersaoBD(int versao, const QString& codigo) {
    db::Transaction t(con_);
    db::Query q(t, QStringLiteral("update CONFIGURACOES set VERSAODB = :VERSAODB WHERE CODIGO = :CODIGO"));
    q.bind("VERSAODB", qint64(versao));
    q.bind("CODIGO", codigo);
    q.execute();
    if (q.rowsAffected() == 0) {
        db::Query ins(t, QStringLiteral("INSERT INTO configuracoes (CODIGO,VERSAODB) VALUES (:CODIGO,:VERSAODB)"));
        ins.bind("CODIGO", QStringLiteral("000001"));
        ins.bind("VERSAODB", qint64(versao));
        ins.execute();
    }
    t.commit();
    alterou_ = true;
}

void AtualizadorBD::CriaTabela(const QString& tabela, const QString& campo, const QString& tipo, bool chave) {
    if (tabela.trimmed().isEmpty() || campo.trimmed().isEmpty() || tipo.trimmed().isEmpty() ||
        ExisteTabela(tabela))
        return;
    ExecutaObrigatorio(QStringLiteral("CREATE TABLE %1 (%2 %3%4)")
                           .arg(tabela, campo, tipo, chave ? QStringLiteral(" NOT NULL") : QString()));
    if (chave)
        ExecutaObrigatorio(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT PK_%1 PRIMARY KEY (%2)").arg(tabela, campo));
}

void AtualizadorBD::ApagaTabela(const QString& tabela) {
    if (ExisteTabela(tabela))
        ExecutaObrigatorio(QStringLiteral("drop table %1").arg(tabela));
}

bool AtualizadorBD::CriaCampo(const QString& tabela, const QString& campo, const QString& tipo, bool naoNulo,
                              const QString& padrao) {
    try {
        if (ExisteCampo(tabela, campo))
            return false;
    } catch (const db::Error&) {
        return false;
    }
    if (!ExecutaSQLParse(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabela, campo, tipo)))
        return false;
    if (!padrao.trimmed().isEmpty())
        DefinePadrao(tabela, campo, padrao);
    if (naoNulo)
        DefineNaoNulo(tabela, campo);
    return true;
}

void AtualizadorBD::ApagaCampo(const QString& tabela, const QString& campo) {
    if (ExisteCampo(tabela, campo))
        ExecutaObrigatorio(QStringLiteral("ALTER TABLE %1 drop %2").arg(tabela, campo));
}

void AtualizadorBD::ApagaIndice(const QString& indice) {
    if (ExisteIndice(indice))
        ExecutaObrigatorio(QStringLiteral("DROP INDEX %1").arg(indice));
}

void AtualizadorBD::CriaIndice(const QString& indice, const QString& tabela, const QString& campos, bool unico) {
    if (ExisteIndice(indice))
        return;
    ExecutaSQLParse(QStringLiteral("CREATE %1INDEX %2 on %3 (%4)")
                        .arg(unico ? QStringLiteral("UNIQUE ") : QString(), indice, tabela, campos));
}

void AtualizadorBD::DefinePadrao(const QString& tabela, const QString& campo, const QString& valor) {
    ExecutaSQLParse(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3").arg(tabela, campo, valor));
    ExecutaSQLParse(QStringLiteral("UPDATE %1 set %2 = %3").arg(tabela, campo, valor));
}

void AtualizadorBD::DefineNaoNulo(const QString& tabela, const QString& campo, const QString& padrao) {
    if (!padrao.trimmed().isEmpty())
        DefinePadrao(tabela, campo, padrao);
    ExecutaSQLParse(QStringLiteral("ALTER TABLE %1 ALTER %2 SET NOT NULL").arg(tabela, campo));
}

void AtualizadorBD::PosicionaCampo(const QString& tabela, const QString& campo, int posicao) {
    if (posicao > 0 && ExisteCampo(tabela, campo))
        ExecutaScript(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 POSITION %3").arg(tabela, campo).arg(posicao));
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------

QList<AtualizadorBD::Conversao> AtualizadorBD::Converte(const QString& tabela, const QList<Conversao>& conversoes) {
    QMap<QString, CampoTabela> catalogo;
    {
        db::Transaction t(con_, {.readOnly = true});
        for (const CampoTabela& c : CamposTabela(t, tabela))
            catalogo.insert(c.FIELD_NAME.toUpper(), c);
    }
    struct Trabalho {
        Conversao c;
        QString tipoAntigo;
        bool copiar = false;   // the column still holds the old type: copy it now
        bool reconstruir = false;
        int escala = -1;
    };
    QList<Trabalho> trabalhos;
    for (Conversao c : conversoes) {
        c.campo = c.campo.toUpper();
        c.copia = c.copia.toUpper();
        const bool temCampo = catalogo.contains(c.campo);
        const bool temCopia = catalogo.contains(c.copia);
        Trabalho w;
        w.c = c;
        w.escala = escalaDoTipo(c.tipoNovo);
        if (temCampo && !mesmoTipo(catalogo[c.campo], c.tipoNovo)) {
            w.tipoAntigo = tipoDaCopia(catalogo[c.campo]);
            w.copiar = true;
            w.reconstruir = true;
            if (w.c.posicao == 0)
                w.c.posicao = catalogo[c.campo].FIELD_POSITION + 1;
        } else if (!temCampo && temCopia) {
            w.tipoAntigo = catalogo[c.copia].FIELD_TYPE.trimmed();
            w.reconstruir = true; // stopped after the drop: add it again and fill from the copy
        } else if (temCampo && temCopia) {
            w.tipoAntigo = catalogo[c.copia].FIELD_TYPE.trimmed(); // stopped before the fill ended
        } else {
            continue; // already of the new type, or nothing to convert
        }
        trabalhos.append(w);
    }
    if (trabalhos.isEmpty())
        return {};

    // 1. Copies of the columns still old, checked row by row before anything is dropped.
    QStringList sets;
    QStringList difere;
    for (const Trabalho& w : trabalhos) {
        if (!w.copiar)
            continue;
        if (!catalogo.contains(w.c.copia))
            ExecutaObrigatorio(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabela, w.c.copia, w.tipoAntigo));
        sets << QStringLiteral("%1 = %2").arg(w.c.copia, w.c.campo);
        difere << QStringLiteral("%1 IS DISTINCT FROM %2").arg(w.c.copia, w.c.campo);
    }
    auto confere = [&](const QStringList& condicoes, const QString& oque) {
        if (condicoes.isEmpty())
            return;
        db::Transaction t(con_, {.readOnly = true});
        db::Query q(t, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, condicoes.join(" OR ")));
        q.execute();
        q.next();
        const qint64 n = q.asInt(q.columnName(0));
        if (n != 0)
            throw std::runtime_error(QStringLiteral("A %1 de %2 difere em %3 linha(s); nada foi apagado.")
                                         .arg(oque, tabela)
                                         .arg(n)
                                         .toStdString());
    };
    if (!sets.isEmpty()) {
        ExecutaObrigatorio(QStringLiteral("update %1 SET %2").arg(tabela, sets.join(", ")));
        confere(difere, QStringLiteral("cópia"));
    }

    // 2. The columns rebuilt with the new type.
    for (const Trabalho& w : trabalhos) {
        if (!w.reconstruir)
            continue;
        if (w.copiar)
            ExecutaObrigatorio(QStringLiteral("ALTER TABLE %1 DROP %2").arg(tabela, w.c.campo));
        ExecutaObrigatorio(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabela, w.c.campo, w.c.tipoNovo));
    }

    // 3. Filled from the copies and checked: no value of a copy without its column, and the
    //    rebuilt value within half a unit of the new type's last place.
    QStringList preenche;
    QStringList falta;
    for (const Trabalho& w : trabalhos) {
        preenche << QStringLiteral("%1 = COALESCE(%1, CAST(%2 AS %3))").arg(w.c.campo, w.c.copia, w.c.tipoNovo);
        QString cond = QStringLiteral("(%1 IS NOT NULL AND %2 IS NULL)").arg(w.c.copia, w.c.campo);
        const QString antigo = tipoComoCatalogo(w.tipoAntigo);
        const bool numerico = escalaDoTipo(antigo) >= 0 || antigo.contains(QLatin1String("DOUBLE")) ||
                              antigo.contains(QLatin1String("FLOAT")) || antigo.contains(QLatin1String("INT"));
        if (w.reconstruir && numerico) {
            const double meio = w.escala >= 0 ? 0.5 * std::pow(10.0, -w.escala) : 0.0;
            cond += QStringLiteral(" OR (%1 IS NOT NULL AND ABS(CAST(%2 AS DOUBLE PRECISION) - CAST(%1 AS DOUBLE "
                                   "PRECISION)) > %3 + ABS(CAST(%1 AS DOUBLE PRECISION)) * 1E-14)")
                        .arg(w.c.copia, w.c.campo)
                        .arg(meio, 0, 'g', 17);
        } else if (w.reconstruir) {
            cond += QStringLiteral(" OR (%1 IS NOT NULL AND CAST(%1 AS %3) IS DISTINCT FROM %2)")
                        .arg(w.c.copia, w.c.campo, w.c.tipoNovo);
        }
        falta << cond;
    }
    ExecutaObrigatorio(QStringLiteral("update %1 SET %2").arg(tabela, preenche.join(", ")));
    confere(falta, QStringLiteral("conversão"));

    // 4. Positions, then the copies that do not stay.
    QList<Conversao> feitas;
    for (const Trabalho& w : trabalhos) {
        // Also a column rebuilt by an earlier start that stopped before its move (to the place
        // the caller named).
        if (w.c.posicao > 0)
            PosicionaCampo(tabela, w.c.campo, w.c.posicao);
        if (w.c.apagaCopia)
            ApagaCampo(tabela, w.c.copia);
        Conversao c = w.c;
        feitas.append(c);
    }
    return feitas;
}

void AtualizadorBD::ConverteTipoCampos(const QString& tabela, const QStringList& tiposOrigem,
                                       const QStringList& tiposNovos, const QStringList& sufixosPular,
                                       const QStringList& sufixosApagar, const QString& sufixoCopia) {
    QList<CampoTabela> campos;
    {
        db::Transaction t(con_, {.readOnly = true});
        campos = CamposTabela(t, tabela);
    }
    QMap<QString, QString> tipoDe;
    for (const CampoTabela& c : campos)
        tipoDe.insert(c.FIELD_NAME.toUpper(), c.FIELD_TYPE.trimmed());
    auto terminaCom = [](const QString& nome, const QStringList& sufixos) {
        for (const QString& s : sufixos)
            if (nome.trimmed().endsWith(s, Qt::CaseInsensitive))
                return true;
        return false;
    };
    auto novoTipoPara = [&](const QString& tipo) -> QString {
        for (int i = 0; i < tiposOrigem.size(); ++i)
            if (tipo.trimmed().endsWith(tiposOrigem.at(i), Qt::CaseInsensitive))
                return tiposNovos.size() > 1 ? tiposNovos.value(i) : tiposNovos.value(0);
        return {};
    };

    QList<Conversao> conversoes;
    QStringList apagar;
    QMap<QString, QString> tipoAntigo;
    for (const CampoTabela& c : campos) {
        const QString nome = c.FIELD_NAME.toUpper();
        const QString novo = novoTipoPara(c.FIELD_TYPE);
        if (!novo.isEmpty() && !terminaCom(nome, sufixosPular)) {
            conversoes.append({nome, nome + sufixoCopia, novo, c.FIELD_POSITION + 1, false});
            tipoAntigo.insert(nome, c.FIELD_TYPE.trimmed());
        }
        if (terminaCom(nome, sufixosApagar))
            apagar << nome;
        // A conversion stopped after its drop: the copy is there, the column is not.
        if (nome.endsWith(sufixoCopia) && !terminaCom(nome.chopped(sufixoCopia.size()), sufixosPular)) {
            const QString base = nome.chopped(sufixoCopia.size());
            const QString novoCopia = novoTipoPara(c.FIELD_TYPE);
            if (!tipoDe.contains(base) && !novoCopia.isEmpty()) {
                conversoes.append({base, nome, novoCopia, 0, false});
                tipoAntigo.insert(base, c.FIELD_TYPE.trimmed());
            }
        }
    }
    for (const QString& nome : apagar)
        ExecutaScript(QStringLiteral("ALTER TABLE %1 DROP %2").arg(tabela, nome));
    if (conversoes.isEmpty())
        return;
    Converte(tabela, conversoes);

    QString drop;
    QString add;
    for (const Conversao& c : conversoes) {
        drop += QStringLiteral("ALTER TABLE %1 DROP %2;\n").arg(tabela, c.copia);
        add += QStringLiteral(" ALTER TABLE %1 ADD %2 %3;\n").arg(tabela, c.copia, tipoAntigo.value(c.campo));
    }
    auto grava = [&](const QString& nome, const QString& texto) {
        QSaveFile f(pasta_ + nome);
        if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
            f.write(texto.toUtf8());
            f.commit();
        }
    };
    grava(QStringLiteral("Sql_Drop_") + tabela + QStringLiteral(".txt"), drop);
    grava(QStringLiteral("Sql_Add_") + tabela + QStringLiteral(".txt"), add);
}

void AtualizadorBD::ConverteCamposFloat(const QString& tabela) {
    ConverteTipoCampos(tabela, {QStringLiteral("DOUBLE PRECISION"), QStringLiteral("DOUBLE"), QStringLiteral("FLOAT")},
                       {QStringLiteral("NUMERIC(15, 2)")},
                       {QStringLiteral("_DOUBLE"), QStringLiteral("_OLD"), QStringLiteral("_OLD_OLD")},
                       {QStringLiteral("_OLD_OLD")}, QStringLiteral("_OLD"));
}

void AtualizadorBD::ConverteParametrosNumeric() {
    // In the order of the position moves: MILMINIMOCLIENTEOURO 8, PRECOMILPADRAO 9,
    // PRECOMILCLIENTEOURO 10, PRECO_FECHAMENTO 19.
    const QString n = QStringLiteral("NUMERIC(15,2)");
    Converte(QStringLiteral("PARAMETROS"), {{QStringLiteral("MILMINIMOCLIENTEOURO"), QStringLiteral("MILMINIMOCLIENTEOURONEW"), n, 8, true},
                                            {QStringLiteral("PRECOMILPADRAO"), QStringLiteral("PRECOMILPADRAONEW"), n, 9, true},
                                            {QStringLiteral("PRECOMILCLIENTEOURO"), QStringLiteral("PRECOMILCLIENTEOURONEW"), n, 10, true},
                                            {QStringLiteral("PRECO_FECHAMENTO"), QStringLiteral("PRECO_FECHAMENTONEW"), n, 19, true}});
}

// ---------------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------------

bool AtualizadorBD::SoTabelaVersao() {
    return !existe(con_,
                   QStringLiteral("SELECT FIRST 1 1 FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                  "AND RDB$RELATION_NAME <> ?"),
                   {QStringLiteral("CONFIGURACOES")});
}

void AtualizadorBD::aguardaFeito(const std::function<bool()>& feito, const std::function<void()>& faz) {
    // Another workstation doing the same at the same moment makes ours fail until its own work is
    // committed: what it made is waited for, for a while.
    QElapsedTimer prazo;
    prazo.start();
    for (;;) {
        if (feito())
            return;
        try {
            faz();
            if (feito())
                return;
        } catch (const db::Error&) {
            if (prazo.elapsed() > 60000)
                throw;
        }
        if (aoAguardarOutraEstacao)
            aoAguardarOutraEstacao();
        QThread::msleep(200);
    }
}

void AtualizadorBD::garanteTabelaVersao() {
    const QString tabela = QStringLiteral("CONFIGURACOES");
    // On an empty database the table is made as the baseline makes it, so the database ends as a
    // fresh one does.
    const bool vazio = BancoVazio();
    aguardaFeito([&] { return ExisteTabela(tabela); },
                 [&] {
                     if (vazio)
                         ExecutaObrigatorio(ObjetoBaseline(QStringLiteral("TABLE"), tabela));
                     else
                         CriaTabela(tabela, QStringLiteral("CODIGO"), QStringLiteral("VARCHAR(12)"), true);
                 });
    aguardaFeito([&] { return ExisteCampo(tabela, QStringLiteral("VERSAODB")); },
                 [&] { CriaCampo(tabela, QStringLiteral("VERSAODB"), QStringLiteral("integer")); });
    // The lock row.
    aguardaFeito(
        [&] {
            return existe(con_, QStringLiteral("SELECT 1 FROM CONFIGURACOES WHERE CODIGO = ?"), {CodigoTrava});
        },
        [&] {
            db::Transaction t(con_);
            db::Query q(t, QStringLiteral("INSERT INTO CONFIGURACOES (CODIGO) SELECT :CODIGO FROM RDB$DATABASE "
                                          "WHERE NOT EXISTS (SELECT 1 FROM CONFIGURACOES WHERE CODIGO = :CODIGO)"));
            q.bind("CODIGO", CodigoTrava);
            q.execute();
            t.commit();
        });
}

void AtualizadorBD::tomaTrava(db::Transaction& trava) {
    for (;;) {
        // A first try that does not wait tells whether another workstation holds the lock.
        try {
            db::Transaction teste(con_);
            db::Query q(teste, QStringLiteral("UPDATE CONFIGURACOES SET VERSAODB = VERSAODB WHERE CODIGO = :C"));
            q.bind("C", CodigoTrava);
            q.execute();
            q.close();
            teste.rollback();
        } catch (const db::Error& e) {
            if (!e.isLockConflict())
                throw;
            if (aoAguardarOutraEstacao)
                aoAguardarOutraEstacao();
        }
        try {
            db::Query q(trava, QStringLiteral("UPDATE CONFIGURACOES SET VERSAODB = VERSAODB WHERE CODIGO = :C"));
            q.bind("C", CodigoTrava);
            q.execute();
            return;
        } catch (const db::Error& e) {
            if (!e.isLockConflict())
                throw;
            trava.rollback(); // the other workstation's step ended with a commit: take it again
            trava.start();
        }
    }
}

bool AtualizadorBD::AtualizaBancoDados() {
    alterou_ = false;
    // The lock row lives in CONFIGURACOES, which an empty or a version-1 database does not have
    // yet: that table comes first (made once, whoever makes it), and everything after it, the
    // baseline of an empty database included, runs under the lock. Another workstation starting
    // at the same time waits for it and then finds the work done.
    garanteTabelaVersao();
    {
        db::Transaction trava(con_, {.wait = true});
        tomaTrava(trava);
        if (SoTabelaVersao()) {
            const QString tabelaVersao = ObjetoBaseline(QStringLiteral("TABLE"), QStringLiteral("CONFIGURACOES"));
            std::vector<db::ScriptStatement> comandos;
            for (const db::ScriptStatement& c : comandosBaseline())
                if (c.sql.trimmed() != tabelaVersao)
                    comandos.push_back(c);
            db::executaScriptAgrupado(con_, comandos);
            trava.rollback();
            alterou_ = true;
            if (aposAtualizar)
                aposAtualizar(con_);
            return true;
        }
        // A database that never had a version row is at version 1.
        db::Transaction t(con_);
        db::Query q(t, QStringLiteral("INSERT INTO CONFIGURACOES (CODIGO, VERSAODB) SELECT :CODIGO, 1 "
                                      "FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM CONFIGURACOES "
                                      "WHERE CODIGO = :CODIGO)"));
        q.bind("CODIGO", QStringLiteral("000001"));
        q.execute();
        q.close();
        t.commit();
        trava.rollback();
    }

    // One step at a time under the lock row, taken again for each step: a transaction held for
    // the whole run would keep the engine from collecting any record version the run leaves
    // behind (every full-table update of a step leaves one per row), and a large ledger would
    // then grow to several times its size and slow every later step. Another workstation waits
    // for the lock at each step and finds the step done (its number already written), or runs
    // the next one itself: each step runs once, never two at the same time.
    const int versao = LeVersaoBD();
    for (const auto& [numero, passo] : passos) {
        if (numero <= versao || numero > esquema::VersaoAtual)
            continue;
        db::Transaction trava(con_, {.wait = true});
        tomaTrava(trava);
        if (LeVersaoBD() >= numero)
            continue; // done by another workstation meanwhile (the lock is rolled back)
        passo(*this);
        if (numero != 28)
            GravaVersaoBD(numero);
        trava.rollback();
    }
    {
        db::Transaction trava(con_, {.wait = true});
        tomaTrava(trava);
        // The repairs assume the current version's schema (a partial list of steps stops short).
        if (LeVersaoBD() >= esquema::VersaoAtual)
            AjustesCatalogo();
        trava.rollback();
    }

    if (alterou_ && aposAtualizar)
        aposAtualizar(con_);
    return alterou_;
}

void AtualizadorBD::GaranteSomasConta() {
    if (!ExisteTabela(QStringLiteral("CONTA")))
        return;
    // Made as the baseline makes them, whatever the database's history; each object when missing,
    // so a start stopped half way finishes them.
    for (const char* tabela : {"CONTA_SOMA_DELTA", "CONTA_SOMA_DIA", "CONTA_SOMA_MES", "CONTA_SOMA_TOTAL",
                               "CONTA_SOMA_ESTADO"})
        if (!ExisteTabela(QLatin1String(tabela))) {
            ExecutaObrigatorio(ObjetoBaseline(QStringLiteral("TABLE"), QLatin1String(tabela)));
            alterou_ = true;
        }
    if (!ExisteGerador(QStringLiteral("GEN_CONTA_SOMA_DELTA_ID"))) {
        ExecutaObrigatorio(QStringLiteral("CREATE SEQUENCE GEN_CONTA_SOMA_DELTA_ID START WITH 0 INCREMENT BY 1"));
        alterou_ = true;
    }
    static const QRegularExpression reIndice(
        QStringLiteral(R"(^CREATE\s+(?:UNIQUE\s+|DESCENDING\s+)*INDEX\s+(\w+)\s+ON\s+CONTA_SOMA_)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const db::ScriptStatement& c : comandosBaseline())
        if (const auto m = reIndice.match(c.sql.trimmed()); m.hasMatch() && !ExisteIndice(m.captured(1))) {
            ExecutaObrigatorio(c.sql.trimmed());
            alterou_ = true;
        }
    if (!ExisteTrigger(QStringLiteral("CONTA_SOMA_AIUD"))) {
        ExecutaObrigatorio(ObjetoBaseline(QStringLiteral("TRIGGER"), QStringLiteral("CONTA_SOMA_AIUD")));
        alterou_ = true;
    }
    // Filled from CONTA once, with the trigger already at work: the fill and the state row that
    // says it was done are one commit.
    if (!existe(con_, QStringLiteral("SELECT 1 FROM CONTA_SOMA_ESTADO WHERE CODIGO = 1"), {})) {
        ReconstroiSomasConta(con_);
        alterou_ = true;
    }
}

bool AtualizadorBD::AjustesCatalogo() {
    const bool antes = alterou_;
    alterou_ = false;
    GaranteSomasConta();
    // Purity of archived postings: four decimals, as in CONTA (the server refuses a direct
    // change of scale, so through a copy column).
    if (ExisteTabela(QStringLiteral("CONTA_APAGADOS"))) {
        const QString tipo = TipoCampo(QStringLiteral("CONTA_APAGADOS"), QStringLiteral("TEOR"));
        if ((!tipo.isEmpty() && escalaDoTipo(tipo) != 4) ||
            ExisteCampo(QStringLiteral("CONTA_APAGADOS"), QStringLiteral("TEOR_NUM152")))
            Converte(QStringLiteral("CONTA_APAGADOS"),
                     {{QStringLiteral("TEOR"), QStringLiteral("TEOR_NUM152"), QStringLiteral("NUMERIC(15,4)"), 0, true}});
    }
    // A salted password hash does not fit the old 50 characters.
    if (ExisteTabela(QStringLiteral("USUARIO"))) {
        const QString tipo = TipoCampo(QStringLiteral("USUARIO"), QStringLiteral("SENHA"));
        static const QRegularExpression re(QStringLiteral(R"(^VARCHAR\((\d+)\))"));
        const auto m = re.match(tipo);
        if (m.hasMatch() && m.captured(1).toInt() < 200)
            ExecutaScript(QStringLiteral("ALTER TABLE USUARIO ALTER COLUMN SENHA TYPE VARCHAR(200)"));
    }
    // Messages to send by WhatsApp in UTF8 (an emoji does not fit the old WIN1252 text). A blob
    // column cannot change its character set in place: rebuilt through a copy column, every
    // message checked before the old column goes.
    if (ExisteTabela(QStringLiteral("WBOTMENSAGEMAENVIAR"))) {
        CampoTabela mensagem;
        {
            db::Transaction t(con_, {.readOnly = true});
            for (const CampoTabela& c : CamposTabela(t, QStringLiteral("WBOTMENSAGEMAENVIAR")))
                if (c.FIELD_NAME.compare(QLatin1String("MENSAGEM"), Qt::CaseInsensitive) == 0)
                    mensagem = c;
        }
        // Only a text blob: the bytes of a binary one name no character set to convert from.
        const bool antiga = mensagem.FIELD_TYPE.trimmed() == QLatin1String("BLOB SUB_TYPE 1") &&
                            mensagem.FIELD_CHARSET.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0;
        // A column present keeps its place; one added again after an earlier start stopped goes
        // to its place in the table's definition (the fifth).
        if (antiga || ExisteCampo(QStringLiteral("WBOTMENSAGEMAENVIAR"), QStringLiteral("MENSAGEM_W1252")))
            Converte(QStringLiteral("WBOTMENSAGEMAENVIAR"),
                     {{QStringLiteral("MENSAGEM"), QStringLiteral("MENSAGEM_W1252"),
                       QStringLiteral("BLOB SUB_TYPE TEXT CHARACTER SET UTF8"), antiga ? 0 : 5, true}});
    }
    // Indexes of the baseline that the database lacks (added after its version was reached).
    static const QRegularExpression reIndice(
        QStringLiteral(R"(^CREATE\s+(UNIQUE\s+)?INDEX\s+(\w+)\s+ON\s+(\w+)\s*\(([^)]*)\))"),
        QRegularExpression::CaseInsensitiveOption);
    // Procedures and triggers whose stored body is not the baseline's any more.
    static const QRegularExpression reCorpo(
        QStringLiteral(R"(^CREATE\s+OR\s+ALTER\s+(PROCEDURE|TRIGGER)\s+(\w+))"), QRegularExpression::CaseInsensitiveOption);
    for (const db::ScriptStatement& c : comandosBaseline()) {
        const QString texto = c.sql.trimmed();
        if (const auto m = reIndice.match(texto); m.hasMatch()) {
            if (ExisteTabela(m.captured(3)) && !ExisteIndice(m.captured(2)))
                CriaIndice(m.captured(2).toUpper(), m.captured(3), m.captured(4).simplified(), !m.captured(1).isEmpty());
            continue;
        }
        const auto m = reCorpo.match(texto);
        if (!m.hasMatch())
            continue;
        const bool procedure = m.captured(1).compare(QLatin1String("PROCEDURE"), Qt::CaseInsensitive) == 0;
        const QString sql = procedure
                                ? QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?")
                                : QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?");
        db::Transaction t(con_, {.readOnly = true});
        db::Query q(t, sql);
        q.bind(0, m.captured(2).toUpper());
        q.execute();
        if (!q.next())
            continue; // not made yet: its step makes it
        const QString fonte = q.asString(q.columnName(0)).simplified();
        q.close();
        t.rollback();
        if (fonte.isEmpty() || !texto.simplified().endsWith(fonte))
            ExecutaSQLParse(texto, false);
    }

    const bool mudou = alterou_;
    alterou_ = antes || mudou;
    return mudou;
}
