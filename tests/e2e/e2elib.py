"""Shared helpers of the end-to-end scenarios: a real X display (Xvfb + openbox), the built program
started from a fresh program folder, key presses sent with xdotool, waits on window titles, queries
with isql-fb, a TCP receipt printer on 127.0.0.1, and a Firebird server of
the test's own for the scenarios that need two workstations.

Everything waits on something it can see (a window title, a file, a port, a process end) with a
deadline; a fixed pause is only used between key presses so the program keeps up with the typing.
Any failure raises Falha, which the scenario's runner turns into a failed test with a screenshot.
Standard library only.
"""

import contextlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from decimal import Decimal
from pathlib import Path

TELA = "1366x768x24"
PASSO = 0.05  # between two key presses: a cashier's speed, not a wait for a result


class Falha(Exception):
    pass


def log(*a):
    print(time.strftime("%H:%M:%S"), *a, flush=True)


def espera(condicao, segundos, oque):
    """Polls `condicao` until it returns something true, or fails after `segundos`."""
    fim = time.monotonic() + segundos
    while True:
        r = condicao()
        if r:
            return r
        if time.monotonic() > fim:
            raise Falha(f"tempo esgotado ({segundos}s) esperando {oque}")
        time.sleep(0.1)


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# ---------------------------------------------------------------- display


class Tela:
    """Xvfb at 1366x768 with openbox on display :numero. Refuses to go on without a display."""

    def __init__(self, numero, pasta):
        self.numero = numero
        self.display = f":{numero}"
        self.pasta = Path(pasta)
        self.procs = []

    def __enter__(self):
        for exe in ("Xvfb", "openbox", "xdotool", "xwininfo"):
            if not shutil.which(exe):
                raise Falha(f"{exe} não instalado (scripts/setup.sh)")
        trava = Path(f"/tmp/.X{self.numero}-lock")
        if trava.exists():
            # A display left by a run that was killed: its server is gone when the pid is.
            try:
                pid = int(trava.read_text().strip())
                os.kill(pid, 0)
                raise Falha(f"display {self.display} já em uso pelo processo {pid}")
            except (ValueError, ProcessLookupError):
                trava.unlink(missing_ok=True)
                Path(f"/tmp/.X11-unix/X{self.numero}").unlink(missing_ok=True)
        xlog = open(self.pasta / "xvfb.log", "w")
        self.procs.append(subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", TELA, "-nolisten", "tcp", "-noreset"],
            stdout=xlog, stderr=subprocess.STDOUT, start_new_session=True))
        espera(lambda: self._xok(), 15, f"o servidor X {self.display}")
        olog = open(self.pasta / "openbox.log", "w")
        self.procs.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env(), stdout=olog, stderr=subprocess.STDOUT,
            start_new_session=True))
        espera(lambda: self._wm_ok(), 15, "o gerenciador de janelas openbox")
        return self

    def _xok(self):
        if self.procs[0].poll() is not None:
            raise Falha(f"Xvfb {self.display} terminou (veja xvfb.log)")
        return subprocess.run(["xwininfo", "-root"], env=self.env(), capture_output=True).returncode == 0

    def _wm_ok(self):
        if self.procs[1].poll() is not None:
            raise Falha("openbox terminou (veja openbox.log)")
        r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                           capture_output=True, text=True)
        return "window id" in r.stdout

    def env(self, **extra):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        e.pop("WAYLAND_DISPLAY", None)
        e.update(extra)
        return e

    def foto(self, nome):
        """A screenshot of the whole screen, kept with the scenario's files."""
        destino = self.pasta / f"{nome}.png"
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", str(destino)], env=self.env(),
                           capture_output=True, timeout=20)
        return destino

    def __exit__(self, *a):
        for p in reversed(self.procs):
            encerra(p)


def encerra(p, segundos=5):
    if p.poll() is None:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(p.pid, signal.SIGTERM)
        try:
            p.wait(segundos)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGKILL)
            p.wait()


# ---------------------------------------------------------------- the program


_programas = []  # every program started, ended with its scenario whatever happened


