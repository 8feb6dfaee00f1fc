"""Office home: the three cards show the backend's figures and follow a one-day period picked in the
calendar; a card is enlarged and closed; a section unfolds into its OPs."""

import re
import urllib.parse

from jornada import Journey, JourneyFailure

MESES = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
         "outubro", "novembro", "dezembro"]


def numeros(j, root=None):
    """Each caption with the figure a screen reader reads after it (the label that follows it)."""
    out = {}
    for o in j.walk(root):
        irmaos = j.children(o)
        for k, a in enumerate(irmaos[:-1]):
            if j.role(a) == "label" and j.role(irmaos[k + 1]) == "label":
                out.setdefault(a.name, irmaos[k + 1].name)
    return out


def confere(j, esperado, root, what):
    """Waits until every caption shows its figure."""
    def falta():
        vistos = numeros(j, root)
        return {k: (vistos.get(k), str(v)) for k, v in esperado.items() if vistos.get(k) != str(v)}
    j.wait(lambda: not falta(), f"{what}: {falta()} (mostrado, esperado)")


def periodo(j):
    rotulo = j.wait_for("label", contains="Emissão: ")
    a, b = re.findall(r"(\d\d)/(\d\d)/(\d\d)", rotulo.name)
    return tuple(f"20{y}-{m}-{d}" for d, m, y in (a, b))


def confere_ordens(j, inicio, fim, root=None):
    q = urllib.parse.urlencode({"startDate": inicio, "endDate": fim})
    dados = j.http("GET", f"/api/dashboard/producao?{q}")["data"]
    esperado = {"Abertas": dados["opsAbertas"], "Produzidas": dados["opsProduzidas"],
                "Quant. Programada": dados["quantidadeTotalProgramada"],
                "Quant. Produzida": dados["quantidadeTotalProduzida"],
                "Saldo": dados["quantidadeTotalProgramada"] - dados["quantidadeTotalProduzida"],
                "Quantidade de Refugo": dados["quantidadeRefugada"]}
    confere(j, esperado, root, f"os números de {inicio} a {fim}")
    return dados


def confere_secoes(j, inicio, fim):
    q = urllib.parse.urlencode({"startDate": inicio, "endDate": fim})
    secoes = j.http("GET", f"/api/dashboard/producao/departamentos?{q}")["data"]
    nomes = {s["nomeDepartamento"] for s in secoes}
    j.wait(lambda: nomes <= {b.name for b in j.find_all("push button")}, f"as seções {sorted(nomes)}")
    return secoes


with Journey("Jornada do início do escritório") as j:
    j.step("os três cartões com os números do servidor")
    j.wait_for("push button", "Acesso ao Sistema")
    inicio, fim = periodo(j)
    confere_ordens(j, inicio, fim)
    confere_secoes(j, inicio, fim)
    mensal = j.http("GET", "/api/dashboard/producao/monthly")["data"]
    barras = {m["monthName"]: m["quantity"] for m in mensal}
    barras["Total Produzido"] = sum(m["quantity"] for m in mensal)
    confere(j, barras, None, "a produção mensal")
    j.check_names("início do escritório")

    j.step("um período de um dia escolhido no calendário, pelo teclado")
    ultimo = max(s["data"] for s in j.http("GET", "/api/dashboard/producao/departamentos?" +
                                            urllib.parse.urlencode({"startDate": inicio, "endDate": fim}))["data"])
    ano, mes, dia = (int(x) for x in ultimo.split("-"))
    j.press_named("Período de emissão")
    dialogo = j.wait_for("dialog", "Selecionar período")
    j.check_names("calendário")
    calendario = j.wait_for(name="Calendário", root=dialogo)
    j.focus(calendario)

    def em_foco():
        m = re.search(r"(\d+) de (\w+) de (\d{4})", calendario.description or "")
        return (int(m.group(3)), MESES.index(m.group(2)) + 1, int(m.group(1))) if m else None
    for _ in range(24):  # to the month of the day, a month per Page Up / Page Down
        a, m, _d = em_foco()
        if (a, m) == (ano, mes):
            break
        j.key("Prior" if (a, m) > (ano, mes) else "Next")
        j.wait(lambda: em_foco()[:2] != (a, m), "o calendário mudar de mês")
    j.key("Home")
    j.wait(lambda: em_foco() == (ano, mes, 1), "o foco no dia 1")
    for _ in range(dia - 1):
        j.key("Right")
    j.wait(lambda: em_foco() == (ano, mes, dia), f"o foco no dia {ultimo}")
    j.key("Return")
    j.wait_text(f"{dia:02d}/{mes:02d}/{ano}", root=dialogo)
    j.press_named("OK", root=dialogo)
    j.wait_gone("dialog", "Selecionar período")

    j.step("os cartões seguem o período")
    j.wait(lambda: periodo(j) == (ultimo, ultimo), f"o período de {ultimo} a {ultimo}")
    do_dia = confere_ordens(j, ultimo, ultimo)
    secoes = confere_secoes(j, ultimo, ultimo)

    j.step("ampliar o cartão das ordens de produção e fechar")
    j.press_named("Ampliar Ordens de Produção")
    dialogo = j.wait_for("dialog", "Ordens de Produção")
    confere_ordens(j, ultimo, ultimo, root=dialogo)
    j.wait_gone("label", "Produção Mensal")  # hidden while a card is enlarged
    j.check_names("ordens de produção ampliado")
    j.press_named("Fechar", root=dialogo)
    j.wait_gone("dialog", "Ordens de Produção")
    j.wait_for("label", "Produção Mensal")
    j.wait_for("push button", "Ampliar Ordens de Produção")

    j.step("desdobrar uma seção e ver as suas OPs")
    secao = max(secoes, key=lambda s: s["totalApontamentos"])
    q = urllib.parse.urlencode({"startDate": ultimo, "endDate": ultimo})
    ops = j.http("GET", f"/api/dashboard/producao/departamentos/{secao['codigoDepartamento']}/ops?{q}")["data"]
    produzindo = [o for o in ops if o["status"] == "P"]
    if not produzindo:
        raise JourneyFailure(f"a seção {secao['nomeDepartamento']} não tem OP produzindo em {ultimo}: {ops}")
    j.press_named(secao["nomeDepartamento"])
    for op in produzindo:
        rotulo = j.wait_for("label", str(op["codigoOp"]))
        textos = [o.name for o in j.children(rotulo.parent)]
        if f"Qtd. Produzida: {op['quantidadeJaProduzida']}" not in textos:
            raise JourneyFailure(f"a OP {op['codigoOp']} da seção mostra {textos}")
    for op in ops:
        if op["status"] != "P" and j.find("label", str(op["codigoOp"])):
            raise JourneyFailure(f"a OP {op['codigoOp']} ({op['status']}) aparece com o filtro Produzindo")
    j.check_names("seção desdobrada")
