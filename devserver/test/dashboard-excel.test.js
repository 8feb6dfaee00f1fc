// Dashboard statistics (computed from the fixture's loggings) and the spreadsheet batch lookup.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, fixtureSeed, rest } from './helpers.js';

let srv;
before(async () => {
  srv = await startServer({ seed: fixtureSeed });
});
after(() => srv.close());

const MARCO = 'startDate=2025-03-01T00%3A00%3A00.000&endDate=2025-03-31T23%3A59%3A59.000';
const FEVEREIRO = 'startDate=2025-02-01T00:00:00.000&endDate=2025-02-28T23:59:59.000';

test('OP status figures for a period and for all time', async (t) => {
  const cases = [
    // March: OPs 1001, 1003, 1004, 1005 (emitted or logged); finished pieces: 30 of OP 1004 (no cycle);
    // OP 1003 has not reached its last department. Scrap in March: 3.
    [MARCO, { totalOPs: 4, opsAbertas: 4, opsFechadas: 0, quantidadeTotalProduzida: 30, quantidadeTotalProgramada: 780, quantidadeRefugada: 3, taxaRefugo: '9.09', opsProduzidas: 1 }],
    [FEVEREIRO, { totalOPs: 1, opsAbertas: 0, opsFechadas: 1, quantidadeTotalProduzida: 50, quantidadeTotalProgramada: 50, quantidadeRefugada: 2, taxaRefugo: '3.85', opsProduzidas: 1 }],
    ['', { totalOPs: 5, opsAbertas: 4, opsFechadas: 1, quantidadeTotalProduzida: 80, quantidadeTotalProgramada: 830, quantidadeRefugada: 5, taxaRefugo: '5.88', opsProduzidas: 2 }],
    // A period that ends at 00:00 of its last day still includes that day.
    ['startDate=2025-03-19T00:00:00.000&endDate=2025-03-19T00:00:00.000', { totalOPs: 1, opsAbertas: 1, opsFechadas: 0, quantidadeTotalProduzida: 30, quantidadeTotalProgramada: 80, quantidadeRefugada: 0, taxaRefugo: '0.00', opsProduzidas: 1 }],
  ];
  for (const [q, expected] of cases) {
    await t.test(q || 'no dates', async () => {
      const r = await rest(srv.url, 'GET', `/api/dashboard/producao${q ? `?${q}` : ''}`);
      assert.equal(r.status, 200);
      assert.deepEqual(r.body.data, expected);
    });
  }
});

test('production per department in March', async () => {
  const r = await rest(srv.url, 'GET', `/api/dashboard/producao/departamentos?${MARCO}`);
  assert.equal(r.status, 200);
  assert.deepEqual(r.body.data, [
    { codigoDepartamento: 20, nomeDepartamento: 'Moldagem', totalApontamentos: 1, quantidadeProduzida: 30, quantidadeRefugada: 0, data: '2025-03-19' },
    { codigoDepartamento: 40, nomeDepartamento: 'Tingir', totalApontamentos: 1, quantidadeProduzida: 120, quantidadeRefugada: 3, data: '2025-03-05' },
    { codigoDepartamento: 50, nomeDepartamento: 'Revisão', totalApontamentos: 1, quantidadeProduzida: 30, quantidadeRefugada: 0, data: '2025-03-18' },
  ]);
});

test('OPs of a department carry their status there: P, F or FAT', async () => {
  const ops = async (codDepto, q) => (await rest(srv.url, 'GET', `/api/dashboard/producao/departamentos/${codDepto}/ops?${q}`)).body.data;
  assert.deepEqual(await ops(20, FEVEREIRO), [
    { codigoOp: 1002, quantidadePedido: 50, quantidadeProduzir: 50, quantidadeReservada: 0, quantidadeJaProduzida: 50, quantidadeRestante: 0, status: 'FAT', semana: 8 },
  ]);
  const tingir = await ops(40, MARCO);
  assert.deepEqual(tingir.map((o) => [o.codigoOp, o.quantidadeJaProduzida, o.quantidadeRestante, o.status]), [[1003, 120, 80, 'P']]);
  assert.deepEqual(await ops(30, MARCO), []);
});

test('details of an OP in a department', async () => {
  const r = await rest(srv.url, 'GET', '/api/dashboard/ops/1002/departamento/20');
  assert.equal(r.status, 200);
  assert.deepEqual(r.body.data, {
    codigoOp: 1002,
    numeroPedido: '7000',
    status: 'FAT',
    dataEntrega: '2025-02-20',
    nomeCliente: 'Cliente Teste Ltda',
    operador: 'João Batista Ferreira',
    dataInicio: '2025-02-10',
    dataFim: '2025-02-10',
    perdas: 2,
    avaliacaoQualidade: 'Aprovado',
  });
  const running = (await rest(srv.url, 'GET', '/api/dashboard/ops/1004/departamento/20')).body.data;
  assert.deepEqual([running.status, running.dataFim, running.avaliacaoQualidade], ['P', null, null]);
});

