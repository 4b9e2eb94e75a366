#pragma once
// TFDespesa ("Despesas"): the expense accounts (kind "D") that the expense postings are made
// against; the pattern of the small account registers. Action actC007.

#include "shell/ucadastroconta.h"

class TFDespesa : public TFCadastroConta {
    Q_OBJECT
public:
    explicit TFDespesa(QWidget* parent = nullptr);
};

// Plugs the register into its action of the main window.
void RegistraTelaDespesa();