class Programa:
    """The built program copied into a fresh program folder with its own configuration, run on
    a display, driven by keys."""

    def __init__(self, tela, pasta, bin_dir, banco=None, servidor=None, impressora=None):
        self.tela = tela
        self.pasta = Path(pasta)
        self.proc = None
        self.saida = None
        self.paginas = set()
        self.pasta.mkdir(parents=True, exist_ok=True)
        origem = Path(bin_dir)
        exe = origem / "TarvoPDV"
        if not exe.exists():
            raise Falha(f"programa não construído: {exe}")
        # The program folder is the executable's own folder: a copy, not a link.
        shutil.copy2(exe, self.pasta / "TarvoPDV")
        shutil.copy2(origem / "Padroes.ini", self.pasta / "Padroes.ini")
        shutil.copytree(origem / "LayOuts", self.pasta / "LayOuts", dirs_exist_ok=True)
        self.banco = str(banco or self.pasta / "Dados.FDB")
        linhas = ["[BASEDADOS]"]
        if servidor:
            linhas += [f"IP={servidor.host}", f"PORTA={servidor.porta}", f"BASE={self.banco}",
                       f"USUARIO={servidor.usuario}", f"SENHA={servidor.senha}"]
        else:
            linhas += ["IP=", f"BASE={self.banco}"]
        linhas += ["COPIARLAYOUTS=N", ""]
        conf = self.pasta / "ConfLocais.ini"
        conf.write_text("\n".join(linhas))
        conf.chmod(0o600)
        if impressora:
            (self.pasta / "PosPrinterTeste.ini").write_text(
                "[PosPrinter]\n"
                f"Porta=TCP:127.0.0.1:{impressora.porta}\n"
                "Colunas=48\nCortarPapel=1\nPaginaDeCodigo=850\n")

    def inicia(self):
        self.paginas = set()
        self.saida = open(self.pasta / "programa.log", "w")
        self.proc = subprocess.Popen(
            [str(self.pasta / "TarvoPDV")], cwd=self.pasta,
            env=self.tela.env(QT_QPA_PLATFORM="xcb", LANG="C.UTF-8"),
            stdout=self.saida, stderr=subprocess.STDOUT, start_new_session=True)
        _programas.append(self)
        log("programa iniciado, pid", self.proc.pid)
        return self

    def vivo(self):
        return self.proc is not None and self.proc.poll() is None

    def fim(self, segundos=20):
        """Waits for the program to end by itself; returns its exit code."""
        espera(lambda: not self.vivo(), segundos, "o fim do programa")
        return self.proc.returncode

    def mata(self):
        if self.proc:
            encerra(self.proc)

    # -- windows

    def _xdo(self, *args, check=True):
        r = subprocess.run(["xdotool", *args], env=self.tela.env(), capture_output=True, text=True,
                           timeout=30)
        if check and r.returncode != 0:
            raise Falha(f"xdotool {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout

    def janela_ativa(self):
        r = subprocess.run(["xdotool", "getactivewindow"], env=self.tela.env(), capture_output=True,
                           text=True, timeout=30)
        return r.stdout.strip()

    def titulo_ativo(self):
        r = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.tela.env(),
                           capture_output=True, text=True, timeout=30)
        return r.stdout.strip() if r.returncode == 0 else ""

    def espera_janela(self, titulo, segundos=30):
        """Waits until the active window's title matches `titulo` (a regex, searched)."""
        def ok():
            if not self.vivo():
                raise Falha(f"o programa terminou (código {self.proc.returncode}) esperando a janela "
                            f"'{titulo}'")
            return re.search(titulo, self.titulo_ativo())
        try:
            espera(ok, segundos, f"a janela '{titulo}' (ativa: '{self.titulo_ativo()}')")
        except Falha as e:
            raise Falha(f"{e}; ativa agora: '{self.titulo_ativo()}'") from None
        time.sleep(0.15)  # the window has its title before its focus widget settles
        log("janela:", self.titulo_ativo())

    def foco(self):
        """Where the focused entry field is: the program paints it in its highlight colour
        (255,255,168). Returns (x, y, width, height) on the screen, or None when the focus is on
        something it does not paint (a button, a grid)."""
        r = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.tela.env(),
                           capture_output=True, timeout=30)
        if r.returncode != 0:
            raise Falha(f"import: {r.stderr.decode(errors='replace').strip()}")
        dados = r.stdout
        # P6 header: magic, width, height, maxval, each followed by whitespace
        partes = dados.split(maxsplit=4)
        largura, altura = int(partes[1]), int(partes[2])
        pixels = memoryview(dados)[len(dados) - largura * altura * 3:]
        xs, ys = [], []
        for m in re.finditer(rb"\xff\xff\xa8", pixels.tobytes()):
            i = m.start()
            if i % 3 == 0:
                ys.append(i // 3 // largura)
                xs.append(i // 3 % largura)
        if len(xs) < 50:
            return None
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def tab_ate_campo(self, maximo=4):
        """Tab until an entry field has the focus (past buttons that may or may not take it)."""
        for _ in range(maximo):
            if self.foco():
                return
            self.tecla("Tab")
        raise Falha("nenhum campo recebeu o foco")

    def geometria(self, wid):
        """Absolute position and size of a window (without its frame), from xwininfo."""
        r = subprocess.run(["xwininfo", "-id", wid], env=self.tela.env(), capture_output=True,
                           text=True, timeout=30)
        campos = {"Absolute upper-left X": "X", "Absolute upper-left Y": "Y", "Width": "WIDTH",
                  "Height": "HEIGHT"}
        g = {}
        for linha in r.stdout.splitlines():
            nome, _, valor = linha.strip().partition(":")
            if nome in campos:
                g[campos[nome]] = int(valor)
        if len(g) != 4:
            raise Falha(f"xwininfo -id {wid}: {r.stderr.strip()}")
        return g

    def tecla(self, *teclas, vezes=1):
        for _ in range(vezes):
            for t in teclas:
                self._xdo("key", "--clearmodifiers", t)
                time.sleep(PASSO)

    def digita(self, texto):
        if texto:
            self._xdo("type", "--clearmodifiers", "--delay", "40", texto)
            time.sleep(PASSO)

    def campo(self, texto, depois="Tab"):
        """Types into the focused field and leaves it the way a cashier does."""
        self.digita(texto)
        if depois:
            self.tecla(depois)


# ---------------------------------------------------------------- database


def isql(banco, sql, usuario="SYSDBA", senha=None):
    """Runs `sql` with isql-fb against `banco` (a file path, or host/port:path) and returns the
    rows as lists of texts (NULL as None)."""
    args = ["isql-fb", "-q", "-user", usuario]
    if senha:
        args += ["-password", senha]
    args.append(banco)
    script = "SET LIST ON;\nSET HEADING ON;\n" + sql.strip().rstrip(";") + ";\n"
    r = subprocess.run(args, input=script, capture_output=True, text=True, timeout=60,
                       env=dict(os.environ, ISC_USER=usuario))
    if r.returncode != 0 or "Statement failed" in r.stderr or "SQLSTATE" in r.stderr:
        raise Falha(f"isql-fb: {r.stderr.strip()}\n{sql}")
    # SET LIST ON: "COLUMN   value" lines, a blank line between rows.
    linhas, atual = [], {}
    for l in r.stdout.splitlines():
        if not l.strip():
            if atual:
                linhas.append(atual)
                atual = {}
            continue
        m = re.match(r"(\S+)\s+(.*)$", l)
        if m:
            v = m.group(2).rstrip()
            atual[m.group(1)] = None if v == "<null>" else v
        else:
            atual[l.strip()] = ""
    if atual:
        linhas.append(atual)
    return linhas


def um(banco, sql, **kw):
    rows = isql(banco, sql, **kw)
    if len(rows) != 1:
        raise Falha(f"esperava uma linha, vieram {len(rows)}: {sql}")
    return rows[0]


def dec(v):
    return Decimal(v) if v not in (None, "") else Decimal(0)


def br(v, casas=2):
    """A Decimal in the program's pt-BR text: 1.234.567,89."""
    q = Decimal(v).quantize(Decimal(1).scaleb(-casas))
    sinal = "-" if q < 0 else ""
    inteiro, _, frac = f"{abs(q):f}".partition(".")
    grupos = []
    while len(inteiro) > 3:
        grupos.insert(0, inteiro[-3:])
        inteiro = inteiro[:-3]
    grupos.insert(0, inteiro)
    return sinal + ".".join(grupos) + ("," + frac if casas else "")


# ---------------------------------------------------------------- receipt printer


class ImpressoraTcp:
    """A receipt printer on 127.0.0.1: keeps every connection's bytes as one ticket."""

    def __init__(self):
        self.porta = porta_livre()
        self.tickets = []
        self._srv = socket.create_server(("127.0.0.1", self.porta))
        self._srv.settimeout(0.2)
        self._parar = False
        self._t = threading.Thread(target=self._roda, daemon=True)
        self._t.start()

    def _roda(self):
        while not self._parar:
            try:
                c, _ = self._srv.accept()
            except (socket.timeout, OSError):
                continue
            dados = bytearray()
            c.settimeout(5)
            with c:
                try:
                    while True:
                        b = c.recv(65536)
                        if not b:
                            break
                        dados += b
                except (socket.timeout, OSError):
                    pass
            self.tickets.append(bytes(dados))

    def espera_ticket(self, n=1, segundos=30):
        espera(lambda: len(self.tickets) >= n, segundos, f"{n} ticket(s) na impressora TCP")
        return self.tickets[n - 1]

    def fecha(self):
        self._parar = True
        self._t.join(2)
        self._srv.close()


def texto_escpos(dados):
    """The printable text of an ESC/POS stream (code page 850), commands removed."""
    out = bytearray()
    i = 0
    while i < len(dados):
        b = dados[i]
        if b == 0x1B:  # ESC x [n]
            cmd = dados[i + 1] if i + 1 < len(dados) else 0
            i += 3 if cmd in b"!-3EGJMRSTVatdp{" else 2
            if cmd == ord("p"):
                i += 2
            continue
        if b == 0x1D:  # GS x n ...
            cmd = dados[i + 1] if i + 1 < len(dados) else 0
            if cmd == ord("V"):
                i += 3 if i + 2 < len(dados) and dados[i + 2] in (0, 1, 48, 49) else 4
            elif cmd == ord("k"):
                n = dados[i + 3] if i + 3 < len(dados) else 0
                i += 4 + n
            elif cmd == ord("("):
                n = dados[i + 3] | (dados[i + 4] << 8) if i + 4 < len(dados) else 0
                i += 5 + n
            else:
                i += 3
            continue
        if b in (0x0A, 0x0D) or b >= 0x20:
            out.append(b)
        i += 1
    return out.decode("cp850", errors="replace")


# ---------------------------------------------------------------- Firebird server


class ServidorFirebird:
    """A Firebird 3 server of the test's own: /usr/sbin/firebird in the foreground on a free port
    of 127.0.0.1, with its own root, lock and security database, ended with the test."""

    usuario = "SYSDBA"
    senha = "masterkey"
    host = "127.0.0.1"

    def __init__(self, pasta):
        self.pasta = Path(pasta)
        self.porta = porta_livre()
        self.proc = None

    def __enter__(self):
        exe = "/usr/sbin/firebird"
        if not Path(exe).exists():
            raise Falha("servidor Firebird não instalado (firebird3.0-server, scripts/setup.sh)")
        lib = Path("/usr/lib/x86_64-linux-gnu/firebird/3.0")
        raiz = self.pasta / "fbroot"
        raiz.mkdir(parents=True, exist_ok=True)
        # The engine, plugins and messages of the installed server; configuration of our own.
        for nome in ("UDF", "lib", "plugins", "firebird.msg"):
            if (lib / nome).exists() and not (raiz / nome).exists():
                (raiz / nome).symlink_to(lib / nome)
        # The character sets (WIN1252, WIN_PTBR) are a module the engine loads from
        # $(root)/intl; it refuses one reached through a link, so it is copied.
        intl = raiz / "intl"
        intl.mkdir(exist_ok=True)
        shutil.copyfile((lib / "intl" / "fbintl.conf").resolve(), intl / "fbintl.conf")
        shutil.copyfile(lib / "intl" / "libfbintl.so", intl / "libfbintl.so")
        shutil.copyfile((lib / "plugins.conf").resolve(), raiz / "plugins.conf")
        seg = raiz / "security3.fdb"
        (raiz / "firebird.conf").write_text(
            f"RemoteServicePort = {self.porta}\n"
            "RemoteBindAddress = 127.0.0.1\n"
            "ServerMode = Super\n"
            "AuthServer = Srp\n"
            "UserManager = Srp\n"
            "WireCrypt = Enabled\n"
            f"SecurityDatabase = {seg}\n")
        (raiz / "databases.conf").write_text(f"security.db = {seg}\n")
        for d in ("lock", "tmp"):
            (raiz / d).mkdir(exist_ok=True)
        env = dict(os.environ, FIREBIRD=str(raiz), FIREBIRD_LOCK=str(raiz / "lock"),
                   FIREBIRD_TMP=str(raiz / "tmp"))
        env.pop("ISC_USER", None)
        env.pop("ISC_PASSWORD", None)
        self.env = env
        if not seg.exists():
            # A security database of the server's own, with its administrator, made through the
            # embedded engine before the server runs.
            r = subprocess.run(["isql-fb", "-q", "-user", self.usuario], env=env, capture_output=True,
                               text=True, timeout=60,
                               input=f"create database '{seg}';\n"
                                     f"create user {self.usuario} password '{self.senha}' using plugin Srp;\n"
                                     "commit;\n")
            if r.returncode != 0 or r.stderr.strip():
                raise Falha(f"banco de segurança não criado: {r.stderr.strip()}")
        self.saida = open(self.pasta / "firebird.log", "w")
        self.proc = subprocess.Popen([exe], env=env, stdout=self.saida,
                                     stderr=subprocess.STDOUT, start_new_session=True)

        def ouvindo():
            if self.proc.poll() is not None:
                raise Falha(f"o servidor Firebird terminou (código {self.proc.returncode})")
            with socket.socket() as s:
                return s.connect_ex((self.host, self.porta)) == 0
        espera(ouvindo, 20, f"o servidor Firebird na porta {self.porta}")
        log("servidor Firebird na porta", self.porta)
        return self

    def caminho(self, arquivo):
        return f"{self.host}/{self.porta}:{arquivo}"

    def banco_vazio(self, pasta):
        """An empty WIN1252 database, as the README has the house make one, at pasta/dados/TARVO.FDB;
        made through the server, so the file belongs to the server's user. Returns its local path."""
        dados = Path(pasta) / "dados"
        dados.mkdir(exist_ok=True)
        banco = str(dados / "TARVO.FDB")
        r = subprocess.run(["isql-fb", "-q", "-user", self.usuario, "-password", self.senha],
                           input=f"create database '{self.caminho(banco)}' default character set win1252 "
                                 "collation win_ptbr;\nexit;\n",
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or r.stderr.strip():
            raise Falha(f"banco vazio não criado: {r.stderr.strip()}")
        return banco

    def __exit__(self, *a):
        if self.proc:
            encerra(self.proc)


# ---------------------------------------------------------------- the program's roads

ADMIN = "ADMIN"
SENHA_ADMIN = "Ouro#2026"
TITULO_PRINCIPAL = r"^Tarvo PDV \(Análise de Ouro\)"

# The classic menu of the main window (the workstation's user setting UTILIZAMENURIBBON=N): a
# plain menu bar that Alt opens, walked with the arrows. Items as ADMIN sees them.
MENU = {
    "Cadastro": ["Usuários", "Clientes", "Funcionários", "Fornecedores", "Empresas", "Despesas",
                 "Bancos", "Ficha Ouro"],
    "Lancamentos": ["Conta Corrente", "Ordem de Pagamento", "Frente de Caixa", "Cotação Venda"],
    "Pesquisas": ["Caixa Dinheiro", "Conta corrente", "Caixa Ouro", "Ficha Conjunta",
                  "Saldo Geral de Clientes", "Apuração de Contas", "Estatistica de Cliente",
                  "OP. Liquidação Financeira"],
    "Rendimento": ["Cotação", "Analise", "Reimprimir Analise", "Apagar Analise", "Analises Apagadas",
                   "Movimento Analise", "Lançamento Avulso", "Movimento não Queimado", "Ouro comprado",
                   "Saldo Fornecedores"],
    "Utilitários": ["Trocar Senha", "Parâmetros", "Sequencias", "Lançamentos x Data", "Contas Apagadas",
                    "Contatos WhatsApp", "Contas Restritas", "Configurações Locais",
                    "Back-Up", "Procurar atualizações", "Dados Servidor", "Data Lançamento",
                    "Atualizar Fechamentos", "Manutenção tipo conta", "Ajusta lançamentos", "Sair"],
}


def prepara_programa(tela, pasta, bin_dir, chaves="", **kw):
    """A fresh program folder whose workstation user works with the classic menu; `chaves` adds
    lines to that user's [GERAL] settings."""
    import pwd
    p = Programa(tela, pasta, bin_dir, **kw)
    usuario = re.sub(r"[^\w.-]", "", pwd.getpwuid(os.geteuid()).pw_name) or "usuario"
    temp = p.pasta / "Temp"
    temp.mkdir(exist_ok=True)
    (temp / f"{usuario}_Config.ini").write_text(
        "[GERAL]\nIMPRIMIRANALIZETEXTO=S\nUTILIZAMENURIBBON=N\n" + chaves)
    return p


PAGINAS = {"Clientes", "Funcionários", "Fornecedores", "Empresas", "Despesas", "Bancos", "Ficha Ouro",
           "Usuários", "Ordem de Pagamento", "Frente de Caixa", "Caixa Dinheiro", "Conta corrente",
           "Caixa Ouro", "Ficha Conjunta", "Saldo Geral de Clientes", "Apuração de Contas",
           "Estatistica de Cliente", "OP. Liquidação Financeira", "Ouro comprado", "Saldo Fornecedores"}


def menu(p, topo, item):
    """Opens `topo` > `item` of the classic menu from the keyboard. The program hides the item of a
    page while that page is open, so the pages this program opened are skipped in the count."""
    if item in p.paginas:
        raise Falha(f"a página '{item}' já está aberta: seu item está oculto no menu")
    itens = [i for i in MENU[topo] if i not in p.paginas]
    p.espera_janela(TITULO_PRINCIPAL)
    p.tecla("alt")
    p.tecla("Right", vezes=list(MENU).index(topo))
    p.tecla("Down")
    p.tecla("Down", vezes=itens.index(item))
    p.tecla("Return")
    if item in PAGINAS:
        p.paginas.add(item)
        time.sleep(1.0)  # a page opens inside the main window: no title to wait for


def cabe_na_tela(p, oque):
    """The active window (with its frame) stays inside the 1366x768 screen."""
    g = p.geometria(p.janela_ativa())
    largura, altura = (int(x) for x in TELA.split("x")[:2])
    if g["X"] < 0 or g["Y"] < 0 or g["X"] + g["WIDTH"] > largura or g["Y"] + g["HEIGHT"] > altura:
        raise Falha(f"{oque}: a janela '{p.titulo_ativo()}' sai da tela {largura}x{altura}: {g}")


def centrada_sobre(p, base, oque, folga=30):
    """The active window opens centred over the window of geometry `base` (within `folga` px: the
    title bar shifts it a little)."""
    g = p.geometria(p.janela_ativa())
    dx = (g["X"] + g["WIDTH"] / 2) - (base["X"] + base["WIDTH"] / 2)
    dy = (g["Y"] + g["HEIGHT"] / 2) - (base["Y"] + base["HEIGHT"] / 2)
    if abs(dx) > folga or abs(dy) > folga:
        raise Falha(f"{oque}: '{p.titulo_ativo()}' em {g} não está centrada sobre {base}")


def confirma(p, titulo="^Atenção$", tecla="Return", segundos=15):
    """Waits for a question box, answers it, and waits until that box is gone (the next window
    may carry the same caption)."""
    p.espera_janela(titulo, segundos)
    caixa = p.janela_ativa()
    p.tecla(tecla)
    espera(lambda: p.janela_ativa() != caixa, segundos, f"o fechamento da caixa '{titulo}'")
    time.sleep(0.2)


def entra(p, usuario=ADMIN, senha=SENHA_ADMIN, data=None):
    """The login window, then the posting-date dialog, to the main window."""
    p.espera_janela("^Acesso ao sistema$")
    p.digita(usuario)
    p.tecla("Return")
    p.digita(senha)
    p.tecla("Return", "Return")
    data_lancamento(p, data)


def data_lancamento(p, data=None):
    p.espera_janela("^Data de Lancamento$")
    if data:
        p.digita(data.strftime("%d/%m/%Y"))
    p.tecla("Return")  # to "Confirma"
    p.tecla("Return")
    p.espera_janela(TITULO_PRINCIPAL)


def nova_instalacao(p, data=None, cnpj="12.345.678/0001-95"):
    """First start on an empty folder: ADMIN without a password sets one, the company register
    opened by the start-up gets a name and a CNPJ, then the posting date."""
    p.espera_janela("^Acesso ao sistema$", 60)
    if not Path(p.banco).exists():
        raise Falha(f"o banco {p.banco} não foi criado")
    login = p.geometria(p.janela_ativa())
    p.digita(ADMIN)
    p.tecla("Return", "Return", "Return")  # password (empty), "Acessar", press it
    p.espera_janela("^Nova senha$")
    centrada_sobre(p, login, "nova senha")
    p.digita(SENHA_ADMIN)
    p.tecla("Return")
    p.espera_janela("^Confirmação$")
    centrada_sobre(p, login, "confirmação da senha")
    p.digita(SENHA_ADMIN)
    p.tecla("Return")
    p.espera_janela("^Cadastro de Empresas$")
    p.campo("Ouro Teste")                   # Fantasia
    p.campo("Ouro Teste Comercio Ltda")     # Razão Social
    p.campo(cnpj)                           # CNPJ
    p.tecla("F4")                           # Gravar
    data_lancamento(p, data)


def sai_pelo_menu(p):
    """Utilitários > Sair, confirmed; waits for the program to end."""
    menu(p, "Utilitários", "Sair")
    p.espera_janela("^Atenção$")  # "Deseja sair o sistema"
    p.tecla("Return")
    p.fim(30)
    p.paginas = set()


# ---------------------------------------------------------------- runner


def cenario(nome, corpo):
    """Runs corpo(tela, pasta, bin_dir) on a display of its own (TARVO_E2E_DISPLAY_BASE, default 81,
    plus the index given as the first argument), keeps a screenshot of a failure and exits
    non-zero on any failure: a scenario without a display fails, it never skips."""
    indice = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    numero = int(os.environ.get("TARVO_E2E_DISPLAY_BASE", "81")) + indice
    bin_dir = os.environ.get("TARVO_BIN_DIR") or str(Path(__file__).resolve().parents[2] / "build" / "bin")
    base = Path(os.environ.get("TARVO_E2E_DIR") or tempfile.mkdtemp(prefix=f"e2e-{nome}-"))
    base.mkdir(parents=True, exist_ok=True)
    log("cenário", nome, "em", base, "display", f":{numero}")
    inicio = time.monotonic()
    try:
        with Tela(numero, base) as tela:
            try:
                corpo(tela, base, bin_dir)
            except BaseException:
                with contextlib.suppress(Exception):
                    log("tela no momento da falha:", tela.foto("falha"))
                raise
            finally:
                for p in _programas:
                    p.mata()
    except Falha as e:
        log("FALHOU:", e)
        log(f"arquivos em {base}")
        sys.exit(1)
    log(f"OK em {time.monotonic() - inicio:.1f}s")
    if not os.environ.get("TARVO_E2E_DIR"):
        shutil.rmtree(base, ignore_errors=True)
