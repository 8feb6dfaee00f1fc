"""Operator at the machine on an unstable network: quantities typed while the server is away, behind
a gateway that answers its own error page, slower than the client waits, and across a restart of the
client; each quantity must reach the server exactly once."""

import time

from jornada import Journey, JourneyFailure

OP = 26001
CORTE = 30  # the department of the logging OP 26001 – Corte
TEXTO_OP = "OP 26001 – Corte, Cortadeira a Laser CL-01"


def qt_servidor(j, id_ap):
    """What the server holds as produced on the logging (read through GraphQL)."""
    aps = j.graphql(f"query {{ apontamentosPorOP(codOp: {OP}) {{ idApProd qtProduzida }} }}")["apontamentosPorOP"]
    return next(a["qtProduzida"] for a in aps if a["idApProd"] == id_ap)


def qt_corte(j):
    """What the server holds as produced on the OP in Corte, read through the dashboard's REST
    route: the one way to look while every GraphQL request meets the gateway's error page."""
    ops = j.http("GET", f"/api/dashboard/producao/departamentos/{CORTE}/ops")["data"]
    return next(o["quantidadeJaProduzida"] for o in ops if o["codigoOp"] == OP)


def conexao(j):
    """What the title bar's indicator says ("online", "sem conexão", "reconectando")."""
    acc = j.find(contains="Conexão com o servidor: ")
    return acc.name.split(": ", 1)[1] if acc is not None else None


def nao_enviados(j):
    """The entries the "Não enviados" card lists (what and state), or None when the card is hidden."""
    card = j.find(name="Não enviados")
    if card is None:
        return None
    return [a.name for a in j.find_all("label", root=card, contains=" unidades produzidas · ")]


def linha_de(lista, quantidade):
    """The line of that quantity on the OP in a list read from the card (None when not there)."""
    return next((e for e in lista or [] if e.startswith(f"{quantidade} unidades produzidas · OP {OP}:")), None)


def listado(j, quantidade):
    """The card's line of that quantity on the OP, as the card shows it now."""
    return linha_de(nao_enviados(j), quantidade)


def guardar_offline(j, quantidade):
    """A quantity confirmed while the server cannot be reached: kept, the field emptied, listed."""
    campo = j.fill_named("Quantidade Produzida", str(quantidade))
    j.press_named("Confirmar")
    j.wait_text(f"{quantidade} unidades guardadas: serão enviadas quando a conexão voltar.")
    j.wait(lambda: j.text_of(campo) == "", "o campo de quantidade vazio depois de guardar")
    linha = j.wait(lambda: listado(j, quantidade), f"'{quantidade} unidades' em Não enviados")
    if not linha.endswith("aguardando conexão"):
        raise JourneyFailure(f"a entrada guardada sem o servidor diz '{linha}'")


def identificar(j):
    """The badge read key by key with Enter on the identification screen, as the reader does."""
    j.press_named("Apontamento")
    campo = j.wait_for("text", "Código do Crachá")
    j.focus(campo)
    j.type_keys("CR10001")
    j.key("Return")


def continuar_apontamento(j, rotulo, timeout=None):
    """Continues his running logging whose button starts with rotulo; waits for the logging screen."""
    j.press(j.wait(lambda: next((b for b in j.find_all("push button", contains=" – ")
                                 if b.name.startswith(rotulo)), None),
                   f"o apontamento ativo '{rotulo}'", timeout=timeout))
    j.wait_for("text", "Quantidade Produzida", timeout=timeout)


def servidor_de_volta(j):
    """Waits until the demo backend listens again (its REST routes answer)."""
    def probe():
        try:
            return qt_corte(j) is not None
        except OSError:  # connection refused
            return False
    j.wait(probe, "o servidor escutando de novo", timeout=30)


