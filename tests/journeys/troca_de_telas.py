"""Screens change while a screen reader reads the window: the client must not crash.

A second reader goes over every object of the tree, over and over, while the journey goes from the
home to the logging page and back, and logs in to product registration and back. After each change
the journey also asks the objects it read before the change for their children by the counts they
had then, as a reader that keeps a copy of the tree does."""

from jornada import Journey, JourneyFailure

with Journey("Troca de telas com a árvore sendo lida") as j:
    leitor = j.start_reader()
    j.wait(lambda: j.reader_rounds() >= 1, "a primeira leitura completa da árvore")
    for volta in range(1, 3):
        j.step(f"volta {volta}: o apontamento e de volta ao início")
        antes = j.remember_children()
        j.press_named("Apontamento")
        j.wait_for("text", "Código do Crachá")
        j.read_remembered(antes)
        antes = j.remember_children()
        j.press_named("Início")
        j.wait_for("push button", "Acesso ao Sistema")
        j.read_remembered(antes)

        j.step(f"volta {volta}: o login leva ao cadastro de produto, e de volta")
        j.press_named("Acesso ao Sistema")
        dialogo = j.wait_for("dialog", "Autenticação Necessária")
        j.fill_named("Usuário", "engenharia", root=dialogo)
        j.fill_named("Senha", "Molde@2024", root=dialogo, role="password text")
        antes = j.remember_children()
        j.press_named("Entrar", root=dialogo)
        j.wait_for("label", "Cadastro de Produto")
        j.wait_for("text", "Buscar Produto *")
        j.read_remembered(antes)
        antes = j.remember_children()
        j.press_named("Voltar")
        j.wait_for("push button", "Acesso ao Sistema")
        j.read_remembered(antes)

    if leitor.poll() is not None:
        raise JourneyFailure(f"o leitor parou (código {leitor.returncode})")
    j.log(f"o leitor leu a árvore inteira {j.reader_rounds()} vezes")
