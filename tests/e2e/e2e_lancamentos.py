#!/usr/bin/env python3
"""A client, a money posting and a gold posting typed in the posting dialog (each value typed after
Enter walked to its field, the money value with the main keyboard's thousands point, its history
with a stray Alt+letter); the stored rows, the account's balance row and the figures typed agree.
Then the money cash book's statement of the day and the client's statement, both written to PDF by
keyboard: their balances, totals and rows equal sums over the stored postings."""

import datetime
import re
import subprocess
from decimal import Decimal
from pathlib import Path

from e2elib import (Falha, cabe_na_tela, cenario, confirma, dec, espera, isql, log, menu,
                    nova_instalacao, prepara_programa, sai_pelo_menu, um)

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


NUMERO = r"-?(?:R\$ ?)?-?[\d.]+,\d\d"


def numero(texto):
    """A pt-BR figure of a report ("-R$ 1.234,56", "1.234,56") as a Decimal."""
    negativo = texto.strip().startswith("-") or "R$ -" in texto or "R$-" in texto
    valor = Decimal(re.sub(r"[^\d,]", "", texto).replace(",", "."))
    return -valor if negativo else valor


def pdf_do_dia(p, prefixo, segundos=30):
    """Waits for the day's first PDF of `prefixo` in the program's PDF folder (the name the program
    gives its PDFs: prefix, the day as ddmmyyyy, the first free number), then its text."""
    hoje = datetime.date.today().strftime("%d%m%Y")
    arquivo = Path(p.pasta) / "PDF" / f"{prefixo}_{hoje}_1.pdf"
    espera(lambda: arquivo.exists() and arquivo.stat().st_size > 0, segundos, f"o PDF {arquivo}")
    def completo():
        r = subprocess.run(["pdftotext", "-layout", str(arquivo), "-"], capture_output=True, text=True)
        return r.stdout if r.returncode == 0 and r.stdout.strip() else None
    texto = espera(completo, segundos, f"o texto do PDF {arquivo}")
    log(f"{arquivo.name}:\n{texto}")
    return texto


def rotulado(texto, rotulo):
    m = re.search(re.escape(rotulo) + r":?\s*(" + NUMERO + ")", texto)
    if not m:
        raise Falha(f"'{rotulo}' sem valor no PDF:\n{texto}")
    return numero(m.group(1))


def periodo(texto):
    m = re.search(r"Período:\s*(\d\d)/(\d\d)/(\d{4}) a (\d\d)/(\d\d)/(\d{4})", texto)
    if not m:
        raise Falha(f"PDF sem o período:\n{texto}")
    d = [int(x) for x in m.groups()]
    return datetime.date(d[2], d[1], d[0]), datetime.date(d[5], d[4], d[3])


def saldos(banco, filtro, inicio, fim, coluna="valor"):
    """Opening balance before `inicio` and credits and debits of the period, summed by SQL over the
    postings of `filtro` (credits add, any other row subtracts)."""
    return um(banco, f"""select
        coalesce(sum(case when data < '{inicio}' then case tipo1 when 'C' then {coluna} else -{coluna} end
                 end), 0) as anterior,
        coalesce(sum(case when data >= '{inicio}' and data <= '{fim}' and tipo1 = 'C' then {coluna} end), 0)
            as creditos,
        coalesce(sum(case when data >= '{inicio}' and data <= '{fim}' and tipo1 <> 'C' then {coluna} end), 0)
            as debitos
        from conta where codempresa = '1' and {filtro}""")


def confere_totais(oque, lido, s):
    """`lido`: the four figures as printed (opening, credits, debits, current balance)."""
    esperado = [dec(s["ANTERIOR"]), dec(s["CREDITOS"]), dec(s["DEBITOS"]),
                dec(s["ANTERIOR"]) + dec(s["CREDITOS"]) - dec(s["DEBITOS"])]
    if lido != esperado:
        raise Falha(f"{oque}: impresso (anterior, créditos, débitos, saldo) {lido}, somas do banco {esperado}")


