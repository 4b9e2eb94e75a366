#pragma once
// TFconfigurar ("Configurações"): the workstation's local settings, the installation file's
// database and FTP keys and the per-user switches, shown as the start-up uses them
// (configuracaolocal.h) and written by "Gravar". Opened by "Configurações Locais", by the start-up
// after a connection failure (nobody logged in, connections maybe closed) and by the assay
// screen's administrator menu. Passwords are never shown: the fields start empty and a stored
// password is kept unless a new one is typed.

#include "core/configuracao.h"
#include "core/configuracaolocal.h"

#include <QDialog>
#include <QList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TFconfigurar : public QDialog {
    Q_OBJECT
public:
    // `menusUsuario` reapplies the rights and menus of the main window; `estiloRibbon` gives its
    // ribbon a new style. Either may be empty (the start-up has no main window yet).
    explicit TFconfigurar(QWidget* parent = nullptr, std::function<void()> menusUsuario = {},
                          std::function<void(int)> estiloRibbon = {});

    QPushButton* bGravar;
    QPushButton* bCancelar;
    QTabWidget* PageControl1;
    // Page "Geral"
    QComboBox* cbProtocolo;
    QLineEdit* edServidor;
    QLineEdit* edPorta;
    QLineEdit* edBanco;
    QPushButton* BitBtn3;
    QLineEdit* edUsuario;
    QLineEdit* edSenha;
    QCheckBox* chSomenteAnalise;
    QCheckBox* chTicketAnalizeTexto;
    QCheckBox* chRecOpsTexto;
    QCheckBox* chRecContaTexto;
    QCheckBox* chRecTrfTexto;
    QCheckBox* chMenuRibbon;
    QCheckBox* chImpPadraoNao;
    QCheckBox* chConfirmaImpressao;
    QCheckBox* chVisualizar;
    QCheckBox* chIniciaBackup;
    QCheckBox* chIniciaBot;
    QCheckBox* chMonitorImp;
    QCheckBox* chAtualiza;
    QComboBox* cbImpressoraPadrao;
    QComboBox* cbImpressoraAnalize;
    QComboBox* cbEstiloMenu;
    QSpinBox* edViasAnalise;
    // Page "FTP"
    QCheckBox* chEnviaFtp;
    QCheckBox* chftpmondrel;
    QLineEdit* edFtpServidor;
    QLineEdit* edFtpPorta;
    QLineEdit* edFtpUsuario;
    QLineEdit* edFtpSenha;
    QLineEdit* edFtpPasta;
    QLabel* lbPastaCliente;
    QLineEdit* edPastaCliente;

    void lerini();
    void bGravarClick();
    void bCancelarClick();
    void BitBtn3Click();
    void chftpmondrelClick();
    void chTicketAnalizeTextoChange();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString arquivoUsuario() const;

    Configuracao configuracao_;
    std::function<void()> menusUsuario_;
    std::function<void(int)> estiloRibbon_;
    ConfiguracaoUsuario usuario_; // as read: keeps the keys without a box
    QString ribbonInicial_;
    int estiloInicial_ = 0;
};

// Plugs the dialog into "actK008" of the main window.
void RegistraConfigurar();
// The dialog of the start-up after a connection failure (no main window).
void AbreConfigurarSemPrincipal();
