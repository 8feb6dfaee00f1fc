// The demo data: what the client's screens need to show something real, consistency with
// the production rules, determinism, and valid PDF files.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildSeed } from '../src/seed.js';
import { makeDrawingPdf } from '../src/pdf.js';
import { cicloDaOp, progressoDepartamentos, atualizarStatusOp, isAtivo } from '../src/domain.js';
import { producaoStats, producaoPorDepartamentos, opsPorDepartamento, producaoMensal } from '../src/rest/dashboard.js';
import { base, NOW } from './helpers.js';

/** Checks a PDF's cross-reference table: every offset points at its object. */
function assertValidPdf(buf) {
  const text = buf.toString('latin1');
  assert.ok(text.startsWith('%PDF-1.'));
  assert.ok(text.trimEnd().endsWith('%%EOF'));
  const startxref = Number(/startxref\n(\d+)\n%%EOF\s*$/.exec(text)[1]);
  assert.equal(text.slice(startxref, startxref + 4), 'xref');
  const [, first, count] = /^xref\n(\d+) (\d+)\n/.exec(text.slice(startxref));
  assert.equal(Number(first), 0);
  const entries = text.slice(startxref).split('\n').slice(2, 2 + Number(count));
  entries.forEach((e, i) => {
    assert.equal(e.length, 19, 'each entry is 20 bytes with its line end');
    if (i === 0) return;
    const off = Number(e.slice(0, 10));
    assert.equal(text.slice(off, off + `${i} 0 obj`.length), `${i} 0 obj`, `object ${i}`);
  });
  const m = /<< \/Length (\d+) >>\nstream\n/.exec(text);
  const start = m.index + m[0].length;
  assert.equal(text.slice(start + Number(m[1]), start + Number(m[1]) + 'endstream'.length), 'endstream');
  assert.match(text, /\/Root 1 0 R/);
}

test('generated drawings are valid PDFs, also with accents and parentheses in the texts', () => {
  assertValidPdf(makeDrawingPdf({ title: 'Bojo (teste) \\ Ação', code: 'FT-1', notes: ['Medidas em mm', 'Espessura ≥ 3'] }));
  for (const f of buildSeed(base, NOW).files) assertValidPdf(f.data);
});

test('the demo data has what the screens need', () => {
  const { state: st, files } = buildSeed(base, NOW);
  const deptosAtivos = st.departamentos.filter((d) => isAtivo(d.ativo));
  assert.ok(deptosAtivos.length >= 4);
  assert.ok(new Set(st.ciclos.map((c) => c.etapas.length)).size >= 3, 'cycles of different lengths');
  assert.ok(st.maquinas.length >= 8);
  assert.ok(new Set(st.maquinas.map((m) => m.codDepto)).size >= 4);

  const ops = st.ops;
  assert.ok(ops.length >= 60);
  for (const s of ['A', 'P', 'F']) assert.ok(ops.some((o) => o.status === s), `status ${s}`);
  assert.ok(ops.filter((o) => o.codOpPai === null && o.status !== 'F').length > 50, 'more available OPs than the client lists');
  assert.ok(ops.some((o) => o.codOpPai !== null));
  assert.ok(ops.some((o) => o.status !== 'F' && cicloDaOp(st, o) === null), 'OPs without cycle');
  assert.ok(ops.some((o) => o.faturado));

  const crachas = st.operadores.map((o) => o.codCracha);
  assert.ok(st.operadores.length >= 5 && new Set(crachas).size === crachas.length);
  assert.ok(st.operadores.some((o) => o.ativo === 'N'));
  assert.ok(st.defeitos.length > 0 && st.motivosParada.length > 0);

  const temBom = (u) => u.groups.map((g) => st.grupos.find((x) => x.groupId === g).description).includes('produto-BOM');
  assert.ok(st.usuarios.some((u) => isAtivo(u.active) && temBom(u)));
  assert.ok(st.usuarios.some((u) => isAtivo(u.active) && !temBom(u)));

  const names = new Set(files.map((f) => f.name));
  for (const n of [...st.complementos.map((c) => c.prodImagem), ...st.fichas.map((f) => f.imagem)].filter(Boolean)) assert.ok(names.has(n), n);
});