with Journey("Jornada da rede instável") as j:
    j.step("o operador identificado continua o apontamento da OP 26001")
    identificar(j)
    j.wait_text("Operador identificado: João Batista Ferreira")
    continuar_apontamento(j, TEXTO_OP)
    aps = j.graphql(f"query {{ apontamentosPorOP(codOp: {OP}) {{ idApProd codOperador qtProduzida dtFimProd }} }}")
    abertos = [a for a in aps["apontamentosPorOP"] if a["codOperador"] == 1 and not a["dtFimProd"]]
    if len(abertos) != 1:
        raise JourneyFailure(f"esperava um apontamento aberto do operador 1 na OP {OP}: {abertos}")
    id_ap, antes = abertos[0]["idApProd"], abertos[0]["qtProduzida"]
    corte_antes = qt_corte(j)
    if conexao(j) != "online":
        raise JourneyFailure(f"com o servidor respondendo, o indicador diz '{conexao(j)}'")
    j.check_names("tela de apontamento")

    j.step("uma peça com o servidor no ar")
    j.fill_named("Quantidade Produzida", "1")
    j.press_named("Confirmar")
    j.wait_text("1 unidades registradas com sucesso!")
    if qt_servidor(j, id_ap) != antes + 1:
        raise JourneyFailure(f"o servidor tem {qt_servidor(j, id_ap)} no apontamento; esperava {antes + 1}")

    j.step("servidor fora do ar: 3 e 4 peças guardadas no terminal")
    j.http("POST", "/__test__/fault", {"path": "/graphql", "gateway": 502})
    j.http("POST", "/__test__/unreachable", {"seconds": 10})
    guardar_offline(j, 3)
    guardar_offline(j, 4)
    j.wait(lambda: conexao(j) in ("sem conexão", "reconectando"), "o indicador sem conexão")
    j.check_names("não enviados")

    j.step("o servidor volta atrás de um gateway que responde 502: nada é dado por enviado")
    servidor_de_volta(j)
    j.screenshot("rede-gateway")
    fim = time.monotonic() + 10
    while time.monotonic() < fim:
        estado, lista = conexao(j), nao_enviados(j) or []
        if estado == "online":
            raise JourneyFailure("o indicador diz online, mas o servidor só responde a página 502 do gateway")
        faltam = [q for q in (3, 4) if linha_de(lista, q) is None]
        if faltam:
            raise JourneyFailure(f"atrás do gateway, Não enviados perdeu {faltam}: {lista}")
        if qt_corte(j) != corte_antes + 1:
            raise JourneyFailure(f"o servidor guardou algo atrás do gateway: {qt_corte(j)} em Corte, "
                                 f"esperava {corte_antes + 1}")
        time.sleep(0.5)

    j.step("o gateway volta a passar os pedidos: 3 e 4 chegam uma vez só")
    j.http("DELETE", "/__test__/fault")
    j.wait_text("4 unidades registradas com sucesso!", timeout=30)
    j.wait(lambda: nao_enviados(j) is None, "Não enviados sumir")
    j.wait(lambda: conexao(j) == "online", "o indicador online")
    if qt_servidor(j, id_ap) != antes + 1 + 3 + 4:
        raise JourneyFailure(f"o servidor tem {qt_servidor(j, id_ap)} no apontamento; esperava {antes + 8}")

    j.step("servidor lento: 5 peças passam do tempo do terminal e chegam uma vez só")
    j.http("POST", "/__test__/fault", {"field": "registrarProducaoParcial", "delayMs": 26000, "times": 1})
    j.fill_named("Quantidade Produzida", "5")
    j.press_named("Confirmar")
    # The terminal stops waiting after 20 s; the server carries the write out at 26 s.
    j.wait_text("5 unidades guardadas: serão enviadas quando a conexão voltar.", timeout=40)
    j.wait(lambda: any(estado in (listado(j, 5) or "") for estado in ("sem confirmação", "verificando no servidor")),
           "'5 unidades' em Não enviados, sem confirmação do servidor")
    j.wait_text("5 unidades registradas com sucesso!", timeout=60)
    j.wait(lambda: nao_enviados(j) is None, "Não enviados sumir depois do servidor lento")
    total = antes + 1 + 3 + 4 + 5
    if qt_servidor(j, id_ap) != total:
        raise JourneyFailure(f"o servidor tem {qt_servidor(j, id_ap)} no apontamento; esperava {total}")

    j.step("terminal reiniciado sem o servidor: 6 peças guardadas")
    j.http("POST", "/__test__/unreachable", {"seconds": 30})
    volta = time.monotonic() + 30
    guardar_offline(j, 6)
    j.close_app()
    j.reopen_app()

    def antes_da_volta():
        """What is left of the outage (less a margin): the checks of the terminal on its own must
        be over before the server answers again."""
        resta = volta - time.monotonic() - 2
        if resta <= 0:
            raise JourneyFailure("o servidor voltou antes de o terminal reiniciado mostrar o que guardou")
        return resta

    j.step("sem o servidor, o crachá lido de novo: o operador reconhecido pela memória do terminal")
    identificar(j)
    j.wait_text("Operador identificado: João Batista Ferreira", timeout=antes_da_volta())
    j.wait_text("Sem conexão com o servidor", timeout=antes_da_volta())
    j.check_names("identificação sem conexão")
    ativos = j.wait(lambda: [b.name for b in j.find_all("push button", contains=" – ") if b.name.startswith("OP ")],
                    "os apontamentos ativos guardados no terminal", timeout=antes_da_volta())
    # As last read from the server: the same two loggings (department and machine names may be
    # missing, they are separate reads).
    for esperado in (f"OP {OP} – ", "OP 26020 – "):
        if sum(a.startswith(esperado) for a in ativos) != 1:
            raise JourneyFailure(f"sem o servidor, esperava um apontamento ativo '{esperado}…' em {ativos}")
    continuar_apontamento(j, f"OP {OP} – ", timeout=antes_da_volta())
    linha = j.wait(lambda: listado(j, 6), "'6 unidades' em Não enviados depois de reiniciar",
                   timeout=antes_da_volta())
    if not linha.endswith("aguardando conexão"):
        raise JourneyFailure(f"depois de reiniciar, a entrada guardada diz '{linha}'")
    antes_da_volta()

    j.step("o servidor volta: as 6 peças chegam uma vez só")
    j.wait_text("6 unidades registradas com sucesso!", timeout=60)
    j.wait(lambda: nao_enviados(j) is None, "Não enviados sumir")
    if qt_servidor(j, id_ap) != total + 6:
        raise JourneyFailure(f"o servidor tem {qt_servidor(j, id_ap)} no apontamento; esperava {total + 6}")
