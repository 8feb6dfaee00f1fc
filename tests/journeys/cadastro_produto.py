"""Product registration: login by keyboard, a product chosen and saved with a subproduct type, a BOM
line added, edited and deleted, complementary data with a picture PDF chosen in the real file
dialog, a production time, quality and shipping data, a technical sheet with its drawing; then the
product opened again and every tab checked."""

import os

from jornada import Journey, JourneyFailure

PRODUTO = "10061"  # a product of the demo backend with nothing registered yet
R = "/api/produto-modelo"
PDF = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
       b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")


def entrar(j):
    """The login, by keyboard: the user, Tab, the password, Enter."""
    j.press_named("Acesso ao Sistema")
    dialogo = j.wait_for("dialog", "Autenticação Necessária")
    j.check_names("login")
    j.check_tab_order(dialogo, "login")
    usuario = j.wait_for("text", "Usuário", root=dialogo)
    j.focus(usuario)
    j.key("ctrl+a")
    j.type_keys("engenharia")
    j.key("Tab")
    senha = j.find("password text", "Senha", root=dialogo)
    j.wait(lambda: j.focused(senha), "o foco na senha depois de Tab")
    j.key("ctrl+a")
    j.type_keys("Molde@2024")
    j.key("Return")
    j.wait_for("text", "Buscar Produto *")


def escolher_produto(j):
    busca = j.wait_for("text", "Buscar Produto *")
    j.fill(busca, PRODUTO)
    j.wait(lambda: any(j.role(o) == "list item" and (o.name or "").startswith(PRODUTO + " - ") for o in j.walk()),
           "o produto entre as opções")
    j.key("Down")
    j.key("Return")
    j.wait_text("Informações do Produto (Somente Leitura)")
    j.wait_text(f"Código: {PRODUTO}")


def enviar_pdf(j, botao, caminho):
    """Upload PDF: the file chosen in Qt's file dialog."""
    j.press(botao)
    arquivo = j.wait(lambda: next((w for w in j.children(j.app) if w.name == "Selecione o arquivo PDF"
                                   and j.showing(w)), None), "o diálogo de abrir arquivo")
    j.check_names("diálogo de abrir o PDF")
    j.fill_named("Nome do arquivo:", caminho, root=arquivo)
    j.press_named("Abrir", root=arquivo)
    j.wait_text("PDF enviado e salvo com sucesso!")


