#!/usr/bin/env python3
"""The day's buying quotation, then an assay typed field by field and saved; its ticket, captured
from an ESC/POS printer on TCP, shows every figure of the stored row, an amount over one million
included."""

import re
from decimal import Decimal

from e2elib import (Falha, ImpressoraTcp, br, cenario, dec, log, menu, nova_instalacao,
                    prepara_programa, sai_pelo_menu, texto_escpos, um)

# Weighed in air and in water: T = 3780 / 4000 x 2307,454 - 2088,143 = 92,40103 %;
# at 310,00 the gram of fine gold the parcel's gram is 286,44 and 4 kg of it pay 1.145.772,77.
OURO_MIL, SOLIDO, LIQUIDO = "310", "4000", "3780"

# Ticket label -> column of ANALIZEOURO it prints.
LINHAS = {
    "Peso real": "PESOREAL", "Peso seco": "PESOSECO", "Peso molhado": "PESOMOLHADO",
    "Teor": "TEOR", "Peso fino": "PESOFINO", "Preço do grama": "PRECOGRAMA",
    "Preço do fino": "PRECOFINO", "Preço do mil": "PRECOMIL", "TOTAL PAGO": "TOTALPAGO",
}


def corpo(tela, pasta, bin_dir):
    impressora = ImpressoraTcp()
    try:
        # The ticket goes to the text printer without a preview; the question before printing
        # offers "Imprimir" first.
        p = prepara_programa(tela, pasta / "prog", bin_dir, impressora=impressora,
                             chaves="IMPRIMIRANALIZEVISUALIZA=N\nIMPPADRAONAO=N\n")
        p.inicia()
        nova_instalacao(p)

        menu(p, "Rendimento", "Cotação")
        p.espera_janela("^Cotação de compra$")
        p.tecla("Return")              # Data -> Fino
        p.digita(OURO_MIL)
        p.tecla("Return")              # saves and closes
        p.espera_janela(r"^Tarvo PDV")

        menu(p, "Rendimento", "Analise")
        p.espera_janela("^Analise de Ouro$")
        p.digita("RIO TAPAJOS")
        p.tecla("Return")              # Garimpo -> Nome
        p.digita("MARIA GARIMPEIRA")
        p.tecla("Return")              # -> Ouro Mil
        p.digita(OURO_MIL)
        p.tecla("Return")              # -> P. Solido
        p.digita(SOLIDO)
        p.tecla("Return")              # -> P. Liquido
        p.digita(LIQUIDO)
        p.tecla("Return")              # -> P. Real, which took P. Solido
        p.tecla("Return")              # saves, and asks before printing
        p.espera_janela("^Impressão de Tickets$")
        p.tecla("Return")              # "Imprimir": prints and leaves the question open
        bruto = impressora.espera_ticket(1, 20)
        p.tecla("Escape")              # closes it
        p.espera_janela("^Analise de Ouro$")
        p.tecla("F4")
        p.espera_janela(r"^Tarvo PDV")
        sai_pelo_menu(p)
    finally:
        impressora.fecha()

    (pasta / "ticket.bin").write_bytes(bruto)
    ticket = texto_escpos(bruto)
    (pasta / "ticket.txt").write_text(ticket)
    log("ticket:\n" + ticket)

    banco = p.banco
    cot = um(banco, "select precomilpadrao from parametros where codempresa = '1'")
    if dec(cot["PRECOMILPADRAO"]) != Decimal(OURO_MIL):
        raise Falha(f"cotação de compra gravada {cot['PRECOMILPADRAO']}, digitada {OURO_MIL}")
    a = um(banco, "select idanalize, pesoreal, pesoseco, pesomolhado, teor, pesofino, precograma, "
                  "precofino, precomil, totalpago, cliente, garimpo from analizeouro where codempresa = '1'")
    log("análise gravada:", a)
    if (dec(a["PESOSECO"]), dec(a["PESOMOLHADO"]), dec(a["PRECOMIL"])) != \
            (Decimal(SOLIDO), Decimal(LIQUIDO), Decimal(OURO_MIL)):
        raise Falha(f"análise gravada diferente do digitado: {a}")
    if dec(a["TOTALPAGO"]) <= Decimal(1000000):
        raise Falha(f"o total pago deveria passar de um milhão: {a['TOTALPAGO']}")

    for rotulo, coluna in LINHAS.items():
        m = re.search(rf"^{re.escape(rotulo)} \.+ *(\S+)\s*$", ticket, re.M)
        if not m:
            raise Falha(f"o ticket não tem a linha '{rotulo}'")
        esperado = br(dec(a[coluna]))
        if m.group(1) != esperado:
            raise Falha(f"ticket: '{rotulo}' impresso {m.group(1)}, gravado {esperado}")
    if not re.search(rf"AN[AÁ]LISE N[º°] *{a['IDANALIZE']}\b", ticket):
        raise Falha(f"o ticket não traz o número da análise {a['IDANALIZE']}")
    for texto in (a["CLIENTE"], a["GARIMPO"]):
        if texto not in ticket:
            raise Falha(f"o ticket não traz '{texto}'")


if __name__ == "__main__":
    cenario("analise", corpo)
