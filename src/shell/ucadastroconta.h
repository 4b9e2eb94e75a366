#pragma once
// The small account registers (bank, gold and expense accounts): code, name, active flag, creation
// date and user, and for gold accounts the kind. A typed code is checked for duplicates when the
// field is left but replaced by the next key on save; an account with postings is never deleted;
// the list is sorted in memory (the code as text); Enter in the search box re-queries; the audit
// table is "DESPESA" in all of them. A register of this kind only names its kinds, captions and
// columns.

#include "shell/ucadastro.h"

class CaixaCodigo;
class QLabel;

struct DefCadastroConta {
    QString titulo;       // window caption
    QStringList tipos;    // kinds listed
    QString tipoNovo;     // kind of a new row
    QString rotuloNome;   // caption of the name field
    QList<ColunaGrade> colunas;
    QList<QPair<QString, QString>> calculadas; // see DefCadastro
};

class TFCadastroConta : public TFCadastro {
    Q_OBJECT
public:
    TFCadastroConta(const DefCadastroConta& def, QWidget* parent = nullptr);

    QLineEdit* DBEdit2;     // the name
    CaixaCodigo* DBCheckBox1; // "Ativo"
    QLabel* lblDataCadastro;
    QLabel* lblUsuarioCadastro;

protected:
    void valoresNovos(Registro& r) override;

private:
    QString tipoNovo_;
};
