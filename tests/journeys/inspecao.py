"""Technical inspection next to the drawing: filled, saved, and shown in the OP's history."""

from jornada import Journey, JourneyFailure

with Journey("Jornada da inspeção técnica") as j:
    j.step("o operador continua o seu apontamento da OP 26012")
    j.press_named("Apontamento")
    campo = j.wait_for("text", "Código do Crachá")
    j.focus(campo)
    j.type_keys("CR10002")
    j.key("Return")
    j.press(j.wait(lambda: j.find("push button", contains="OP 26012 – "), "o apontamento ativo da OP 26012"))
    j.wait_text("OP 26012 - Bojo Bolha Tam. P Preto")
    j.wait_text("INSPEÇÃO NECESSÁRIA!")

    j.step("a inspeção técnica, com o desenho ao lado")
    j.press_named("Inspeção")
    j.wait_text("Registrar Medições")
    j.press_named("Ver Desenho Técnico")
    j.wait_text("Desenho Técnico: produto_10010.pdf")
    j.wait_text("Página 1 de 1")  # the drawing was loaded and laid out
    j.check_names("inspeção técnica com o desenho")

    j.step("as medições")
    j.fill_named("Quantidade Inspecionada", "12")
    j.fill_named("Comprimento", "118.2")
    j.choose(j.find_labelled("combo box", "Status de comprimento"), "✓ Conforme")
    j.fill_named("Largura", "95.5")
    j.choose(j.find_labelled("combo box", "Status de largura"), "✗ Não Conforme")
    j.fill_named("Espessura", "3.1")
    j.fill_named("Observações", "largura abaixo do desenho")
    j.check_names("inspeção técnica preenchida")
    j.press_named("Registrar Inspeção")
    j.wait_text("Inspeção técnica registrada com sucesso!")
    j.wait_gone("push button", "Registrar Inspeção")

    j.step("o que o servidor guardou")
    dados = j.graphql("""query {
      buscarInspecoesPorOP(codOp: 26012) { inspecao { idApInsp codDepto qtInspecionada comprimento largura espessura
        comprimentoOperador larguraOperador espessuraOperador obsInsp status usrNomeGravacao } }
    }""")
    novas = [i["inspecao"] for i in dados["buscarInspecoesPorOP"] if i["inspecao"]["obsInsp"] == "largura abaixo do desenho"]
    if len(novas) != 1:
        raise JourneyFailure(f"esperava uma inspeção nova: {dados}")
    nova = novas[0]
    esperado = {"codDepto": 20, "qtInspecionada": 12, "comprimento": 118.2, "largura": 95.5, "espessura": 3.1,
                "comprimentoOperador": "C", "larguraOperador": "N", "espessuraOperador": None, "status": "R",
                "usrNomeGravacao": "Maria Aparecida Souza"}
    diferente = {k: (nova[k], v) for k, v in esperado.items() if nova[k] != v}
    if diferente:
        raise JourneyFailure(f"inspeção guardada diferente da feita (guardado, esperado): {diferente}")

    j.step("a inspeção no histórico da tela de apontamento")
    j.press_named("Inspeções Técnicas")
    cartao = j.wait_for("push button", contains=f"Inspeção #{nova['idApInsp']}")
    if "Reprovado" not in cartao.name:
        raise JourneyFailure(f"o histórico mostra '{cartao.name}', sem o resultado Reprovado")
    j.press(cartao)
    j.wait_text("largura abaixo do desenho")
    j.check_names("histórico de inspeções")
