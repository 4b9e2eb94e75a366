#!/usr/bin/env python3
"""A new installation, by keyboard, to the main window; then three wrong passwords end the program."""

import datetime

from e2elib import (ADMIN, SENHA_ADMIN, Falha, cenario, log, nova_instalacao, prepara_programa,
                    sai_pelo_menu, um)


def corpo(tela, pasta, bin_dir):
    p = prepara_programa(tela, pasta / "prog", bin_dir)
    banco = p.banco
    ontem = datetime.date.today() - datetime.timedelta(days=1)

    # First start: the database is created, ADMIN sets a password, the company register asks for the
    # CNPJ, and the posting date typed over the proposed one is taken.
    p.inicia()
    nova_instalacao(p, data=ontem)
    sai_pelo_menu(p)

    emp = um(banco, "select fantasia, razao, cnpj from empresa where codempresa = 1")
    if emp["CNPJ"] != "12.345.678/0001-95" or emp["FANTASIA"] != "Ouro Teste":
        raise Falha(f"empresa gravada errada: {emp}")
    adm = um(banco, f"select senha from usuario where usuario = '{ADMIN}'")
    if not adm["SENHA"] or SENHA_ADMIN in adm["SENHA"]:
        raise Falha(f"senha do ADMIN não gravada como hash: {adm}")
    data = um(banco, "select count(*) as n from auditoria where operacao = 'DATA_LANCAMENTO' "
                     f"and conteudo containing '{ontem:%d/%m/%Y}'")
    if data["N"] != "1":
        raise Falha("a data de lançamento digitada não foi tomada (sem auditoria DATA_LANCAMENTO "
                    f"com {ontem:%d/%m/%Y})")

    # Second start: the right password is not typed three times; the third refusal ends the program.
    p.inicia()
    p.espera_janela("^Acesso ao sistema$")
    p.digita(ADMIN)
    p.tecla("Return")
    for i in range(1, 4):
        p.digita(f"errada{i}")
        p.tecla("Return", "Return")  # to "Acessar", then press it
        if i < 3:
            p.espera_janela("^Atenção$", 10)  # "Senha Inválida"
            p.tecla("Return")
            p.espera_janela("^Acesso ao sistema$", 10)
            # The focus is back on the password, its text still there: select it to type anew.
            p.tecla("ctrl+a")
    p.espera_janela("^Senha inválida$", 10)  # "Acesso negado ao Sistema"
    p.tecla("Return")
    codigo = p.fim(15)
    log("programa terminou com código", codigo)
    negados = um(banco, "select count(*) as n from auditoria where operacao = 'ACESSO_NEGADO'")
    if negados["N"] != "3":
        raise Falha(f"esperava 3 auditorias ACESSO_NEGADO, há {negados['N']}")


if __name__ == "__main__":
    cenario("instalacao", corpo)
