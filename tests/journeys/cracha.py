"""The badge reader on a shared terminal: reads typed into whatever has the keyboard go where the
operator means, wherever the flow stands."""

from jornada import Journey, JourneyFailure

with Journey("Jornada do crachá no terminal compartilhado") as j:
    def logs_do_operador(cod, op):
        dados = j.graphql(f"query {{ apontamentosPorOP(codOp: {op}) {{ idApProd codOperador qtProduzida }} }}")
        return [a for a in dados["apontamentosPorOP"] if a["codOperador"] == cod]

    j.step("início: o apontamento, o teclado na janela e em nenhum campo")
    j.press_named("Apontamento")
    campo = j.wait_for("text", "Código do Crachá")
    j._activate_window_of(campo)

    j.step("o primeiro operador lê o crachá e abre a escolha do departamento")
    j.type_keys("CR10001\n")
    j.wait_text("Operador identificado: João Batista Ferreira")
    j.click(j.wait_for("push button", "NOVO APONTAMENTO"))
    j.wait_text("Escolha de Ordem de Produção")
    j.fill_named("Buscar OP", "26021")
    j.wait(lambda: len([b for b in j.find_all("push button", contains="OP ") if " – " in b.name]) == 1,
           "só a OP 26021 na lista")
    antes = logs_do_operador(1, 26021)
    j.click(j.wait_for("push button", "OP 26021 – Bojo Tingido Azul-marinho Tam. M"))
    dialogo = j.wait_for("dialog", "Selecione o Departamento")
    j.check_names("departamentos, com o teclado no diálogo")

    j.step("ele se afasta; outra operadora lê o crachá duas vezes")
    j.type_keys("CR10002\n")
    j.type_keys("CR10002\n")
    j.wait_text("Operador identificado: Maria Aparecida Souza")
    j.wait_gone("dialog", "Selecione o Departamento")
    j.wait_for("text", "Código do Crachá")
    if logs_do_operador(1, 26021) != antes:
        raise JourneyFailure(f"um apontamento começou sem que ninguém o escolhesse: {logs_do_operador(1, 26021)}")

    j.step("ela continua o seu apontamento; o campo de quantidade guarda 12")
    j.click(j.wait(lambda: next((b for b in j.find_all("push button", contains="OP 26012 – ")), None),
                   "o apontamento da OP 26012"))
    j.wait_text("Continuando OP 26012")
    quantidade = j.wait_for("text", "Quantidade Produzida")
    j.click(quantidade)
    j.wait(lambda: j.focused(quantidade), "o foco no campo de quantidade")
    j.type_keys("12")
    j.wait(lambda: j.text_of(quantidade) == "12", "12 no campo")
    producao = [a["qtProduzida"] for a in logs_do_operador(2, 26012)]

    j.step("o crachá de outro operador lido com o campo em foco: o campo guarda 12, a troca é perguntada")
    j.type_keys("CR10001\n")
    troca = j.wait_for("dialog", "Trocar de operador")
    j.check_names("trocar de operador")
    if j.text_of(quantidade) != "12":
        raise JourneyFailure(f"o campo de quantidade mudou: '{j.text_of(quantidade)}'")
    j.click(j.wait_for("push button", "Cancelar", root=troca))
    j.wait_gone("dialog", "Trocar de operador")
    if [a["qtProduzida"] for a in logs_do_operador(2, 26012)] != producao:
        raise JourneyFailure("algo foi registrado pela leitura do crachá")
    if j.text_of(quantidade) != "12":
        raise JourneyFailure(f"o campo de quantidade mudou: '{j.text_of(quantidade)}'")
