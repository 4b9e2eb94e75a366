#!/usr/bin/env python3
"""Two workstations started at the same moment on an empty WIN1252 database of a Firebird server:
one fills it, the other waits for it, and both reach the login with no error box; the database
ends at the current version with one version row."""

import subprocess
import time

from e2elib import Falha, ServidorFirebird, cenario, espera, log, prepara_programa, um


def janelas(p):
    """The visible windows of program `p`, as (title, width, height)."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.proc.pid), "--name", ""],
                       env=p.tela.env(), capture_output=True, text=True, timeout=30)
    achadas = []
    for janela in r.stdout.split():
        n = subprocess.run(["xdotool", "getwindowname", janela], env=p.tela.env(), capture_output=True,
                           text=True, timeout=30)
        g = subprocess.run(["xdotool", "getwindowgeometry", "--shell", janela], env=p.tela.env(),
                           capture_output=True, text=True, timeout=30)
        medidas = dict(linha.split("=", 1) for linha in g.stdout.split() if "=" in linha)
        achadas.append((n.stdout.strip(), int(medidas.get("WIDTH", 0)), int(medidas.get("HEIGHT", 0))))
    return achadas


def corpo(tela, pasta, bin_dir):
    with ServidorFirebird(pasta) as servidor:
        banco = servidor.banco_vazio(pasta)
        remoto = servidor.caminho(banco)

        estacoes = [prepara_programa(tela, pasta / f"estacao{i}", bin_dir, banco=banco, servidor=servidor)
                    for i in (1, 2)]
        for p in estacoes:
            p.inicia()

        vistos = [set(), set()]

        def no_login():
            prontas = 0
            for i, p in enumerate(estacoes):
                if not p.vivo():
                    raise Falha(f"a estação {i + 1} terminou (código {p.proc.returncode})")
                achadas = janelas(p)
                vistos[i].update(achadas)
                prontas += any(t == "Acesso ao sistema" for t, _, _ in achadas)
            return prontas == 2

        espera(no_login, 120, "as duas estações no login")
        time.sleep(1.0)
        for i, p in enumerate(estacoes):
            vistos[i].update(janelas(p))
        log("janelas vistas", vistos)
        for i, achadas in enumerate(vistos):
            # The login and, before it, the wait window; never a message box (a window of some
            # size with another title: a box shows the program's name).
            estranhas = {a for a in achadas
                         if a[0] not in ("Acesso ao sistema", "Aguarde", "") and a[1] > 20 and a[2] > 20}
            if estranhas:
                raise Falha(f"a estação {i + 1} mostrou {estranhas}")

        versao = um(remoto, "select count(*) as n, max(versaodb) as v from configuracoes where codigo = '000001'",
                    senha=servidor.senha)
        log("versão", versao)
        if versao["N"] != "1" or versao["V"] != "59":
            raise Falha(f"o banco não chegou à versão atual: {versao}")
        for p in estacoes:
            p.mata()


if __name__ == "__main__":
    cenario("servidorvazioduas", corpo)
