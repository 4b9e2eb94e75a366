#!/usr/bin/env python3
"""A client, a money posting and a gold posting typed in the posting dialog (each value typed after
Enter walked to its field); the stored rows, the account's balance row and the figures typed agree."""

from decimal import Decimal

from e2elib import (Falha, cabe_na_tela, cenario, confirma, dec, isql, log, menu, nova_instalacao,
                    prepara_programa, sai_pelo_menu, um)

DIALOGO = "^Lancamento de Clientes$"


def novos_clientes(p, *nomes):
    """The client register's page, one client after the other (codes 1, 2...)."""
    menu(p, "Cadastro", "Clientes")
    for nome in nomes:
        p.tecla("F3")      # Incluir: the focus is on "Código"
        p.campo("")        # a blank code takes the next one
        p.campo(nome)      # Fantasia
        p.tecla("F4")      # Gravar
        p.espera_janela(r"^Tarvo PDV")


def grava_historico(p, historico):
    p.digita(historico)
    p.tecla("Return")
    confirma(p)            # "Deseja salvar o registro ?" - Sim
    p.espera_janela(DIALOGO, 10)


def corpo(tela, pasta, bin_dir):
    p = prepara_programa(tela, pasta / "prog", bin_dir)
    p.inicia()
    nova_instalacao(p)
    novos_clientes(p, "JOAO DA SILVA")

    menu(p, "Lancamentos", "Conta Corrente")
    p.espera_janela(DIALOGO)
    # Money: Debito, account 1, Dinheiro; value 1.500,00 at 300,00 a gram gives fine 5,00.
    p.tecla("Return")                  # Tipo "Debito" -> Destino
    p.digita("1")
    p.tecla("Return")                  # -> Lancamento "Dinheiro"
    p.tecla("Return")                  # -> Data
    p.tecla("Return")                  # -> Valor
    p.digita("1500")
    p.tecla("Return")                  # -> Ouro Mil (gross weight is off for money)
    p.digita("300")
    p.tecla("Return")                  # -> Fino
    p.tecla("Return")                  # -> Histórico
    grava_historico(p, "DEPOSITO E2E")

    # Gold: Credito, account 1, Ouro; gross 10,00 at purity 75,5 and 250,00 a gram.
    p.tecla("Escape")                  # back to Tipo
    p.digita("C")                      # "Credito"
    p.tecla("Return")                  # -> Destino
    p.tecla("ctrl+a")
    p.digita("1")
    p.tecla("Return")                  # -> Lancamento
    p.digita("O")                      # "Ouro"
    p.tecla("Return")                  # -> Data
    p.tecla("Return")                  # -> Valor
    p.tecla("Return")                  # value 0 -> Bruto
    p.digita("10")
    p.tecla("Return")                  # -> Ouro Mil
    p.digita("250")
    p.tecla("Return")                  # -> Teor
    p.digita("75,5")
    p.tecla("Return")                  # -> Fino
    p.tecla("Return")                  # -> Histórico
    grava_historico(p, "OURO E2E")
    p.tecla("Escape", "Escape")        # to Tipo, and Esc there closes the dialog
    p.espera_janela(r"^Tarvo PDV")

    # The pages open inside the main window, which keeps to the screen.
    cabe_na_tela(p, "com o cadastro de clientes aberto")
    menu(p, "Pesquisas", "Caixa Dinheiro")
    cabe_na_tela(p, "com o caixa dinheiro aberto")
    menu(p, "Pesquisas", "Conta corrente")
    cabe_na_tela(p, "com a conta corrente aberta")
    sai_pelo_menu(p)

    banco = p.banco
    linhas = isql(banco, "select tipo1, tipo2, valor, mil, bruto, teor, fino, historico from conta "
                         "where codempresa = '1' and codigo = '1' order by cast(idconta as integer)")
    log("lançamentos:", linhas)
    esperado = [
        {"TIPO1": "D", "TIPO2": "R", "VALOR": "1500.00", "MIL": "300.00", "FINO": "5.00"},
        {"TIPO1": "C", "TIPO2": "O", "VALOR": "1887.50", "MIL": "250.00", "BRUTO": "10.00",
         "TEOR": "75.5000", "FINO": "7.55"},
    ]
    if len(linhas) != len(esperado):
        raise Falha(f"esperava {len(esperado)} lançamentos na conta 1, há {len(linhas)}: {linhas}")
    for n, (l, e) in enumerate(zip(linhas, esperado), 1):
        errado = {k: (l.get(k), v) for k, v in e.items() if k in ("TIPO1", "TIPO2") and l.get(k) != v
                  or k not in ("TIPO1", "TIPO2") and dec(l.get(k)) != Decimal(v)}
        if errado:
            raise Falha(f"lançamento {n} gravado diferente do digitado (gravado, esperado): {errado}")

    # The balance row kept by every posting write equals a recomputation over the postings.
    saldo = um(banco, "select saldoreal, saldofino, debitoreal, creditoreal from conta_saldo "
                      "where codempresa = '1' and codpessoa = '1'")
    soma = um(banco, "select coalesce(sum(case tipo1 when 'C' then valor else -valor end), 0) as r, "
                     "coalesce(sum(case tipo1 when 'C' then fino else -fino end), 0) as f "
                     "from conta where codempresa = '1' and codigo = '1'")
    if dec(saldo["SALDOREAL"]) != dec(soma["R"]) or dec(saldo["SALDOFINO"]) != dec(soma["F"]):
        raise Falha(f"saldo da conta {saldo} difere da soma dos lançamentos {soma}")
    if dec(soma["R"]) != Decimal("387.50") or dec(soma["F"]) != Decimal("2.55"):
        raise Falha(f"saldo da conta 1 deveria ser 387,50 e fino 2,55: {soma}")


if __name__ == "__main__":
    cenario("lancamentos", corpo)
