#pragma once
// TFContaOuro ("Conta Ouro"): the gold accounts, kinds "O" (supplier), "G" (client) and "H"
// (stock) listed together with each kind's word; a new one is a supplier account until the radio
// group "Tipo conta" says otherwise. Action actC009.

#include "shell/ucadastroconta.h"

class GrupoOpcoes;

// The word of a gold account's kind: "Fornecedor", "Estoque", "Cliente", else "Outros".
QString TipoContaOuro(const QString& tipo);

class TFContaOuro : public TFCadastroConta {
    Q_OBJECT
public:
    explicit TFContaOuro(QWidget* parent = nullptr);
    GrupoOpcoes* RadioGroup1; // "Tipo conta"
};
