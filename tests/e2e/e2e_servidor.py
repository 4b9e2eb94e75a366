#!/usr/bin/env python3
"""Two workstations on one Firebird server post to the same account at the same moment: both
saves are stored, and the account's balance row equals a recomputation over its postings. Then both
open "Editar" on one posting from the money cash book and save different values: the first save is
stored, the second is refused with a message and stores nothing. The same for the company register."""

import re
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


EDICAO = "^Lancamento Clientes$"


def abre_edicao(p):
    """The money cash book, its first posting (the row after the opening balance), "Editar"."""
    menu(p, "Pesquisas", "Caixa Dinheiro")
    p.tecla("Tab", vezes=7)            # from the start date to the grid
    p.tecla("ctrl+Home", "Down")       # the first posting
    p.tecla("Menu")
    p.tecla("Down", vezes=3)           # opened on the first receipt item: past the three to "Editar"
    p.tecla("Return")
    p.espera_janela(EDICAO)


def altera_valor(p, valor):
    """In the edit dialog (it opens on its first field open to typing, the date for ADMIN): Enter
    to the value, which takes the new figure over the old one, then Enter to the history and the
    save question."""
    p.tecla("Return")                  # Data -> Valor
    p.digita(valor)
    p.tecla("Return", vezes=3)         # -> Ouro Mil -> Fino -> Histórico
    p.tecla("Return")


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

        remoto = servidor.caminho(banco)
        linhas = isql(remoto, "select valor, historico from conta where codempresa = '1' and codigo = '1' "
                              "order by historico", senha=servidor.senha)
        log("lançamentos:", linhas)
        if [(dec(l["VALOR"]), l["HISTORICO"]) for l in linhas] != \
                [(Decimal(100), "CAIXA 1"), (Decimal(250), "CAIXA 2")]:
            raise Falha(f"esperava os dois lançamentos das duas estações: {linhas}")
        confere_saldo(servidor, remoto, Decimal(-350))

        # The edit race: both open the same posting (the cash book's first) for an edit.
        for p in (a, b):
            abre_edicao(p)
        altera_valor(a, "110")
        confirma(a)                        # "Deseja salvar o registro ?" - Sim
        a.espera_janela(r"^Tarvo PDV")     # an edit closes its dialog after the save
        altera_valor(b, "120")
        confirma(b)                        # "Deseja salvar o registro ?" - Sim
        # Refused: the posting changed at the other workstation after this dialog read it.
        b.espera_janela("^Atenção$")
        b.tecla("Return")
        b.espera_janela(EDICAO)            # still open, now showing the stored value
        for _ in range(8):                 # Esc goes back field by field and closes on the first
            if re.search(r"^Tarvo PDV", b.titulo_ativo()):
                break
            b.tecla("Escape")
        b.espera_janela(r"^Tarvo PDV")

        # The company register: both open the company for an edit, the first save stands, the
        # second is refused and the row is shown as stored.
        for p in (a, b):
            menu(p, "Cadastro", "Empresas")
            p.tecla("F4")                  # "Alterar": the focus on "Fantasia"
        a.tecla("End")
        a.digita(" A")
        a.tecla("F4")                      # Gravar
        b.tecla("Tab", "End")              # "Razão Social"
        b.digita(" B")
        b.tecla("F4")
        b.espera_janela("^Atenção$")
        b.tecla("Return")
        b.espera_janela(r"^Tarvo PDV")
        for p in (a, b):
            sai_pelo_menu(p)
        empresa = um(remoto, "select fantasia, razao from empresa where codempresa = '1'", senha=servidor.senha)
        if (empresa["FANTASIA"], empresa["RAZAO"]) != ("Ouro Teste A", "Ouro Teste Comercio Ltda"):
            raise Falha(f"esperava só a alteração da primeira estação na empresa: {empresa}")

        linhas = isql(remoto, "select valor, historico from conta where codempresa = '1' and codigo = '1' "
                              "order by historico", senha=servidor.senha)
        log("lançamentos depois das edições:", linhas)
        valores = sorted(dec(l["VALOR"]) for l in linhas)
        if valores not in ([Decimal(110), Decimal(250)], [Decimal(100), Decimal(110)]):
            raise Falha(f"esperava um lançamento editado para 110,00 e o outro intacto: {linhas}")
        alteracoes = isql(remoto, "select conteudo from auditoria where operacao = 'ALTERACAO' and tabela = 'CONTA'",
                          senha=servidor.senha)
        if len(alteracoes) != 1:
            raise Falha(f"esperava uma alteração auditada: {alteracoes}")
        confere_saldo(servidor, remoto, -(valores[0] + valores[1]))


def confere_saldo(servidor, remoto, esperado):
    """The account's balance row equals a recount of its postings, and the expected sum."""
    saldo = um(remoto, "select saldoreal, debitoreal from conta_saldo where codempresa = '1' "
                       "and codpessoa = '1'", senha=servidor.senha)
    soma = um(remoto, "select coalesce(sum(case tipo1 when 'C' then valor else -valor end), 0) as r "
                      "from conta where codempresa = '1' and codigo = '1'", senha=servidor.senha)
    if dec(saldo["SALDOREAL"]) != dec(soma["R"]) or dec(soma["R"]) != esperado:
        raise Falha(f"saldo {saldo} difere da soma dos lançamentos {soma} (esperado {esperado})")


if __name__ == "__main__":
    cenario("servidor", corpo)
