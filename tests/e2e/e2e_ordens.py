#!/usr/bin/env python3
"""Payment orders entered by keyboard, the list brought forward again by Ctrl+Tab: one with a debit
and a credit account, one with a credit account only; both closed, then the credit-only one
cancelled. The postings left are those the closing writes, and a cancelled order without a debit
account keeps its credit row."""

from decimal import Decimal

from e2elib import (Falha, cenario, confirma, dec, entra, isql, log, menu, nova_instalacao,
                    prepara_programa, sai_pelo_menu)
from e2e_lancamentos import novos_clientes

FICHA = "^Inclusão de Ordem de Pagamento$"


def nova_ordem(p, favorecido, remetente, conta, valor, debito, credito, mil=None):
    """Insert on the list, then the entry form walked with Enter as its fields come."""
    p.tecla("Insert")
    p.espera_janela(FICHA)
    p.tecla("Return")                  # Tipo Pagamento "Deposito"
    p.campo(favorecido, "Tab")
    p.tab_ate_campo()                  # past the payee search button, when it takes the focus
    p.tecla("Return")                  # CPF / CNPJ
    p.campo(remetente, "Return")
    p.campo(conta, "Return")           # Conta Corrente: no earlier order has it
    p.tecla("Return", "Return")        # Agencia, Banco
    p.campo(valor, "Return")
    p.tecla("Return", "Return")        # Taxa, Fino
    p.campo(mil or "", "Return")       # Preço Mil: the fine gold follows
    p.campo(debito, "Tab")             # Conta Débito (Enter on a blank one opens the picker)
    p.campo(credito, "Return")         # Conta Crédito
    p.tecla("Return", vezes=6)         # Cidade ... Observação, to "Gravar"
    p.tecla("Return")
    p.espera_janela(r"^Tarvo PDV")


def corpo(tela, pasta, bin_dir):
    p = prepara_programa(tela, pasta / "prog", bin_dir)
    p.inicia()
    nova_instalacao(p)
    novos_clientes(p, "CLIENTE DEBITO", "CLIENTE CREDITO")
    sai_pelo_menu(p)
    # The company uses the accounts of the orders; "OP Usa conta débito?" was never answered, so
    # an order may carry a credit account alone.
    isql(p.banco, "update parametros set ops_usacontafechamento = 'S', ops_usacontadebito = null "
                  "where codempresa = '1'; commit")

    p.inicia()
    entra(p)
    menu(p, "Lancamentos", "Ordem de Pagamento")
    # A second page, then back to the orders by Ctrl+Tab, round through "Inicio": the page brought
    # forward has the keyboard, so Insert enters a new order at once.
    menu(p, "Pesquisas", "Caixa Dinheiro")
    p.tecla("ctrl+Tab", "ctrl+Tab")
    nova_ordem(p, "FAVORECIDO A", "REMETENTE A", "111-A", "1000", "1", "2", mil="250")
    nova_ordem(p, "FAVORECIDO B", "REMETENTE B", "222-B", "250", "", "2")

    # To the grid: through the two date boxes (three parts each), the filters and "Localizar",
    # then Down, which lands on the order last saved. Both orders are marked with Space and closed.
    p.tecla("Tab", vezes=9)
    p.tecla("Down")
    p.tecla("space", "Up", "space")
    # Shift+Tab leaves the grid for the button beside it.
    p.tecla("shift+Tab")               # "Fechar"
    p.tecla("Return")
    confirma(p)                        # "Confirma Fechar 2 OPS Marcadas?"
    confirma(p)                        # "2 OPS Fechada(s)"
    # Cancel the credit-only order. The grid has the focus again after the batch, back on the
    # first order: unmark it, and "Cancelar", two buttons up.
    p.tecla("space")
    p.tecla("shift+Tab", vezes=2)      # "Cancelar"
    p.tecla("Return")
    confirma(p)                        # "Confirmar Cancelamento de 1 OP(S) Marcada(s)?"
    confirma(p)                        # "1 OPS Cancelada(s)"
    sai_pelo_menu(p)

    banco = p.banco
    ops = {o["CODOPS"]: o for o in isql(banco, "select codops, situacao, valor, fino, mil, "
                                               "debito_codigo, credito_codigo from ops")}
    log("ordens:", ops)
    if set(ops) != {"1", "2"}:
        raise Falha(f"esperava as ordens 1 e 2: {ops}")
    a, b = ops["1"], ops["2"]
    if (a["DEBITO_CODIGO"], a["CREDITO_CODIGO"], dec(a["VALOR"]), dec(a["FINO"]), dec(a["MIL"])) != \
            ("1", "2", Decimal(1000), Decimal(4), Decimal(250)):
        raise Falha(f"ordem 1 gravada diferente do digitado: {a}")
    if (b["DEBITO_CODIGO"], b["CREDITO_CODIGO"], dec(b["VALOR"])) != (None, "2", Decimal(250)):
        raise Falha(f"ordem 2 gravada diferente do digitado: {b}")
    if (a["SITUACAO"], b["SITUACAO"]) != ("2", "3"):
        raise Falha(f"situações: ordem 1 {a['SITUACAO']} (esperada 2), ordem 2 {b['SITUACAO']} (esperada 3)")

    lanc = isql(banco, "select codops, tipo1, codigo, valor, fino, mil, operacao from conta "
                       "order by codops, tipo1 desc")
    log("lançamentos:", lanc)
    obtido = [(l["CODOPS"], l["TIPO1"], l["CODIGO"], dec(l["VALOR"]), dec(l["FINO"]), l["OPERACAO"])
              for l in lanc]
    esperado = [
        ("1", "D", "1", Decimal(1000), Decimal(4), "O"),
        ("1", "C", "2", Decimal(1000), Decimal(4), "O"),
        # cancelled, but without a debit account: its credit row stays
        ("2", "C", "2", Decimal(250), Decimal(0), "O"),
    ]
    if obtido != esperado:
        raise Falha(f"lançamentos das ordens\n obtidos  {obtido}\n esperados {esperado}")
    saldo = {s["CODPESSOA"]: dec(s["SALDOREAL"]) for s in
             isql(banco, "select codpessoa, saldoreal from conta_saldo where codempresa = '1'")}
    if saldo.get("1") != Decimal(-1000) or saldo.get("2") != Decimal(1250):
        raise Falha(f"saldos das contas 1 e 2 deveriam ser -1.000,00 e 1.250,00: {saldo}")


if __name__ == "__main__":
    cenario("ordens", corpo)
