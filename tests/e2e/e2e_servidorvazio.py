#!/usr/bin/env python3
"""A new house on a Firebird server: the administrator makes an empty database there with isql-fb in
the character set WIN1252 (the program creates no database on a server), and the program fills it
at its first start: the first login, the company register and the posting date work on it."""


from e2elib import Falha, ServidorFirebird, cenario, log, nova_instalacao, prepara_programa, sai_pelo_menu, um


def corpo(tela, pasta, bin_dir):
    with ServidorFirebird(pasta) as servidor:
        banco = servidor.banco_vazio(pasta)
        remoto = servidor.caminho(banco)
        tabelas = um(remoto, "select count(*) as n from rdb$relations where coalesce(rdb$system_flag, 0) = 0",
                     senha=servidor.senha)
        if tabelas["N"] != "0":
            raise Falha(f"o banco criado não está vazio: {tabelas}")

        p = prepara_programa(tela, pasta / "estacao", bin_dir, banco=banco, servidor=servidor)
        p.inicia()
        nova_instalacao(p)
        sai_pelo_menu(p)

        versao = um(remoto, "select versaodb from configuracoes where codigo = '000001'", senha=servidor.senha)
        empresa = um(remoto, "select fantasia from empresa where codempresa = '1'", senha=servidor.senha)
        conjunto = um(remoto, "select trim(rdb$character_set_name) as cs from rdb$database", senha=servidor.senha)
        log("versão", versao, "empresa", empresa, "conjunto", conjunto)
        if versao["VERSAODB"] != "59" or empresa["FANTASIA"] != "Ouro Teste" or conjunto["CS"] != "WIN1252":
            raise Falha(f"o banco do servidor não foi preenchido: {versao} {empresa} {conjunto}")


if __name__ == "__main__":
    cenario("servidorvazio", corpo)
