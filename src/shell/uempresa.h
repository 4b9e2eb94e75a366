#pragma once
// TFempresa ("Cadastro de Empresas"): the companies register on the register kit; action actC006.
// Opened with a company code (AbreEmpresa), it shows only that company, editing its row or a new
// one with that code, and closes after the save (Tag 1) or the cancel (Tag 0).
// The search box finds the text in the trade name or the legal name. The logo is loaded from a
// JPEG file (Mensagens::arquivoParaAbrir) and shown with LoadPictureFromBlob.

#include "shell/empresas.h"
#include "shell/ucadastro.h"

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

class TFempresa : public TFCadastro {
    Q_OBJECT
public:
    explicit TFempresa(QWidget* parent = nullptr);

    // The company handed by the caller (empty from the action); set before the window is shown.
    QString CodigoEmpresa;
    // 1 after a save in the handed-code mode, else 0.
    int Tag = 0;

    QLabel* foto;
    QToolButton* BitBtn2; // load the logo
    QToolButton* BitBtn3; // clear the logo
    QLabel* lblUltimaAlteracao;

    void BitBtn2Click();
    void BitBtn3Click();
    // "F5 - Foco nos itens": the list takes the focus when it has rows.
    void focoNosItens();
    // The logo as the save will store it (nullopt: none).
    const std::optional<QByteArray>& logo() const { return logo_; }

protected:
    void showEvent(QShowEvent* e) override;
    void valoresNovos(Registro& r) override;
    bool valida(Registro& r) override;
    void exclui() override;
    void aoMostrar() override;

private:
    ServicoEmpresas& empresas();
    QLineEdit* campo(const QString& coluna, const QString& rotulo, int tamanho);
    void fechaSeCodigoPassado(int tag);

    std::optional<QByteArray> logo_;
    bool iniciado_ = false;
};

// Shows the register modally on `codEmpresa`; true when it was saved.
bool AbreEmpresa(const QString& codEmpresa, QWidget* parent = nullptr);

void RegistraTelaEmpresa();