test('monthly production covers the twelve months up to the current one', async () => {
  const r = await rest(srv.url, 'GET', '/api/dashboard/producao/monthly');
  assert.equal(r.status, 200);
  assert.equal(r.body.success, true);
  assert.equal(r.body.data.length, 12);
  assert.deepEqual(r.body.data[0], { monthName: 'Abr/24', quantity: 0, month: 4, year: 2024 });
  assert.deepEqual(r.body.data.slice(-2), [
    { monthName: 'Fev/25', quantity: 50, month: 2, year: 2025 },
    { monthName: 'Mar/25', quantity: 30, month: 3, year: 2025 },
  ]);
});

test('dashboard errors: bad dates 400, unknown OP or department 404', async (t) => {
  const cases = [
    ['/api/dashboard/producao?startDate=ontem', 400],
    ['/api/dashboard/producao/departamentos?endDate=2025-13-45', 400],
    ['/api/dashboard/producao/departamentos/77/ops', 404],
    ['/api/dashboard/producao/departamentos/abc/ops', 400],
    ['/api/dashboard/ops/999/departamento/20', 404],
    ['/api/dashboard/ops/1002/departamento/77', 404],
    ['/api/dashboard/nada', 404],
  ];
  for (const [path, status] of cases) {
    await t.test(path, async () => assert.equal((await rest(srv.url, 'GET', path)).status, status));
  }
  assert.equal((await rest(srv.url, 'POST', '/api/dashboard/producao', {})).status, 405);
});

test('each statistics route refuses a malformed date with 400', async (t) => {
  const routes = ['/api/dashboard/producao', '/api/dashboard/producao/departamentos', '/api/dashboard/producao/departamentos/20/ops'];
  const bad = ['ontem', '1', '2025', '2025-02-30T00:00:00.000', '2025-13-01T00:00:00.000', '2025-03-01T24:00:00.000', 'Mar 1 2025', '2025-03-01T00:00:00.000x'];
  for (const route of routes) {
    for (const value of bad) {
      for (const name of ['startDate', 'endDate']) {
        await t.test(`${route} ${name}=${value}`, async () => {
          const r = await rest(srv.url, 'GET', `${route}?${name}=${encodeURIComponent(value)}`);
          assert.equal(r.status, 400);
        });
      }
    }
    await t.test(`${route} accepts the client's dates`, async () => {
      assert.equal((await rest(srv.url, 'GET', `${route}?${MARCO}`)).status, 200);
      assert.equal((await rest(srv.url, 'GET', `${route}?startDate=2024-02-29T00:00:00.000&endDate=2024-02-29T23:59:59.000`)).status, 200);
    });
  }
});

test('batch lookup answers one result per item, in order', async () => {
  const itens = [
    { pedido: '7000', linha: 3, material: '10040' }, // OP 1003 with its child OP 1005
    { pedido: '9999', linha: 1, material: '10010' }, // no such order line; the product has sub-products
    { pedido: ' 7000 ', linha: 2, material: '10050' }, // OP 1002, blanks around the order number
    { pedido: '7000', linha: 1, material: 'XYZ' }, // order line exists, other material
  ];
  const r = await rest(srv.url, 'POST', '/api/excel-op/buscar-lote', { itens });
  assert.equal(r.status, 200);
  const res = r.body.resultados;
  assert.deepEqual(res.map((x) => [x.pedido, x.linha, x.material]), itens.map((i) => [i.pedido, i.linha, i.material]));
  assert.deepEqual(
    res.map((x) => [x.codOp, x.status, x.subOps.map((s) => [s.codOp, s.status]), x.encontrado, x.temSubproduto, x.dataEntrega]),
    [
      [1003, 'P', [[1005, 'A']], true, false, '2025-04-10'],
      [null, null, [], false, true, null],
      [1002, 'F', [], true, false, '2025-02-20'],
      [null, null, [], false, false, null],
    ],
  );
  assert.deepEqual([res[0].codOpSubproduto, res[0].statusSubproduto], [1005, 'A']);
});

test('batch lookup refuses malformed requests with 400', async (t) => {
  const cases = [
    ['not JSON', 'itens: []'],
    ['no itens', {}],
    ['line not an integer', { itens: [{ pedido: '1', linha: '1', material: 'A' }] }],
    ['empty order', { itens: [{ pedido: '', linha: 1, material: 'A' }] }],
    ['missing material', { itens: [{ pedido: '1', linha: 1 }] }],
  ];
  for (const [name, body] of cases) {
    await t.test(name, async () => assert.equal((await rest(srv.url, 'POST', '/api/excel-op/buscar-lote', body)).status, 400));
  }
});
