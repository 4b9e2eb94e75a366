#pragma once
// "Manutenção tipo conta" (actK017): the kind letter of one account changed in PESSOAS and in all
// its postings, in every company (ManutencaoContas::MudaTipoConta).

#include <QDialog>
#include <QList>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFManutencaoTipoConta : public QDialog {
    Q_OBJECT
public:
    explicit TFManutencaoTipoConta(QWidget* parent = nullptr);

    void bExecutarClick();
    void btnLocContraPartidaClick();
    void ecodExit();
    // The letter of the option chosen.
    QString LetraEscolhida() const;

    QLineEdit* ecod;
    QLineEdit* edNome;
    QPushButton* btnLocContraPartida;
    QGroupBox* rdTipo;
    QList<QRadioButton*> opcoes;
    QPushButton* bExecutar;
    QPushButton* BSAIR;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LocalizaConta();
    bool localizando_ = false;
};
