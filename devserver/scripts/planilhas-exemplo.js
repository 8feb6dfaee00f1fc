#!/usr/bin/env node
// Writes the sample order spreadsheets of the demo backend: one workbook with a "Planilha1"
// sheet (separate "Pedido", "Linha" and "Material" columns, the customer's name in column 4,
// issue and delivery dates where the printout formats dates; no other title may contain "pedido", "linha" or "material", since
// the client takes the rightmost title that does) and a "Planilha2" sheet (a combined "Pedido/Linha" column). Their
// order lines are the seed's featured ones, so "Importar Excel" → "Buscar OPs" finds every kind
// of answer: OPs with several sub-OPs, a product with sub-products but no sub-OP yet, OPs without
// sub-products, and lines that match no OP.
//
//   node scripts/planilhas-exemplo.js [OUT_DIR]     (default: ../assets/planilhas)

import { deflateRawSync } from 'node:zlib';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSeed, loadBaseSeed } from '../src/seed.js';

const here = dirname(fileURLToPath(import.meta.url));
const outDir = process.argv[2] ?? join(here, '..', '..', 'assets', 'planilhas');

// ---- a minimal zip writer (deflate, no extras) ---------------------------------------------
const CRC_TABLE = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(buf) {
  let c = -1;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function zip(files) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of files) {
    const data = Buffer.from(text, 'utf8');
    const packed = deflateRawSync(data);
    const nameBuf = Buffer.from(name, 'utf8');
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6); // UTF-8 names
    local.writeUInt16LE(8, 8);
    local.writeUInt32LE(0x00210000, 10); // 1980-01-01 00:00
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBuf.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(0x00210000, 12);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBuf.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBuf, packed);
    centrals.push(central, nameBuf);
    offset += local.length + nameBuf.length + packed.length;
  }
  const centralSize = centrals.reduce((n, b) => n + b.length, 0);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(centralSize, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, ...centrals, end]);
}

// ---- spreadsheet parts -----------------------------------------------------------------------
const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const colName = (i) => (i < 26 ? '' : String.fromCharCode(64 + Math.floor(i / 26))) + String.fromCharCode(65 + (i % 26));
const serial = (isoDate) => Date.parse(`${isoDate.slice(0, 10)}T00:00:00Z`) / 86400000 + 25569;

function cellXml(value, ref) {
  if (value === null || value === undefined || value === '') return '';
  if (typeof value === 'number') return `<c r="${ref}"><v>${value}</v></c>`;
  if (value instanceof Object && value.date) return `<c r="${ref}" s="1"><v>${serial(value.date)}</v></c>`;
  return `<c r="${ref}" t="inlineStr"><is><t xml:space="preserve">${esc(value)}</t></is></c>`;
}

function sheetXml(rows, widths) {
  const cols = widths.map((w, i) => `<col min="${i + 1}" max="${i + 1}" width="${w}" customWidth="1"/>`).join('');
  const body = rows
    .map((row, r) => `<row r="${r + 1}">${row.map((v, c) => cellXml(v, `${colName(c)}${r + 1}`)).join('')}</row>`)
    .join('');
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cols>${cols}</cols><sheetData>${body}</sheetData></worksheet>`;
}

function workbook(sheets) {
  const ns = 'http://schemas.openxmlformats.org';
  const files = [
    ['[Content_Types].xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="${ns}/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>${sheets.map((_, i) => `<Override PartName="/xl/worksheets/sheet${i + 1}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>`).join('')}</Types>`],
    ['_rels/.rels', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="${ns}/package/2006/relationships"><Relationship Id="rId1" Type="${ns}/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>`],
    ['xl/workbook.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="${ns}/spreadsheetml/2006/main" xmlns:r="${ns}/officeDocument/2006/relationships"><sheets>${sheets.map((s, i) => `<sheet name="${esc(s.name)}" sheetId="${i + 1}" r:id="rId${i + 1}"/>`).join('')}</sheets></workbook>`],
    ['xl/_rels/workbook.xml.rels', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="${ns}/package/2006/relationships">${sheets.map((_, i) => `<Relationship Id="rId${i + 1}" Type="${ns}/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet${i + 1}.xml"/>`).join('')}<Relationship Id="rIdS" Type="${ns}/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>`],
    ['xl/styles.xml', `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<styleSheet xmlns="${ns}/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>`],
  ];
  sheets.forEach((s, i) => files.push([`xl/worksheets/sheet${i + 1}.xml`, sheetXml(s.rows, s.widths)]));
  return zip(files);
}

// ---- the order lines, from the seed --------------------------------------------------------
const { state: st } = buildSeed(loadBaseSeed());
const linhas = [
  ['50001', 1, '10011'],
  ['50001', 2, '10012'],
  ['50002', 1, '10030'],
  ['50002', 2, '10010'],
  ['50003', 1, '10060'],
  ['50003', 2, '10040'],
  ['50004', 1, '10061'],
  ['50004', 2, '10050'],
  ['50005', 1, '10011'],
  ['50005', 2, '10030'],
  ['99999', 1, '10010'],
  ['50004', 1, '99999'],
];
const detalhes = linhas.map(([pedido, linha, material]) => {
  const op = st.ops.find((o) => o.codOpPai === null && o.numeroPedido === pedido && o.linhaPedido === linha && o.codProduto === material);
  const produto = st.produtos.find((p) => p.codigo === material);
  return {
    pedido,
    linha,
    material,
    cliente: (op?.nomeCliente ?? 'CLIENTE AVULSO SEM CADASTRO').toUpperCase(),
    descricao: produto?.descricao ?? 'Material sem cadastro',
    qtde: op?.qtdeProduzir ?? 100,
    emissao: op ? { date: op.dataEmissao } : null,
    entrega: op ? { date: op.dataPrevista } : null,
  };
});

const planilha1 = {
  name: 'Planilha1',
  widths: [14, 10, 26, 32, 7, 12, 13, 6, 13, 24],
  rows: [
    ['Pedido', 'Material', 'Descrição', 'Cliente', 'Linha', 'Qtd (pçs)', 'Data Emissão', 'Un', 'Data Entrega', 'Observação'],
    ...detalhes.map((d) => [d.pedido, d.material, d.descricao, d.cliente, d.linha, d.qtde, d.emissao, 'PC', d.entrega, '']),
  ],
};
const planilha2 = {
  name: 'Planilha2',
  widths: [14, 32, 10, 30, 16, 8, 24],
  rows: [
    ['Pedido/Linha', 'Cliente', 'Material', 'Descrição', 'Quantidade (pçs)', 'Unidade', 'Observação'],
    ...detalhes.map((d) => [`${d.pedido}/${d.linha}`, d.cliente, d.material, d.descricao, d.qtde, 'PC', '']),
  ],
};

mkdirSync(outDir, { recursive: true });
const target = join(outDir, 'pedidos_exemplo.xlsx');
writeFileSync(target, workbook([planilha1, planilha2]));
console.log(`planilha de exemplo gravada em ${target}`);
