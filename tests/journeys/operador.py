"""Operator at the machine: badge, running loggings, a new logging, quantity, scrap, stop, finish."""

from jornada import Journey, JourneyFailure

with Journey("Jornada do operador") as j:
    j.step("início: o apontamento")
    j.press_named("Apontamento")
    campo = j.wait_for("text", "Código do Crachá")
    j.check_names("identificação do operador")

    j.step("o crachá lido tecla a tecla, com Enter, como o leitor faz, no que tiver o teclado")
    j._activate_window_of(campo)
    j.type_keys("CR10001\n")
    j.wait_text("Operador identificado: João Batista Ferreira")

    j.step("os apontamentos ativos do operador")
    ativos = j.wait(lambda: [b.name for b in j.find_all("push button", contains=" – ")
                             if b.name.startswith("OP ")] or None, "os apontamentos ativos")
    for esperado in ("OP 26001 – Corte, Cortadeira a Laser CL-01", "OP 26020 – Moldagem, Moldadeira Térmica MT-02"):
        if not any(a.startswith(esperado) for a in ativos):
            raise JourneyFailure(f"falta o apontamento ativo '{esperado}' em {ativos}")
    j.check_names("apontamentos ativos")

    j.step("novo apontamento: a OP pela busca")
    j.click(j.wait_for("push button", "NOVO APONTAMENTO"))
    j.wait_text("Escolha de Ordem de Produção")
    j.check_names("escolha da OP")
    j.fill_named("Buscar OP", "26021")
    j.wait(lambda: len([b for b in j.find_all("push button", contains="OP ") if " – " in b.name]) == 1,
           "só a OP 26021 na lista")
    j.click(j.wait_for("push button", "OP 26021 – Bojo Tingido Azul-marinho Tam. M"))

    j.step("o departamento e a máquina")
    dialogo = j.wait_for("dialog", "Selecione o Departamento")
    j.check_names("departamentos")
    bloqueado = j.wait_for("push button", "Revisão", root=dialogo)
    if j.enabled(bloqueado):
        raise JourneyFailure("Revisão deveria estar bloqueado antes de Tingir produzir")
    j.click(j.wait_for("push button", "Tingir", root=dialogo))
    dialogo = j.wait_for("dialog", "Selecione a Máquina")
    j.check_names("máquinas")
    j.click(j.wait_for("push button", "Barca de Tingimento BT-01", root=dialogo))

    j.step("a tela de apontamento: o cronômetro segue com Continuar")
    j.wait_text("OP 26021 - Bojo Tingido Azul-marinho Tam. M")
    j.press(j.wait_for("push button", "Continuar"))
    j.wait_for("push button", "Pausar")
    j.check_names("tela de apontamento")

    j.step("uma quantidade com Confirmar")
    j.fill_named("Quantidade Produzida", "25")
    j.press_named("Confirmar")
    j.wait_text("25 unidades registradas com sucesso!")

    j.step("refugo com o tipo de defeito")
    j.press_named("Registrar Refugo/Defeito")
    dialogo = j.wait_for("dialog", "Registrar Refugo/Defeito")
    j.check_names("refugo")
    defeito = j.wait_for("radio button", "Rebarba no contorno", root=dialogo)
    j.press(defeito)
    j.wait(lambda: defeito.getState().contains(j.pyatspi.STATE_CHECKED), "o defeito marcado")
    j.fill_named("Quantidade de Refugo", "3", root=dialogo)
    j.fill_named("Comentário (opcional)", "rebarba na borda", root=dialogo)
    j.press_named("Confirmar Refugo", root=dialogo)
    j.wait_text("Refugo de 3 unidades registrado com sucesso!")

    j.step("uma parada com o motivo, e Continuar")
    j.press_named("Pausar")
    dialogo = j.wait_for("dialog", "Motivo da Parada")
    j.check_names("motivo da parada")
    j.press(j.wait_for("push button", "Troca de molde (setup)", root=dialogo))
    j.wait_text("Parada registrada")
    j.press(j.wait_for("push button", "Continuar"))
    j.wait_for("push button", "Pausar")

    j.step("finalizar")
    j.press_named("Finalizar")
    dialogo = j.wait_for("dialog", "Finalizar Apontamento")
    j.check_names("finalizar apontamento")
    j.wait_text("Quantidade total acumulada: 25 unidades", root=dialogo)
    j.press_named("Finalizar", root=dialogo)
    j.wait_text("Apontamento finalizado! Total: 25 unidades")
    j.wait_text("Escolha de Ordem de Produção")

    j.step("o que o servidor guardou")
    dados = j.graphql("""query {
      apontamentosPorOP(codOp: 26021) { idApProd codOperador codDepto codMaq qtProduzida qtRefugo dtFimProd }
      refugosPorOP(codOp: 26021) { refugo { idRefugo qtDefeito comentario } defeito { descDefeito } }
      motivosParada { codMotivo descMotivo }
    }""")
    meus = [a for a in dados["apontamentosPorOP"] if a["codOperador"] == 1]
    if len(meus) != 1:
        raise JourneyFailure(f"esperava um apontamento do operador 1 na OP 26021: {meus}")
    ap = meus[0]
    if (ap["codDepto"], ap["codMaq"], ap["qtProduzida"], ap["qtRefugo"]) != (40, 401, 25, 3) or not ap["dtFimProd"]:
        raise JourneyFailure(f"apontamento guardado diferente do feito: {ap}")
    refugos = [(r["defeito"]["descDefeito"], r["refugo"]["qtDefeito"], r["refugo"]["comentario"])
               for r in dados["refugosPorOP"]]
    if refugos != [("Rebarba no contorno", 3, "rebarba na borda")]:
        raise JourneyFailure(f"refugos guardados: {refugos}")
    motivo = next(m["codMotivo"] for m in dados["motivosParada"] if m["descMotivo"] == "Troca de molde (setup)")
    paradas = j.http("GET", f"/__test__/paradas?idApProd={ap['idApProd']}")
    if [(p["codigoMotivo"], bool(p["dthFim"])) for p in paradas] != [(motivo, True)]:
        raise JourneyFailure(f"paradas guardadas: {paradas}")
