#!/usr/bin/env python3
"""Two workstations on one Firebird server post to the same account at the same moment: both
saves are stored, and the account's balance row equals a recomputation over its postings."""

import threading
from decimal import Decimal

from e2elib import (Falha, ServidorFirebird, Tela, cenario, confirma, dec, entra, isql, log, menu,
                    nova_instalacao, prepara_programa, sai_pelo_menu, um)
from e2e_lancamentos import DIALOGO, novos_clientes


def ate_a_pergunta(p, valor, historico):
    """A money debit on account 1, typed up to the question "Deseja salvar o registro ?"."""
    menu(p, "Lancamentos", "Conta Corrente")
    p.espera_janela(DIALOGO)
    p.tecla("Return")                  # Tipo "Debito" -> Destino
    p.digita("1")
    p.tecla("Return", "Return", "Return")  # Lancamento "Dinheiro", Data, -> Valor
    p.digita(valor)
    p.tecla("Return", "Return", "Return")  # Ouro Mil, Fino, -> Histórico
    p.digita(historico)
    p.tecla("Return")
    p.espera_janela("^Atenção$")


def corpo(tela, pasta, bin_dir):
    # The database is made by a first workstation on its own, as a new installation is.
    primeira = prepara_programa(tela, pasta / "instalacao", bin_dir)
    primeira.inicia()
    nova_instalacao(primeira)
    novos_clientes(primeira, "CLIENTE COMUM")
    sai_pelo_menu(primeira)
    banco = primeira.banco

    with ServidorFirebird(pasta) as servidor, Tela(tela.numero + 1, pasta) as tela2:
        a = prepara_programa(tela, pasta / "caixa1", bin_dir, banco=banco, servidor=servidor)
        b = prepara_programa(tela2, pasta / "caixa2", bin_dir, banco=banco, servidor=servidor)
        for p in (a, b):
            p.inicia()
        for p in (a, b):
            entra(p)
        ate_a_pergunta(a, "100", "CAIXA 1")
        ate_a_pergunta(b, "250", "CAIXA 2")
        # Both answer "Sim" at once: the two saves meet on the account's balance row.
        falhas = []

        def responde(p):
            try:
                confirma(p)
                p.espera_janela(DIALOGO, 20)
            except Falha as e:
                falhas.append(f"{p.pasta.name}: {e}")
        t = [threading.Thread(target=responde, args=(p,)) for p in (a, b)]
        for x in t:
            x.start()
        for x in t:
            x.join()
        if falhas:
            raise Falha("; ".join(falhas))
        for p in (a, b):
            p.tecla("Escape", "Escape")
            p.espera_janela(r"^Tarvo PDV")
            sai_pelo_menu(p)

        remoto = servidor.caminho(banco)
        linhas = isql(remoto, "select valor, historico from conta where codempresa = '1' and codigo = '1' "
                              "order by historico", senha=servidor.senha)
        log("lançamentos:", linhas)
        if [(dec(l["VALOR"]), l["HISTORICO"]) for l in linhas] != \
                [(Decimal(100), "CAIXA 1"), (Decimal(250), "CAIXA 2")]:
            raise Falha(f"esperava os dois lançamentos das duas estações: {linhas}")
        saldo = um(remoto, "select saldoreal, debitoreal from conta_saldo where codempresa = '1' "
                           "and codpessoa = '1'", senha=servidor.senha)
        soma = um(remoto, "select coalesce(sum(case tipo1 when 'C' then valor else -valor end), 0) as r "
                          "from conta where codempresa = '1' and codigo = '1'", senha=servidor.senha)
        if dec(saldo["SALDOREAL"]) != dec(soma["R"]) or dec(soma["R"]) != Decimal(-350):
            raise Falha(f"saldo {saldo} difere da soma dos lançamentos {soma} (esperado -350,00)")


if __name__ == "__main__":
    cenario("servidor", corpo)
