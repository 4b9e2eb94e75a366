#pragma once
// TFrmPesqOPFavorecidos ("Pesquisa Favorecidos"): picks a payee of earlier orders with its payment
// means. The query is PesquisaFavorecidosOP's (favorecidosop.h).
#include "core/memdataset.h"
#include <QDialog>

class QLineEdit;
class QLabel;
class TGradeDados;

class TFrmPesqOPFavorecidos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesqOPFavorecidos(QWidget* parent = nullptr);
    ~TFrmPesqOPFavorecidos() override;

    int Tag = 0; // 1 when a row was chosen
    QLineEdit* editLoc = nullptr;
    TGradeDados* DBGrid1 = nullptr;
    MemDataSet qrPesquisa;
    QLineEdit* edEndereco = nullptr;
    QLineEdit* edBairro = nullptr;
    QLineEdit* edCidade = nullptr;

    // The chosen row's column as text.
    QString valorAtual(const QString& campo) const;
    void AbrePesquisaFavorecidos(const QString& texto);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    void mostraEndereco();
    bool mostrado_ = false;
    bool gravado_ = false;
};
