/*
 * A modal settings dialog with two pages: the installation settings (database connection, recovery
 * code, update at start, FTP sending) and the settings of the station's user (print and start
 * flags, printers, menu style, copies). lerini fills every control from the installation file and
 * from the user's file; bGravarClick validates, writes the installation file, then the recovery
 * code (admins only) with its audit row, then the user file, reloads the session's local settings
 * and calls back the main window when the menu kind or style changed. Passwords are never shown
 * back: their boxes start empty and a hint says whether one is stored.
 */
#include "shell/uconfigurar.h"

#include "core/login.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/direitos.h"
#include "shell/ribbon.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"
#include "core/ui/campos.h"
#include "core/ui/paginakit.h"
#include "core/ui/teclasformulario.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Used both as the window caption and as the caption of every message box of this dialog.
const QString Titulo = u"Configurações"_s;

// The user file stores flags as "S"/"N"; lerini checks a box only for an exact "S", so any other
// stored value reads as unchecked and is saved back as "N".
QString sn(const QCheckBox* c) {
    return c->isChecked() ? u"S"_s : u"N"_s;
}

// The list position of a stored printer index; the stored value when nothing is selected (no
// printer installed, or an index beyond the list) so a save never changes it by itself.
int posicao(const QComboBox* c, int guardado) {
    // Example: a stored index 3 with two printers installed leaves the combo at -1, and the save
    // writes 3 back unchanged.
    return c->currentIndex() >= 0 ? c->currentIndex() : guardado;
}

void selecionaImpressora(QComboBox* c, int indice) {
    // An index outside the list selects nothing instead of clamping, which is what lets posicao
    // keep the stored value.
    c->setCurrentIndex(indice >= 0 && indice < c->count() ? indice : -1);
}

// The hint of an empty box says what typing there does: the box is kept wide enough to show it
// whole, else "(guardada; digite pa" is all the user reads.
void dica(QLineEdit* e, const QString& texto) {
    e->setPlaceholderText(texto);
    // Only widens: the max with the current minimum means a shorter hint never shrinks the box,
    // and an empty hint leaves it as it is.
    if (!texto.isEmpty())
        e->setMinimumWidth(std::max(e->minimumWidth(), LarguraParaTexto(e, texto)));
}

} // namespace

