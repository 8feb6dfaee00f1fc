"""Spreadsheet: the sample imported through the real file dialog, the OPs looked up, the last column
edited, the workbook exported through the real save dialog (and read back), and the table printed
to a PDF file through the real print dialog (and read back)."""

import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ET
import zipfile

from jornada import SOURCE_DIR, Journey, JourneyFailure

AMOSTRA = os.path.join(SOURCE_DIR, "assets", "planilhas", "pedidos_exemplo.xlsx")
NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}


def ler_xlsx(caminho):
    """Sheet name -> rows (lists of texts), read with the standard library only."""
    def coluna(ref):
        n = 0
        for ch in re.match(r"[A-Z]+", ref).group(0):
            n = n * 26 + ord(ch) - 64
        return n - 1
    with zipfile.ZipFile(caminho) as z:
        textos = []
        if "xl/sharedStrings.xml" in z.namelist():
            for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
                textos.append("".join(t.text or "" for t in si.iter(f"{{{NS['m']}}}t")))
        rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))}
        planilhas = {}
        for s in ET.fromstring(z.read("xl/workbook.xml")).find("m:sheets", NS):
            alvo = rels[s.get(f"{{{NS['r']}}}id")].lstrip("/")
            alvo = alvo if alvo.startswith("xl/") else "xl/" + alvo
            linhas = []
            for row in ET.fromstring(z.read(alvo)).iter(f"{{{NS['m']}}}row"):
                linha, col = [], -1
                for c in row.findall("m:c", NS):
                    col = coluna(c.get("r")) if c.get("r") else col + 1
                    tipo, v = c.get("t"), c.find("m:v", NS)
                    if tipo == "s":
                        texto = textos[int(v.text)]
                    elif tipo == "inlineStr":
                        texto = "".join(t.text or "" for t in c.iter(f"{{{NS['m']}}}t"))
                    else:
                        texto = v.text if v is not None and v.text else ""
                    linha += [""] * (col + 1 - len(linha))
                    linha[col] = texto
                linhas.append(linha)
            planilhas[s.get("name")] = linhas
    return planilhas


def janela(j, nome):
    """A top-level window of the client (Qt's own dialogs are windows of their own)."""
    return j.wait(lambda: next((w for w in j.children(j.app) if w.name == nome and j.showing(w)), None),
                  f"a janela '{nome}'")


with Journey("Jornada da planilha") as j:
    destino = os.path.join(j.work, "arquivos")
    os.makedirs(destino, exist_ok=True)

    j.step("Importar Excel: a amostra escolhida no diálogo de abrir arquivo")
    j.press_named("Importar Excel")
    abrir = janela(j, "Abrir")
    j.check_names("diálogo de abrir arquivo")
    j.fill_named("Nome do arquivo:", AMOSTRA, root=abrir)
    j.press_named("Abrir", root=abrir)
    dialogo = j.wait_for("dialog", "Selecione a planilha:")
    j.wait_text("pedidos_exemplo.xlsx", root=dialogo)
    j.check_names("tabela da planilha")

    j.step("Buscar OPs")
    j.press_named("Buscar OPs", root=dialogo)
    exportar = j.wait_for("push button", "Exportar Excel", root=dialogo, timeout=60)
    tabela = j.wait_for("table", root=dialogo).queryTable()
    titulos = [tabela.getColumnHeader(c).name for c in range(tabela.nColumns)]
    if titulos[:5] != ["OP", "Status", "Sub OP", "Status", "Pedido"]:
        raise JourneyFailure(f"colunas depois da busca: {titulos}")
    primeira = [tabela.getAccessibleAt(0, c).name for c in range(tabela.nColumns)]
    if primeira[:5] != ["26001", "P", "26002", "F", "50001"]:
        raise JourneyFailure(f"primeira linha depois da busca: {primeira}")
    j.check_names("tabela com as OPs")

    j.step("a última coluna editada pelo teclado")
    ultima = tabela.nColumns - 1
    j.click(tabela.getAccessibleAt(0, 4))
    j.key("End")
    j.type_keys("entregar antes")
    j.key("Return")
    j.wait(lambda: tabela.getAccessibleAt(0, ultima).name == "entregar antes", "a observação na primeira linha")

    j.step("Exportar Excel pelo diálogo de salvar; o arquivo lido de volta")
    j.press(exportar)
    salvar = janela(j, "Salvar Excel processado")
    j.check_names("diálogo de salvar")
    nome = j.find("text", "Nome do arquivo:", root=salvar)
    sugerido = j.text_of(nome)
    if not re.fullmatch(r"pedidos_exemplo_processado_\d{8}_\d{6}\.xlsx", sugerido):
        raise JourneyFailure(f"nome sugerido: {sugerido}")
    salvo = os.path.join(destino, sugerido)
    j.fill(nome, salvo)
    j.press_named("Salvar", root=salvar)
    j.wait_text("Excel exportado com sucesso!")
    livro = ler_xlsx(salvo)
    if list(livro) != ["Planilha1", "Planilha2"]:
        raise JourneyFailure(f"planilhas do arquivo salvo: {list(livro)}")
    linhas = livro["Planilha1"]
    if linhas[0][:5] != titulos[:5] or linhas[1][:5] != primeira[:5] or linhas[1][-1] != "entregar antes":
        raise JourneyFailure(f"arquivo salvo: {linhas[:2]}")
    if len(linhas) != tabela.nRows + 1:
        raise JourneyFailure(f"o arquivo tem {len(linhas) - 1} linhas; a tabela, {tabela.nRows}")

    j.step("Imprimir para um arquivo PDF pelo diálogo de impressão")
    j.press_named("Imprimir", root=dialogo)
    previa = j.wait_for("dialog", "Imprimir: pedidos_exemplo.xlsx")
    j.wait_text("Página 1 de", root=previa)
    j.check_names("prévia da impressão")
    j.press_named("Imprimir", root=previa)
    imprimir = janela(j, "Imprimir")
    j.check_names("diálogo de impressão")
    impressora = j.find("combo box", root=imprimir)
    if impressora.name != "Imprimir para arquivo (PDF)":
        j.choose(impressora, "Imprimir para arquivo (PDF)")
    pdf = os.path.join(destino, "tabela.pdf")
    j.fill_named("Arquivo de saída:", pdf, root=imprimir)
    j.press_named("Imprimir", root=imprimir)

    def texto_do_pdf():
        if not os.path.exists(pdf) or not shutil.which("pdftotext"):
            return None
        r = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True)
        return r.stdout if r.returncode == 0 and "%%EOF" in open(pdf, "rb").read()[-64:].decode("latin-1") else None
    if not shutil.which("pdftotext"):
        raise JourneyFailure("pdftotext is missing (Debian package poppler-utils)")
    texto = j.wait(texto_do_pdf, "o PDF impresso")
    palavras = set(texto.split())
    # The titles, the OPs, sub-OPs and orders of the table, and the edited note (a wrapped cell).
    esperadas = {"OP", "Status", "Pedido", "Observação", "entregar", "antes"}
    esperadas |= {tabela.getAccessibleAt(r, c).name for r in range(tabela.nRows) for c in (0, 2, 4)}
    esperadas -= {"", "-", "N/A", "Não encontrado"}
    faltam = sorted(p for p in esperadas if p not in palavras)
    if faltam:
        raise JourneyFailure(f"o PDF impresso não tem {faltam}:\n{texto[:1500]}")