with Journey("Jornada do cadastro de produto") as j:
    foto = os.path.join(j.work, "foto_almofada.pdf")
    desenho = os.path.join(j.work, "desenho_almofada.pdf")
    for caminho in (foto, desenho):
        with open(caminho, "wb") as f:
            f.write(PDF)

    j.step("login pelo teclado")
    entrar(j)
    j.check_names("cadastro de produto")

    j.step("o produto escolhido e salvo com o tipo de subproduto")
    escolher_produto(j)
    j.choose(j.find_labelled("combo box", "Tipo de Subproduto"), "3 - Forro")
    j.check_names("dados gerais")
    j.press_named("Salvar e Avançar")
    j.wait_text("Produto vinculado! Avance para a próxima etapa.")
    j.wait_for("label", "Editando Produto")

    j.step("estrutura: uma linha adicionada")
    j.wait_text("Estrutura Vazia")
    j.press_named("Adicionar")
    dialogo = j.wait_for("dialog", "Adicionar Componente")
    j.check_names("componente da estrutura")
    j.check_tab_order(dialogo, "componente da estrutura")
    j.fill_named("Produto Componente *", "30002", root=dialogo)
    j.wait(lambda: any(j.role(o) == "list item" and (o.name or "").startswith("30002 - ") for o in j.walk()),
           "o componente entre as opções")
    j.key("Down")
    j.key("Return")
    j.wait_text("30002 - Espuma PU 5 mm", root=dialogo)
    j.fill_named("Quantidade *", "1.5", root=dialogo)
    j.choose(j.find_labelled("combo box", "Unidade de Medida *", root=dialogo), "M2 - Metro quadrado")
    j.fill_named("Perda Percentual (%)", "3", root=dialogo)
    j.press(j.find_all("push button", "Adicionar", root=dialogo)[-1])
    j.wait_gone("dialog", "Adicionar Componente")
    lista = j.wait_for("list", "Componentes da estrutura")
    linha = j.wait(lambda: next((i for i in j.children(lista) if i.name.startswith("30002 - ")), None), "a linha nova")
    if linha.name != "30002 - Espuma PU 5 mm, Qtde: 1.5, Unidade: M2, Perda: 3%":
        raise JourneyFailure(f"linha da estrutura: {linha.name}")

    j.step("estrutura: a linha editada pelo menu")
    j.click(linha)
    j.key("Menu")
    j.press(j.wait_for("push button", "Editar"))
    dialogo = j.wait_for("dialog", "Editar Componente")
    j.fill_named("Quantidade *", "2.25", root=dialogo)
    j.press_named("Atualizar", root=dialogo)
    j.wait_gone("dialog", "Editar Componente")
    linha = j.wait(lambda: next((i for i in j.children(lista) if i.name.startswith("30002 - Espuma PU 5 mm, Qtde: 2.25")),
                                None), "a linha com a quantidade nova")
    bom = j.http("GET", f"{R}/bom/{PRODUTO}")
    if [(b["produtoComp"], b["quantidade"], b["perdaPercentual"]) for b in bom] != [("30002", "2.25", "3")]:
        raise JourneyFailure(f"estrutura guardada: {bom}")

    j.step("estrutura: a linha excluída")
    j.click(linha)
    j.key("Menu")
    j.press(j.wait_for("push button", "Excluir"))
    dialogo = j.wait_for("dialog", "Confirmar Exclusão")
    j.wait_text('Deseja realmente excluir o componente "Espuma PU 5 mm"?', root=dialogo)
    j.press_named("Excluir", root=dialogo)
    j.wait_text("Componente excluído com sucesso!")
    j.wait_text("Estrutura Vazia")

    j.step("complementos, com a imagem do produto escolhida no diálogo de arquivo")
    j.press_named("COMPLEMENTOS")
    j.wait_text("Tipo Subproduto: Forro")
    j.press_named("Editar Complementos")
    dialogo = j.wait_for("dialog", "Editar Complementos")
    j.check_names("complementos")
    j.check_tab_order(dialogo, "complementos")
    j.fill_named("Depósito", "ALM-02 Almofadas", root=dialogo)
    j.choose(j.find_labelled("combo box", "Tipo Material", root=dialogo), "Malha")
    j.choose(j.find_labelled("combo box", "Ciclo", root=dialogo), "Ciclo Moldagem Padrão")
    j.choose(j.find_labelled("combo box", "Cor", root=dialogo), "Preto")
    j.press_named("Salvar", root=dialogo)
    j.wait_text("Complementos salvos com sucesso!")
    j.wait_text("Cor: Preto")
    enviar_pdf(j, j.wait_for("push button", "Upload PDF"), foto)
    j.wait_for("label", contains="foto_almofada")

    j.step("produção: um tempo por máquina")
    j.press_named("PRODUÇÃO")
    j.wait_text("Nenhum tempo de produção cadastrado.")
    j.press_named("Adicionar")
    dialogo = j.wait_for("dialog", "Adicionar Tempo de Produção")
    j.check_names("tempo de produção")
    j.check_tab_order(dialogo, "tempo de produção")
    j.choose(j.find_labelled("combo box", "Máquina *", root=dialogo), "Moldadeira Térmica MT-02")
    j.fill_named("Tempo (HH:MM:SS)", "00:03:30", root=dialogo)
    j.press_named("Salvar", root=dialogo)
    j.wait_text("Tempo de produção adicionado!")
    j.wait_text("Tempo: 00:03:30")

    j.step("qualidade e expedição")
    j.press_named("QUALIDADE & EXPEDIÇÃO")
    j.press(j.wait_for("push button", "Configurar Qualidade"))
    dialogo = j.wait_for("dialog", "Cadastrar Qualidade")
    j.check_names("qualidade")
    j.fill_named("Cota Controlada", "Altura 40 mm", root=dialogo)
    j.press_named("Salvar", root=dialogo)
    j.wait_text("Qualidade salva com sucesso!")
    j.press(j.wait_for("push button", "Configurar Expedição"))
    dialogo = j.wait_for("dialog", "Cadastrar Expedição")
    j.check_names("expedição")
    j.check_tab_order(dialogo, "expedição")
    for campo, valor in (("Qtd Peças/Caixa", "50"), ("Tamanho Caixa", "3"), ("Altura", "12.5"),
                         ("Largura", "30"), ("Espessura", "2.5"), ("Peso Líquido", "0.35")):
        j.fill_named(campo, valor, root=dialogo)
    j.press_named("Salvar", root=dialogo)
    j.wait_text("Expedição salva com sucesso!")

    j.step("ficha técnica com o desenho")
    j.press_named("FICHA TÉCNICA")
    j.wait_text("Nenhuma ficha técnica")
    j.press_named("Adicionar")
    dialogo = j.wait_for("dialog", "Adicionar Ficha Técnica")
    j.check_names("ficha técnica")
    j.check_tab_order(dialogo, "ficha técnica")
    for campo, valor in (("Código da Ficha", "FT-10061"), ("Número da Revisão", "2"), ("Data", "2026-03-05"),
                         ("Ações", "Conferir a costura da alça")):
        j.fill_named(campo, valor, root=dialogo)
    j.press_named("Salvar", root=dialogo)
    j.wait_text("Ficha técnica adicionada!")
    j.wait_text("Ficha: FT-10061")
    enviar_pdf(j, j.wait_for("push button", "Upload PDF"), desenho)
    j.wait_for("label", contains="desenho_almofada")

    j.step("o que o servidor guardou")
    if j.http("GET", f"{R}/bom/{PRODUTO}") != []:
        raise JourneyFailure("a linha excluída continua na estrutura")
    guardado = {
        "complementos": j.http("GET", f"{R}/complementos/{PRODUTO}"),
        "tempo": j.http("GET", f"{R}/tempo-producao/{PRODUTO}"),
        "qualidade": j.http("GET", f"{R}/qualidade/{PRODUTO}"),
        "expedicao": j.http("GET", f"{R}/expedicao/{PRODUTO}"),
        "ficha": j.http("GET", f"{R}/ficha/{PRODUTO}"),
    }
    def codigo(lista, descricao, chave="codigo"):
        return next(x[chave] for x in j.http("GET", f"{R}/{lista}") if x["descricao"] == descricao)
    c = guardado["complementos"]
    esperado = ("ALM-02 Almofadas", 3, codigo("tipo-material", "Malha"),
                codigo("ciclos", "Ciclo Moldagem Padrão", "codCiclo"), codigo("cores", "Preto"))
    falhas = []
    if (c["deposito"], c["tipoSubproduto"], c["tipoMaterial"], c["idCiclo"], c["idCor"]) != esperado or \
            "foto_almofada" not in (c["prodImagem"] or ""):
        falhas.append(("complementos", c))
    if [(t["idMaquina"], t["tempo"]) for t in guardado["tempo"]] != [(202, "00:03:30")]:
        falhas.append(("tempo", guardado["tempo"]))
    if guardado["qualidade"]["cotaControlada"] != "Altura 40 mm":
        falhas.append(("qualidade", guardado["qualidade"]))
    e = guardado["expedicao"]
    if (e["qtdPcCx"], e["tamCx"], e["altura"], e["largura"], e["espessura"]) != (50, 3, 12.5, 30, 2.5):
        falhas.append(("expedição", e))
    fichas = guardado["ficha"]
    if len(fichas) != 1 or fichas[0]["codigoFicha"] != "FT-10061" or "desenho_almofada" not in (fichas[0].get("imagem") or ""):
        falhas.append(("ficha", fichas))
    if falhas:
        raise JourneyFailure(f"guardado diferente do feito: {falhas}")

    j.step("o produto aberto de novo: cada aba")
    j.press_named("Voltar")
    j.wait_for("push button", "Acesso ao Sistema")
    entrar(j)
    escolher_produto(j)
    j.press_named("Salvar e Avançar")
    j.wait_text("Estrutura Vazia")
    j.press_named("COMPLEMENTOS")
    for texto in ("Depósito: ALM-02 Almofadas", "Tipo Material: Malha", "Ciclo: Ciclo Moldagem Padrão",
                  "Tipo Subproduto: Forro", "Cor: Preto"):
        j.wait_text(texto)
    j.wait_for("label", contains="foto_almofada")
    j.press_named("PRODUÇÃO")
    j.wait_text("Máquina 202")
    j.wait_text("Tempo: 00:03:30")
    j.press_named("QUALIDADE & EXPEDIÇÃO")
    for texto in ("Cota Controlada: Altura 40 mm", "Peças/Caixa: 50", "Tamanho Caixa: 3", "Altura: 12.5",
                  "Largura: 30.0", "Espessura: 2.5", "Peso Líquido: 0.35"):
        j.wait_text(texto)
    j.press_named("FICHA TÉCNICA")
    j.wait_text("Ficha: FT-10061")
    j.wait_text("Revisão: 2 - Data: 2026-03-05")
    j.wait_for("label", contains="desenho_almofada")
    j.press_named("DADOS GERAIS")
    j.wait(lambda: j.find_labelled("combo box", "Tipo de Subproduto") is not None and
           j.find_labelled("combo box", "Tipo de Subproduto").name == "3 - Forro", "o tipo de subproduto guardado")
    j.check_names("produto aberto de novo")
