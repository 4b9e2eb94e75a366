#pragma once
// TFContaBanco ("Conta Banco"): the bank and cash accounts (kind "B"), action actC008.

#include "shell/ucadastroconta.h"

class TFContaBanco : public TFCadastroConta {
    Q_OBJECT
public:
    explicit TFContaBanco(QWidget* parent = nullptr);
};