def confere_caixa(banco, texto):
    """The cash statement's day: its totals and rows equal sums over the stored cash postings."""
    inicio, fim = periodo(texto)
    par = um(banco, "select mostraouro_caixa_dh as ouro, conta_remesssa_ouro as remessa "
                    "from parametros where codempresa = '1'")
    filtro = "tipo4 = 'C' and tipo3 in ('A', 'B', 'C', 'D', 'F')"
    if (par["OURO"] or "").strip() == "N":
        filtro += " and tipo2 = 'R'"
    if (par["REMESSA"] or "").strip():
        filtro += f" and codigo not in ({par['REMESSA'].strip()})"
    s = saldos(banco, filtro, inicio, fim)
    lido = [rotulado(texto, r) for r in ("Saldo Anterior", "Créditos", "Débitos", "Saldo Atual")]
    confere_totais("caixa dinheiro", lido, s)
    linhas = isql(banco, f"select historico, valor, tipo1 from conta where codempresa = '1' and {filtro} "
                         f"and data >= '{inicio}' and data <= '{fim}' order by cast(idconta as integer)")
    impressas = [l for l in texto.splitlines() if re.match(r"\d\d/\d\d/\d{4}\s", l)]
    if len(impressas) != len(linhas) or not linhas:
        raise Falha(f"caixa dinheiro: {len(impressas)} linhas impressas, {len(linhas)} lançamentos no banco")
    subtotal = dec(s["ANTERIOR"])
    for l, impressa in zip(linhas, impressas):
        valor = dec(l["VALOR"])
        subtotal += valor if l["TIPO1"] == "C" else -valor
        credito, debito = (valor, 0) if l["TIPO1"] == "C" else (0, valor)
        lido = [numero(n) for n in re.findall(NUMERO, impressa)]
        if l["HISTORICO"] not in impressa or lido != [credito, debito, subtotal]:
            raise Falha(f"caixa dinheiro: linha '{impressa.strip()}' difere do lançamento {l} "
                        f"(crédito, débito, subtotal esperados {[credito, debito, subtotal]})")


def coluna_mais_proxima(cabecalho, fim, titulos):
    """The title of `cabecalho` whose right end is nearest to `fim` (figures are right-aligned)."""
    return min(titulos, key=lambda t: abs(cabecalho.index(t) + len(t) - fim))


def confere_extrato(banco, texto):
    """The client statement (model "Geral", sub-total in money, price per gram shown): the opening
    row, each posting's row with its running balance, and the money and fine totals equal sums
    over the client's stored postings."""
    inicio, fim = periodo(texto)
    filtro = "codigo = '1'"
    real = saldos(banco, filtro, inicio, fim)
    fino = saldos(banco, filtro, inicio, fim, "fino")
    totais = {}
    for moeda in ("Real", "Fino"):
        m = re.search(rf"{moeda}:\s*Saldo Anterior\s*({NUMERO})\s*Créditos\s*({NUMERO})\s*Débitos\s*"
                      rf"({NUMERO})\s*Saldo Atual\s*({NUMERO})", texto)
        if not m:
            raise Falha(f"extrato sem a linha de totais '{moeda}:'\n{texto}")
        totais[moeda] = [numero(x) for x in m.groups()]
    confere_totais("extrato, real", totais["Real"], real)
    confere_totais("extrato, fino", totais["Fino"], fino)
    anterior = re.search(r"S\s*A\s*L\s*D\s*O\s+A\s*N\s*T\s*E\s*R\s*I\s*O\s*R\s+(" + NUMERO + ")", texto)
    if not anterior or numero(anterior.group(1)) != dec(real["ANTERIOR"]):
        raise Falha(f"extrato: linha do saldo anterior difere de {real['ANTERIOR']}")
    cabecalho = next((l for l in texto.splitlines() if "Crédito R$" in l), None)
    if not cabecalho:
        raise Falha(f"extrato sem o cabeçalho das colunas:\n{texto}")
    linhas = isql(banco, f"select historico, tipo1, valor, fino, mil, sum(case tipo1 when 'C' then valor "
                         f"else -valor end) over (order by data, cast(idconta as integer)) as subtotal "
                         f"from conta where codempresa = '1' and {filtro} and data >= '{inicio}' "
                         f"and data <= '{fim}' order by data, cast(idconta as integer)")
    impressas = [l for l in texto.splitlines() if re.match(r"\d\d/\d\d/\d{4}\s", l)]
    if len(impressas) != len(linhas) or not linhas:
        raise Falha(f"extrato: {len(impressas)} linhas impressas, {len(linhas)} lançamentos no banco")
    for l, impressa in zip(linhas, impressas):
        numeros = list(re.finditer(NUMERO, impressa))
        lido = [numero(n.group()) for n in numeros]
        esperado = [dec(l["MIL"]), dec(l["VALOR"]), dec(l["FINO"]),
                    dec(real["ANTERIOR"]) + dec(l["SUBTOTAL"])]
        lado = "Crédito" if l["TIPO1"] == "C" else "Débito"
        colunas = [coluna_mais_proxima(cabecalho, n.end(), ["Crédito R$", "Débito R$", "Crédito Fino",
                                                            "Débito Fino"]) for n in numeros[1:3]]
        if l["HISTORICO"] not in impressa or lido != esperado or colunas != [f"{lado} R$", f"{lado} Fino"]:
            raise Falha(f"extrato: linha '{impressa.strip()}' difere do lançamento {l} "
                        f"(mil, valor, fino, subtotal esperados {esperado} em {lado}; colunas lidas {colunas})")
    media = um(banco, "select sum(case tipo1 when 'C' then fino else -fino end) as fino, "
                      "sum(case tipo1 when 'C' then bruto else -bruto end) as bruto "
                      "from conta where codempresa = '1' and codigo = '1' and tipo2 = 'O'")
    teor = (dec(media["FINO"]) / dec(media["BRUTO"]) * 100).quantize(Decimal("0.01"))
    if f"Teor médio: {str(teor).replace('.', ',')} %" not in texto:
        raise Falha(f"extrato: teor médio impresso difere de {teor} %")