// The callbacks may be empty (AbreConfigurarSemPrincipal passes none); bGravarClick tests each
// before calling it.
TFconfigurar::TFconfigurar(QWidget* parent, std::function<void()> menusUsuario, std::function<void(int)> estiloRibbon)
    : QDialog(parent), configuracao_(ConfiguracaoSessao()), menusUsuario_(std::move(menusUsuario)),
      estiloRibbon_(std::move(estiloRibbon)) {
    setObjectName(u"Fconfigurar"_s);
    setWindowTitle(Titulo);
    setModal(true);

    auto* v = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    v->addWidget(PageControl1, 1);

    auto linha = [this](const QString& nome, QWidget* pai) {
        // Settings of the installation file, no database column.
        auto* e = MarcaSemColuna(new QLineEdit(pai));
        e->setObjectName(nome);
        return e;
    };
    auto caixa = [this](const QString& nome, const QString& rotulo, QWidget* pai) {
        auto* c = new QCheckBox(rotulo, pai);
        c->setObjectName(nome);
        return c;
    };

    // ---- page "Geral"
    auto* geral = new QWidget(PageControl1);
    auto* hg = new QHBoxLayout(geral);
    auto* grupoBanco = new QGroupBox(u"Banco de dados"_s, geral);
    auto* fb = new QFormLayout(grupoBanco);
    cbProtocolo = new QComboBox(grupoBanco);
    cbProtocolo->setObjectName(u"cbProtocolo"_s);
    cbProtocolo->addItem(u"Firebird"_s);
    fb->addRow(u"Protocolo"_s, cbProtocolo);
    edServidor = linha(u"edServidor"_s, grupoBanco);
    dica(edServidor, u"vazio: banco de dados desta estação"_s);
    fb->addRow(u"Servidor"_s, edServidor);
    edPorta = linha(u"edPorta"_s, grupoBanco);
    // Five characters at most; whether the port is a valid number is decided by
    // ValidaConfiguracaoInstalacao on save.
    edPorta->setMaxLength(5);
    fb->addRow(u"Porta"_s, edPorta);
    auto* hBanco = new QHBoxLayout;
    edBanco = linha(u"edBanco"_s, grupoBanco);
    BitBtn3 = new QPushButton(u"..."_s, grupoBanco);
    BitBtn3->setObjectName(u"BitBtn3"_s);
    // Buttons are not auto-default, so Enter never presses one on its own; keyPressEvent gives
    // Enter to TeclaEnter instead.
    BitBtn3->setAutoDefault(false);
    BitBtn3->setMaximumWidth(40);
    hBanco->addWidget(edBanco, 1);
    hBanco->addWidget(BitBtn3);
    fb->addRow(u"Banco de dados"_s, hBanco);
    edUsuario = linha(u"edUsuario"_s, grupoBanco);
    fb->addRow(u"Usuário"_s, edUsuario);
    edSenha = linha(u"edSenha"_s, grupoBanco);
    edSenha->setEchoMode(QLineEdit::Password);
    fb->addRow(u"Senha"_s, edSenha);
    // The password-recovery code of the installation: only ADMIN sees it; kept as a hash.
    edCodigoRecuperacao = linha(u"edCodigoRecuperacao"_s, grupoBanco);
    edCodigoRecuperacao->setEchoMode(QLineEdit::Password);
    fb->addRow(u"Código de recuperação"_s, edCodigoRecuperacao);
    // Hiding the row is not the only gate: bGravarClick checks the admin right again before it
    // touches the code.
    if (!direitos::EhAdmin(sessao().NomeUsuario)) {
        edCodigoRecuperacao->hide();
        fb->labelForField(edCodigoRecuperacao)->hide();
    }
    chAtualiza = caixa(u"chAtualiza"_s, u"Atualiza ao iniciar ?"_s, grupoBanco);
    fb->addRow(chAtualiza);
    hg->addWidget(grupoBanco, 1);

    auto* grupoLocal = new QGroupBox(u"Estação"_s, geral);
    auto* gl = new QGridLayout(grupoLocal);
    chSomenteAnalise = caixa(u"chSomenteAnalise"_s, u"Somente analize ?"_s, grupoLocal);
    chTicketAnalizeTexto = caixa(u"chTicketAnalizeTexto"_s, u"Ticket Analize Texto?"_s, grupoLocal);
    chRecOpsTexto = caixa(u"chRecOpsTexto"_s, u"Recibo OP Texto?"_s, grupoLocal);
    chRecContaTexto = caixa(u"chRecContaTexto"_s, u"Recibo Conta Texto?"_s, grupoLocal);
    chRecTrfTexto = caixa(u"chRecTrfTexto"_s, u"Recibo Transferência texto?"_s, grupoLocal);
    chMenuRibbon = caixa(u"chMenuRibbon"_s, u"Utiliza menu Ribbon ?"_s, grupoLocal);
    chImpPadraoNao = caixa(u"chImpPadraoNao"_s, u"Impresão Padrão Não?"_s, grupoLocal);
    chConfirmaImpressao = caixa(u"chConfirmaImpressao"_s, u"Ticket Analize Confirma Impressão?"_s, grupoLocal);
    chVisualizar = caixa(u"chVisualizar"_s, u"Visualizar ?"_s, grupoLocal);
    chIniciaBackup = caixa(u"chIniciaBackup"_s, u"Iniciar Backup ?"_s, grupoLocal);
    chIniciaBot = caixa(u"chIniciaBot"_s, u"Inicia Bot WhatsApp ?"_s, grupoLocal);
    chMonitorImp = caixa(u"chMonitorImp"_s, u"Usa monitor impressão?"_s, grupoLocal);
    // The grid row counter shared by the boxes, the combo helper and the spin box below, so each
    // lands on the next free row.
    int l = 0;
    // Tab walks the boxes as they stand, top to bottom (not in the order they were made).
    QWidget* anterior = nullptr;
    // The order of this list sets both the row of each box and the Tab order.
    for (QCheckBox* c : {chSomenteAnalise, chTicketAnalizeTexto, chVisualizar, chMonitorImp, chConfirmaImpressao,
                         chRecOpsTexto, chRecContaTexto, chRecTrfTexto, chImpPadraoNao, chMenuRibbon, chIniciaBackup,
                         chIniciaBot}) {
        gl->addWidget(c, l++, 0, 1, 2);
        if (anterior)
            setTabOrder(anterior, c);
        anterior = c;
    }
    // Captures `l` by reference: each call puts a label in column 0 and the combo in column 1 of
    // the next row, then advances `l`.
    auto combo = [&](const QString& nome, const QString& rotulo) {
        auto* c = new QComboBox(grupoLocal);
        c->setObjectName(nome);
        gl->addWidget(new QLabel(rotulo, grupoLocal), l, 0);
        gl->addWidget(c, l++, 1);
        return c;
    };
    cbImpressoraPadrao = combo(u"cbImpressoraPadrao"_s, u"Impressora Gráfica Padrão"_s);
    cbImpressoraAnalize = combo(u"cbImpressoraAnalize"_s, u"Impressora Analize"_s);
    cbEstiloMenu = combo(u"cbEstiloMenu"_s, u"Aparência Menu"_s);
    // The position in this list is what is stored as StyleRibbon and passed to the ribbon
    // callback, so the order must stay as it is.
    cbEstiloMenu->addItems({u"spkOffice2007Blue"_s, u"spkOffice2007Silver"_s, u"spkOffice2007SilverTurquoise"_s,
                            u"spkMetroLight"_s, u"spkMetroDark"_s});
    edViasAnalise = new QSpinBox(grupoLocal);
    edViasAnalise->setObjectName(u"edViasAnalise"_s);
    // QSpinBox clamps setValue, so a stored copy count outside 1 to 99 shows as the nearest bound
    // and is saved that way.
    edViasAnalise->setRange(1, 99);
    gl->addWidget(new QLabel(u"Vias Analise"_s, grupoLocal), l, 0);
    gl->addWidget(edViasAnalise, l++, 1);
    // The stretch on the row after the last control pushes the whole group to the top.
    gl->setRowStretch(l, 1);
    hg->addWidget(grupoLocal, 1);
    PageControl1->addTab(geral, u"Geral"_s);

    // ---- page "FTP"
    auto* ftp = new QWidget(PageControl1);
    auto* ff = new QFormLayout(ftp);
    chEnviaFtp = caixa(u"chEnviaFtp"_s, u"Enviar para FTP ?"_s, ftp);
    chftpmondrel = caixa(u"chftpmondrel"_s, u" Servidor Mondrel ?"_s, ftp);
    ff->addRow(chEnviaFtp);
    ff->addRow(chftpmondrel);
    edFtpServidor = linha(u"edFtpServidor"_s, ftp);
    ff->addRow(u"FTP Servidor"_s, edFtpServidor);
    edFtpPorta = linha(u"edFtpPorta"_s, ftp);
    edFtpPorta->setMaxLength(5);
    ff->addRow(u"FTP Porta"_s, edFtpPorta);
    edFtpUsuario = linha(u"edFtpUsuario"_s, ftp);
    ff->addRow(u"FTP Usuário"_s, edFtpUsuario);
    edFtpSenha = linha(u"edFtpSenha"_s, ftp);
    edFtpSenha->setEchoMode(QLineEdit::Password);
    ff->addRow(u"FTP Senha"_s, edFtpSenha);
    edFtpPasta = linha(u"edFtpPasta"_s, ftp);
    ff->addRow(u"Pasta Padrão no FTP"_s, edFtpPasta);
    // The caption is a widget of its own so chftpmondrelClick can hide it together with its box.
    lbPastaCliente = new QLabel(u"Pasta cliente FTP Ex: 'pasta/'"_s, ftp);
    lbPastaCliente->setObjectName(u"lbPastaCliente"_s);
    edPastaCliente = linha(u"edPastaCliente"_s, ftp);
    ff->addRow(lbPastaCliente, edPastaCliente);
    PageControl1->addTab(ftp, u"FTP"_s);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    bGravar = new QPushButton(u"Gravar"_s, this);
    bGravar->setObjectName(u"bGravar"_s);
    bCancelar = new QPushButton(u"Cancelar"_s, this);
    bCancelar->setObjectName(u"bCancelar"_s);
    for (QPushButton* b : {bGravar, bCancelar}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    v->addLayout(botoes);

    connect(bGravar, &QPushButton::clicked, this, Protege([this] { bGravarClick(); }));
    connect(bCancelar, &QPushButton::clicked, this, [this] { bCancelarClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, Protege([this] { BitBtn3Click(); }));
    connect(chftpmondrel, &QCheckBox::toggled, this, [this] { chftpmondrelClick(); });
    connect(chTicketAnalizeTexto, &QCheckBox::toggled, this, [this] { chTicketAnalizeTextoChange(); });

    // FormCreate
    const QStringList impressoras = QPrinterInfo::availablePrinterNames();
    // The printer lists must be filled before lerini so the stored indexes can be selected; both
    // lists are the same, so an index is a position in the printers installed at this moment.
    cbImpressoraPadrao->addItems(impressoras);
    cbImpressoraAnalize->addItems(impressoras);
    const Sessao& s = sessao();
    // The menu kind and style as they were before any change, compared after the save to decide
    // which callback to run.
    ribbonInicial_ = s.UtilizaMenuRibbon;
    estiloInicial_ = s.StyleRibbon;
    lerini();
    resize(760, 480);
}

QString TFconfigurar::arquivoUsuario() const {
    const Sessao& s = sessao();
    // One user file per UsuarioWindows of the session, in the program folder.
    return ArquivoConfiguracaoUsuario(PastaPrograma(), s.UsuarioWindows);
}

void TFconfigurar::lerini() {
    const ConfiguracaoInstalacao v = LeConfiguracaoInstalacao(configuracao_);
    const int p = cbProtocolo->findText(v.Protocolo, Qt::MatchFixedString);
    // The protocol is matched ignoring case; an unknown or empty stored protocol falls back to the
    // first item.
    cbProtocolo->setCurrentIndex(p >= 0 ? p : 0);
    edServidor->setText(v.Servidor);
    edPorta->setText(v.Porta);
    edBanco->setText(v.Banco);
    edUsuario->setText(v.Usuario);
    // The stored password is never put back in the box; the hint only tells that one is stored and
    // that typing replaces it.
    edSenha->clear();
    dica(edSenha, v.TemSenha ? u"(guardada; digite para trocar)"_s : QString());
    edCodigoRecuperacao->clear();
    // The hint depends on whether the installation file already has a recovery code configured.
    dica(edCodigoRecuperacao, CodigoRecuperacaoConfigurado(configuracao_.arquivoInstalacao())
                                  ? u"(configurado; digite para trocar, só espaços removem)"_s
                                  : u"(desligado; digite para ligar)"_s);
    chAtualiza->setChecked(v.Atualiza);

    chEnviaFtp->setChecked(v.Ftp.EnviaFTP);
    chftpmondrel->setChecked(v.Ftp.EnviaFTPMondrel);
    edFtpServidor->setText(v.Ftp.Servidor);
    edFtpPorta->setText(v.Ftp.Porta);
    edFtpUsuario->setText(v.Ftp.Usuario);
    edFtpSenha->clear();
    dica(edFtpSenha, v.TemSenhaFtp ? u"(guardada; digite para trocar)"_s : QString());
    edFtpPasta->setText(v.Ftp.Pasta);
    edPastaCliente->setText(v.Ftp.PastaCliente);
    // Called explicitly because `toggled` fires only when the state changes, and the loaded state
    // may equal the initial unchecked one.
    chftpmondrelClick();

    // Kept whole so the save can start from it and keep the user settings this dialog does not
    // show.
    usuario_ = LeConfiguracaoUsuario(arquivoUsuario());
    const ConfiguracaoUsuario& u = usuario_;
    chSomenteAnalise->setChecked(u.SomenteAnalise == u"S"_s);
    chTicketAnalizeTexto->setChecked(u.ImprimirAnalizeTexto == u"S"_s);
    chRecOpsTexto->setChecked(u.ImprimirOpsTexto == u"S"_s);
    chRecContaTexto->setChecked(u.ImprimirRecCtaTexto == u"S"_s);
    chRecTrfTexto->setChecked(u.ImprimirRecTrfTexto == u"S"_s);
    chMenuRibbon->setChecked(u.UtilizaMenuRibbon == u"S"_s);
    chImpPadraoNao->setChecked(u.ImpPadraoNao == u"S"_s);
    chConfirmaImpressao->setChecked(u.AnalizeConfirmaImpressao == u"S"_s);
    chVisualizar->setChecked(u.ImprimirAnalizeVisualiza == u"S"_s);
    chIniciaBackup->setChecked(u.IniciaBackup == u"S"_s);
    chIniciaBot->setChecked(u.IniciaBotWhatsApp == u"S"_s);
    chMonitorImp->setChecked(u.MonitorImp == u"S"_s);
    // A stored style outside the list falls back to the first item.
    cbEstiloMenu->setCurrentIndex(u.StyleRibbon >= 0 && u.StyleRibbon < cbEstiloMenu->count() ? u.StyleRibbon : 0);
    edViasAnalise->setValue(u.AnalizeCopias);
    selecionaImpressora(cbImpressoraPadrao, u.ImpressoraGraficaPadrao);
    selecionaImpressora(cbImpressoraAnalize, u.ImpressoraGraficaAnalize);
    // Run after Visualizar was loaded, so a stored text ticket unchecks it again.
    chTicketAnalizeTextoChange();
}

void TFconfigurar::chftpmondrelClick() {
    const bool fabricante = chftpmondrel->isChecked();
    // With this box checked the FTP server fields are disabled (their values are still saved) and
    // the client folder row appears.
    for (QLineEdit* e : {edFtpServidor, edFtpPorta, edFtpUsuario, edFtpSenha, edFtpPasta})
        e->setEnabled(!fabricante);
    lbPastaCliente->setVisible(fabricante);
    edPastaCliente->setVisible(fabricante);
}

void TFconfigurar::chTicketAnalizeTextoChange() {
    const bool texto = chTicketAnalizeTexto->isChecked();
    // A text ticket unchecks and disables preview and the analysis printer and enables the print
    // monitor; unchecking it later does not check preview again.
    if (texto)
        chVisualizar->setChecked(false);
    chVisualizar->setEnabled(!texto);
    cbImpressoraAnalize->setEnabled(!texto);
    chMonitorImp->setEnabled(texto);
}

void TFconfigurar::BitBtn3Click() {
    // The file dialog starts from the current path; an empty answer, as on cancel, leaves the box
    // unchanged.
    const QString arquivo =
        mensagens().arquivoParaAbrir(u"Banco de dados"_s, edBanco->text(), u"Banco de dados (*.fdb *.gdb)"_s);
    if (!arquivo.isEmpty())
        edBanco->setText(arquivo);
}

void TFconfigurar::bGravarClick() {
    // The steps run in order and each failure returns with the dialog open, leaving the files
    // written before it as they are.
    ConfiguracaoInstalacao v;
    v.Protocolo = cbProtocolo->currentText();
    // Text fields are trimmed; the passwords are taken as typed, spaces included.
    v.Servidor = edServidor->text().trimmed();
    v.Porta = edPorta->text().trimmed();
    v.Banco = edBanco->text().trimmed();
    v.Usuario = edUsuario->text().trimmed();
    v.Senha = edSenha->text();
    v.Atualiza = chAtualiza->isChecked();
    v.Ftp.EnviaFTP = chEnviaFtp->isChecked();
    v.Ftp.EnviaFTPMondrel = chftpmondrel->isChecked();
    v.Ftp.Servidor = edFtpServidor->text().trimmed();
    v.Ftp.Porta = edFtpPorta->text().trimmed();
    v.Ftp.Usuario = edFtpUsuario->text().trimmed();
    v.Ftp.Senha = edFtpSenha->text();
    v.Ftp.Pasta = edFtpPasta->text().trimmed();
    v.Ftp.PastaCliente = NormalizaPastaClienteFtp(edPastaCliente->text());
    // The normalized folder is written back into the box so the user sees what is stored.
    edPastaCliente->setText(v.Ftp.PastaCliente);

    if (const auto erro = ValidaConfiguracaoInstalacao(v)) {
        MsgAtencao(erro->mensagem, Titulo);
        // Only the two ports are mapped: a field other than "PORTA" is taken as the FTP port, on
        // page 1.
        QLineEdit* campo = erro->campo == u"PORTA"_s ? edPorta : edFtpPorta;
        PageControl1->setCurrentIndex(erro->campo == u"PORTA"_s ? 0 : 1);
        campo->setFocus();
        campo->selectAll();
        return;
    }

    // Starts from the loaded user settings, so fields without a control keep their values.
    ConfiguracaoUsuario u = usuario_;
    u.StyleRibbon = cbEstiloMenu->currentIndex();
    u.SomenteAnalise = sn(chSomenteAnalise);
    u.ImprimirAnalizeTexto = sn(chTicketAnalizeTexto);
    u.ImprimirOpsTexto = sn(chRecOpsTexto);
    u.ImprimirRecCtaTexto = sn(chRecContaTexto);
    u.ImprimirRecTrfTexto = sn(chRecTrfTexto);
    u.UtilizaMenuRibbon = sn(chMenuRibbon);
    u.ImpPadraoNao = sn(chImpPadraoNao);
    u.AnalizeConfirmaImpressao = sn(chConfirmaImpressao);
    u.ImprimirAnalizeVisualiza = sn(chVisualizar);
    u.IniciaBackup = sn(chIniciaBackup);
    u.IniciaBotWhatsApp = sn(chIniciaBot);
    u.MonitorImp = sn(chMonitorImp);
    // The stored index is passed in so an empty selection saves the value that was loaded.
    u.ImpressoraGraficaPadrao = posicao(cbImpressoraPadrao, usuario_.ImpressoraGraficaPadrao);
    u.ImpressoraGraficaAnalize = posicao(cbImpressoraAnalize, usuario_.ImpressoraGraficaAnalize);
    u.AnalizeCopias = edViasAnalise->value();

    if (!GravaConfiguracaoInstalacao(configuracao_, v)) {
        MsgErro(u"Não foi possível gravar o arquivo de configuração %1."_s.arg(configuracao_.arquivoInstalacao()),
                Titulo);
        return;
    }
    // Empty keeps the code; blanks only switch it off; anything else becomes the new code.
    const QString codigo = edCodigoRecuperacao->text();
    // The text is tested as typed, not trimmed, which is how spaces alone reach the switch-off
    // case.
    if (direitos::EhAdmin(sessao().NomeUsuario) && !codigo.isEmpty()) {
        const QString novo = EstaVazio(codigo) ? QString() : codigo;
        if (!DefineCodigoRecuperacao(configuracao_.arquivoInstalacao(), novo)) {
            MsgErro(u"Não foi possível gravar o arquivo de configuração %1."_s.arg(configuracao_.arquivoInstalacao()),
                    Titulo);
            return;
        }
        try {
            // An audit failure does not undo the code already written; it is reported and the save
            // goes on.
            DM().GravaAuditoria(novo.isEmpty() ? u"Código de recuperação desligado"_s
                                               : u"Código de recuperação definido"_s,
                                u"CONFIGURACAO"_s, u"CODIGO_RECUPERACAO"_s);
        } catch (const std::exception& e) {
            MsgErro(u"O código de recuperação foi gravado, mas o registro de auditoria falhou: "_s +
                        QString::fromUtf8(e.what()),
                    Titulo);
        }
        // Cleared so a second save from this dialog does not write the code again.
        edCodigoRecuperacao->clear();
    }
    const QString arquivo = arquivoUsuario();
    if (!GravaConfiguracaoUsuario(arquivo, u)) {
        MsgErro(u"Não foi possível gravar o arquivo de configuração %1."_s.arg(arquivo), Titulo);
        return;
    }
    Sessao& s = sessao();
    // Reloads the session from the files just written; the checks below read the reloaded values.
    CarregaConfiguracaoLocal(configuracao_, s);

    // A change of menu kind rebuilds the menus only while connected; otherwise a changed style is
    // applied only when the ribbon is in use. A changed kind without a connection calls neither.
    if (s.UtilizaMenuRibbon != ribbonInicial_ && s.ConexaoAtiva) {
        if (menusUsuario_)
            menusUsuario_();
    } else if (s.UtilizaMenuRibbon == u"S"_s && s.StyleRibbon != estiloInicial_) {
        if (estiloRibbon_)
            estiloRibbon_(s.StyleRibbon);
    }
    // Reached only after every write succeeded.
    accept();
}

void TFconfigurar::bCancelarClick() {
    reject();
}

void TFconfigurar::keyPressEvent(QKeyEvent* e) {
    // Enter presses the focused button and moves on from a field.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier &&
        TeclaEnter(focusWidget()))
        return;
    QDialog::keyPressEvent(e);
}

void RegistraConfigurar() {
    // The lambdas keep a reference to the main window; the dialog is its child, so it is destroyed
    // with it.
    TFprincipal::registraTela(u"actK008"_s, [](TFprincipal& p) -> QWidget* {
        return new TFconfigurar(
            &p, [&p] { p.Menus_usuario(); }, [&p](int estilo) { p.RibbonMenu->defineEstilo(estilo); });
    });
}

void AbreConfigurarSemPrincipal() {
    // Without callbacks a save still writes the files and reloads the session, but no menu is
    // rebuilt or restyled.
    TFconfigurar dlg;
    dlg.exec();
}