test('the generated production obeys the rules the server applies, whatever the day', () => {
  for (const now of [NOW, new Date('2025-01-01T00:30:00Z'), new Date('2024-02-29T12:00:00Z')]) {
    const { state: st } = buildSeed(base, now);
    checkProduction(st, now);
  }
});

function checkProduction(st, now) {
  for (const op of st.ops) {
    assert.equal(atualizarStatusOp(st, { ...op, status: 'A' }), op.status, `status of OP ${op.codOp}`);
    for (const d of progressoDepartamentos(st, op)) {
      assert.ok(d.qtdeProduzida <= d.qtdeMaxima, `OP ${op.codOp} department ${d.codDepto} over its limit`);
    }
  }
  const abertos = st.apontamentos.filter((a) => a.status === 'A');
  assert.ok(abertos.length >= 4);
  for (const a of abertos) assert.ok(st.timerSessions.some((s) => s.idApProd === a.idApProd && s.codMaq === a.codMaq));
  for (const a of st.apontamentos) {
    const ini = Date.parse(`${a.dtIniProd}T${a.hrIniProd}Z`);
    assert.ok(ini <= now.getTime(), `logging ${a.idApProd} starts in the future`);
    if (a.dtFimProd) assert.ok(Date.parse(`${a.dtFimProd}T${a.hrFimProd}Z`) >= ini, `logging ${a.idApProd} ends before it starts`);
  }
}

test('the dashboard has data for the current month, even on its first hour', () => {
  for (const now of [NOW, new Date('2025-06-01T01:00:00Z'), new Date('2025-12-31T23:00:00Z')]) {
    const { state: st } = buildSeed(base, now);
    const y = now.getUTCFullYear();
    const m = String(now.getUTCMonth() + 1).padStart(2, '0');
    const query = new URLSearchParams({ startDate: `${y}-${m}-01T00:00:00.000`, endDate: `${now.toISOString().slice(0, 10)}T23:59:59.000` });
    assert.ok(producaoStats(st, query).quantidadeTotalProduzida > 0, now.toISOString());
    assert.ok(producaoPorDepartamentos(st, query).length > 0);
  }
});

test('a fresh start shows a lively current month: sections, OPs in every status, twelve months', () => {
  // (On the first hours of a month only the loggings of those hours fall in it.)
  for (const now of [NOW, new Date('2025-06-15T10:00:00Z'), new Date('2025-12-31T23:00:00Z')]) {
    const { state: st } = buildSeed(base, now);
    const y = now.getUTCFullYear();
    const m = String(now.getUTCMonth() + 1).padStart(2, '0');
    const query = new URLSearchParams({ startDate: `${y}-${m}-01T00:00:00.000`, endDate: `${now.toISOString().slice(0, 10)}T23:59:59.000` });
    const deps = producaoPorDepartamentos(st, query);
    const nomes = deps.map((d) => d.nomeDepartamento);
    assert.ok(nomes.includes('Tingir') && nomes.includes('Enfestar'), `${now.toISOString()}: ${nomes}`);
    const status = new Set(deps.flatMap((d) => opsPorDepartamento(st, query, String(d.codigoDepartamento)).map((o) => o.status)));
    for (const s of ['P', 'F', 'FAT']) assert.ok(status.has(s), `${now.toISOString()}: no OP in ${s}`);
    const stats = producaoStats(st, query);
    assert.ok(stats.opsAbertas > 0 && stats.opsProduzidas > 0, now.toISOString());
    assert.equal(producaoMensal(st, now).filter((mes) => mes.quantity > 0).length, 12, now.toISOString());
  }
});

test('the same day gives the same data', () => {
  assert.deepEqual(buildSeed(base, NOW).state, buildSeed(base, NOW).state);
});