def envia_pdf_whatsapp(p, dialogo):
    """In a statement dialog open on its first option: Tab to "Enviar WhatsApp?", tick it, Enter
    (the default "Imprimir"); the PDF is written before the contact list opens, which Esc leaves."""
    p.tecla("Tab", vezes=dialogo)
    p.tecla("space")
    p.tecla("Return")
    p.espera_janela("^Contatos WhatsApp$")
    p.tecla("Escape")


def corpo(tela, pasta, bin_dir):
    p = prepara_programa(tela, pasta / "prog", bin_dir)
    p.inicia()
    nova_instalacao(p, data=datetime.date.today())  # the cash book opens on the server's day
    novos_clientes(p, "JOAO DA SILVA")

    menu(p, "Lancamentos", "Conta Corrente")
    p.espera_janela(DIALOGO)
    # Money: Debito, account 1, Dinheiro; value 1.500,00 at 300,00 a gram gives fine 5,00.
    p.tecla("Return")                  # Tipo "Debito" -> Destino
    p.digita("1")
    p.tecla("Return")                  # -> Lancamento "Dinheiro"
    p.tecla("Return")                  # -> Data
    p.tecla("Return")                  # -> Valor
    p.digita("1.500,00")               # the point of the main keyboard: a thousands mark
    p.tecla("Return")                  # -> Ouro Mil (gross weight is off for money)
    p.digita("300")
    p.tecla("Return")                  # -> Fino
    p.tecla("Return")                  # -> Histórico
    p.digita("DEPOSITO")
    p.tecla("alt+x")                   # no shortcut of the dialog: types nothing
    grava_historico(p, " E2E")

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
    # The page searched the day as it opened; "Imprimir" is four Tabs from the start date.
    p.tecla("Tab", vezes=4)
    p.tecla("Return")
    p.espera_janela("^Extrato de Caixa$")
    envia_pdf_whatsapp(p, 2)
    p.espera_janela("^Extrato de Caixa$")
    p.tecla("Escape")
    p.espera_janela(r"^Tarvo PDV")
    caixa = pdf_do_dia(p, "REL_CAIXA")

    menu(p, "Pesquisas", "Conta corrente")
    cabe_na_tela(p, "com a conta corrente aberta")
    p.digita("1")
    p.tecla("Return")                  # the account -> Data inicial (empty: the whole history)
    p.tecla("Return")                  # -> Data final
    p.tecla("Return")                  # the search; the grid takes the focus
    # Back from the grid over "Sair", "Remessa", "Fechamento", "Lançamento" to "Extrato".
    p.tecla("shift+Tab", vezes=5)
    p.tecla("Return")
    p.espera_janela("^Extrado conta cliente$")
    antes = p.geometria(p.janela_ativa())
    envia_pdf_whatsapp(p, 3)           # Modelo "Geral", Sub-Total "Real", preço do mil "Sim"
    p.espera_janela("^Extrado conta cliente$")  # it comes back after each print
    depois = p.geometria(p.janela_ativa())
    if depois != antes:
        raise Falha(f"o diálogo do extrato volta em {depois}, abriu em {antes}")
    p.tecla("Escape")
    p.espera_janela(r"^Tarvo PDV")
    extrato = pdf_do_dia(p, "CONTA_CLIENTE_1")
    sai_pelo_menu(p)

    banco = p.banco
    linhas = isql(banco, "select tipo1, tipo2, valor, mil, bruto, teor, fino, historico from conta "
                         "where codempresa = '1' and codigo = '1' order by cast(idconta as integer)")
    log("lançamentos:", linhas)
    esperado = [
        {"TIPO1": "D", "TIPO2": "R", "VALOR": "1500.00", "MIL": "300.00", "FINO": "5.00",
         "HISTORICO": "DEPOSITO E2E"},
        {"TIPO1": "C", "TIPO2": "O", "VALOR": "1887.50", "MIL": "250.00", "BRUTO": "10.00",
         "TEOR": "75.5000", "FINO": "7.55"},
    ]
    if len(linhas) != len(esperado):
        raise Falha(f"esperava {len(esperado)} lançamentos na conta 1, há {len(linhas)}: {linhas}")
    for n, (l, e) in enumerate(zip(linhas, esperado), 1):
        texto = ("TIPO1", "TIPO2", "HISTORICO")
        errado = {k: (l.get(k), v) for k, v in e.items() if k in texto and (l.get(k) or "").strip() != v
                  or k not in texto and dec(l.get(k)) != Decimal(v)}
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

    confere_caixa(banco, caixa)
    confere_extrato(banco, extrato)


if __name__ == "__main__":
    cenario("lancamentos", corpo)
