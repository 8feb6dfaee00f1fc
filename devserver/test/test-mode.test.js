// Test mode: reset to the seed and fault injection; without it the routes do not exist.

import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startServer, fixtureSeed, gql, gqlOk, gqlRaw, rest } from './helpers.js';
import { DOC } from './documents.js';

let srv;
before(async () => {
  srv = await startServer({ seed: fixtureSeed, testMode: true });
});
after(() => srv.close());
beforeEach(() => rest(srv.url, 'POST', '/__test__/reset'));

const fault = (desc) => rest(srv.url, 'POST', '/__test__/fault', desc);
const badge = (codCracha) => gql(srv.url, DOC.buscarOperadorPorCracha, { codCracha });

test('reset brings back the seed data', async () => {
  await gqlOk(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 10, qtRefugo: 0 } });
  assert.equal(srv.app.store.state.apontamentos.find((a) => a.idApProd === 5).qtProduzida, 40);
  const r = await rest(srv.url, 'POST', '/__test__/reset');
  assert.deepEqual([r.status, r.body.success], [200, true]);
  assert.equal(srv.app.store.state.apontamentos.find((a) => a.idApProd === 5).qtProduzida, 30);
});

test('a status fault on a REST path answers that status for the given number of times', async () => {
  const f = await fault({ path: '/api/dashboard/producao', status: 503, times: 2 });
  assert.equal(f.status, 201);
  assert.equal((await rest(srv.url, 'GET', '/api/dashboard/producao')).status, 503);
  assert.equal((await rest(srv.url, 'GET', '/api/dashboard/producao/departamentos')).status, 200); // other path
  assert.equal((await rest(srv.url, 'GET', '/api/dashboard/producao')).status, 503);
  assert.equal((await rest(srv.url, 'GET', '/api/dashboard/producao')).status, 200);
});

test('a GraphQL fault can match one root field', async () => {
  await fault({ field: 'buscarOperadorPorCracha', status: 500 });
  assert.equal((await badge('CR10001')).status, 500);
  assert.equal((await gql(srv.url, DOC.defeitos)).status, 200);
  await fault({ field: 'defeitos', graphqlError: 'Banco de dados indisponível', times: 1 });
  const r = await gql(srv.url, DOC.defeitos);
  assert.deepEqual([r.status, r.body.errors[0].message], [200, 'Banco de dados indisponível']);
  assert.equal((await gql(srv.url, DOC.defeitos)).body.errors, undefined);
});

test('a malformed fault sends a body that is not JSON', async () => {
  await fault({ path: '/api/excel-op/buscar-lote', malformed: true, times: 1 });
  const r = await rest(srv.url, 'POST', '/api/excel-op/buscar-lote', { itens: [] });
  assert.equal(r.status, 200);
  assert.equal(r.body, undefined);
  assert.throws(() => JSON.parse(r.text));
});

test('an html fault answers a page as a reverse proxy does, 502 unless a status is given', async () => {
  const page = '<html><body><h1>502 Bad Gateway</h1></body></html>';
  await fault({ path: '/api/produto-modelo/tipo-subproduto', html: page, times: 1 });
  const r = await rest(srv.url, 'GET', '/api/produto-modelo/tipo-subproduto');
  assert.deepEqual([r.status, r.text], [502, page]);
  assert.match(r.headers.get('content-type'), /^text\/html/);
  await fault({ path: '/api/produto-modelo/cores', html: '<p>manutenção</p>', status: 503, times: 1 });
  assert.equal((await rest(srv.url, 'GET', '/api/produto-modelo/cores')).status, 503);
  assert.equal((await rest(srv.url, 'GET', '/api/produto-modelo/cores')).status, 200);
  assert.equal((await fault({ path: '/x', html: 7 })).status, 400);
});

test('a gateway fault answers the error page of the proxy in front, without running the write', async (t) => {
  const producao = () => srv.app.store.state.apontamentos.find((a) => a.idApProd === 5).qtProduzida;
  const titles = { 502: '502 Bad Gateway', 503: '503 Service Temporarily Unavailable', 504: '504 Gateway Time-out' };
  for (const status of [502, 503, 504]) {
    await t.test(String(status), async () => {
      await fault({ field: 'registrarProducaoParcial', gateway: status, times: 1 });
      const r = await gqlRaw(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 7, qtRefugo: 0 } });
      assert.equal(r.status, status);
      assert.match(r.headers.get('content-type'), /^text\/html/);
      assert.equal(r.body, undefined);
      assert.ok(r.text.includes(`<title>${titles[status]}</title>`) && r.text.includes(`<h1>${titles[status]}</h1>`) && r.text.includes('nginx'), r.text);
      assert.equal(producao(), 30);
    });
  }
  await t.test('on a REST path', async () => {
    await fault({ path: '/api/produto-modelo/tipo-subproduto', gateway: 502, times: 1 });
    const r = await rest(srv.url, 'POST', '/api/produto-modelo/tipo-subproduto', { codigo: 9, descricao: 'Enchimento' });
    assert.deepEqual([r.status, r.body], [502, undefined]);
    assert.ok(!srv.app.store.state.tiposSubproduto.some((x) => x.codigo === 9));
  });
  await t.test('an html page with status 200 (a Wi-Fi login page)', async () => {
    const page = '<html><head><title>Acesso à rede</title></head><body><form action="/login">Entre para usar o Wi-Fi</form></body></html>';
    await fault({ field: 'registrarProducaoParcial', html: page, status: 200, times: 1 });
    const r = await gqlRaw(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 7, qtRefugo: 0 } });
    assert.deepEqual([r.status, r.text], [200, page]);
    assert.match(r.headers.get('content-type'), /^text\/html/);
    assert.equal(producao(), 30);
  });
});

test('a write held longer than the client waits is still stored after the client gave up; reads answer meanwhile', async () => {
  const producao = () => srv.app.store.state.apontamentos.find((a) => a.idApProd === 5).qtProduzida;
  await fault({ field: 'registrarProducaoParcial', delayMs: 500, times: 1 });
  const t0 = Date.now();
  const client = new AbortController();
  const held = gqlRaw(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 7, qtRefugo: 0 } }, { signal: client.signal });
  while ((await rest(srv.url, 'GET', '/__test__/fault')).body.length > 0) await new Promise((r) => setTimeout(r, 10));
  client.abort();
  await assert.rejects(held, { name: 'AbortError' });

  const t1 = Date.now();
  const ativos = await gqlOk(srv.url, DOC.apontamentosAtivos, { codOperador: 1 });
  assert.ok(Date.now() - t1 < 250, 'a read is not held by the write');
  assert.equal(ativos.apontamentosAtivos.find((a) => a.idApProd === 5).qtProduzida, 30);

  while (producao() === 30 && Date.now() - t0 < 3000) await new Promise((r) => setTimeout(r, 10));
  assert.ok(Date.now() - t0 >= 480, 'stored only after the delay');
  assert.equal(producao(), 37);
  const next = await gqlOk(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 1, qtRefugo: 0 } });
  assert.equal(next.registrarProducaoParcial.qtProduzida, 38);
});

test('a drop fault closes the connection without an answer, then the route answers again', async () => {
  await fault({ field: 'defeitos', drop: true, times: 1 });
  await assert.rejects(gql(srv.url, DOC.defeitos));
  assert.equal((await gql(srv.url, DOC.defeitos)).status, 200);
  await fault({ path: '/api/dashboard/producao', drop: true, times: 1 });
  await assert.rejects(rest(srv.url, 'GET', '/api/dashboard/producao'));
  assert.equal((await rest(srv.url, 'GET', '/api/dashboard/producao')).status, 200);
});

test('a store-then-drop fault carries the write out and closes the connection before the answer', async () => {
  const producao = () => srv.app.store.state.apontamentos.find((a) => a.idApProd === 5).qtProduzida;
  await fault({ field: 'registrarProducaoParcial', storeThenDrop: true, times: 1 });
  await assert.rejects(gql(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 7, qtRefugo: 0 } }));
  assert.equal(producao(), 37); // stored once, though nobody heard the answer
  const r = await gqlOk(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 1, qtRefugo: 0 } });
  assert.equal(r.registrarProducaoParcial.qtProduzida, 38);
  // A read that matches the fault is carried out and dropped as well.
  await fault({ field: 'defeitos', storeThenDrop: true, times: 1 });
  await assert.rejects(gql(srv.url, DOC.defeitos));
  assert.equal((await gql(srv.url, DOC.defeitos)).status, 200);
});

test('unreachable: connections are refused for the given time, open ones are dropped, then it answers again', async () => {
  const wsUrl = `${srv.url.replace('http', 'ws')}/ws/timer`;
  const ws = new WebSocket(wsUrl);
  await new Promise((r) => ws.once('open', r));
  const closed = new Promise((r) => ws.once('close', r));
  const r = await rest(srv.url, 'POST', '/__test__/unreachable', { seconds: 0.6 });
  assert.deepEqual([r.status, r.body.seconds], [200, 0.6]);
  await closed;
  // Requests fail (a kept-alive connection first finds itself closed), then are refused, until
  // the server is back on the same address by itself.
  const falhas = [];
  let back = null;
  while (!back) {
    back = await gql(srv.url, DOC.defeitos).catch((e) => {
      falhas.push(e.cause?.code);
      return null;
    });
    if (!back) await new Promise((res) => setTimeout(res, 50));
  }
  assert.equal(back.status, 200);
  assert.ok(falhas.includes('ECONNREFUSED'), JSON.stringify(falhas));
  const again = new WebSocket(wsUrl);
  await new Promise((res) => again.once('open', res));
  again.close();
});

test('a delay fault holds the answer back and then answers normally', async () => {
  await fault({ path: '/api/dashboard/producao/monthly', delayMs: 300, times: 1 });
  const t0 = Date.now();
  const r = await rest(srv.url, 'GET', '/api/dashboard/producao/monthly');
  assert.ok(Date.now() - t0 >= 280);
  assert.equal(r.status, 200);
});

test('a path ending in * matches every path under it; faults can be listed and cleared', async () => {
  await fault({ path: '/api/produto-modelo/*', status: 500 });
  assert.equal((await rest(srv.url, 'GET', '/api/produto-modelo/cores')).status, 500);
  assert.equal((await rest(srv.url, 'GET', '/__test__/fault')).body.length, 1);
  const cleared = await rest(srv.url, 'DELETE', '/__test__/fault');
  assert.deepEqual([cleared.status, cleared.body.removed], [200, 1]);
  assert.equal((await rest(srv.url, 'GET', '/api/produto-modelo/cores')).status, 200);
});

test('the timer WebSocket can be refused and dropped', async () => {
  await fault({ path: '/ws/timer', status: 503, times: 1 });
  const wsUrl = `${srv.url.replace('http', 'ws')}/ws/timer`;
  const refused = new WebSocket(wsUrl);
  assert.match((await new Promise((r) => refused.once('error', r))).message, /503/);

  const ws = new WebSocket(wsUrl);
  await new Promise((r) => ws.once('open', r));
  const closed = new Promise((r) => ws.once('close', r));
  const drop = await rest(srv.url, 'POST', '/__test__/ws/drop');
  assert.equal(drop.body.closed, 1);
  await closed;
});

test('the stops of a logging can be read back', async () => {
  const ap = srv.app.store.state.apontamentos.find((a) => a.idApProd === 5);
  const antes = (await rest(srv.url, 'GET', '/__test__/paradas?idApProd=5')).body.length;
  await gqlOk(srv.url, DOC.iniciarParada, {
    input: { idApProd: 5, codOp: ap.codOp, codMaq: ap.codMaq, codDepto: ap.codDepto, codOperador: ap.codOperador, codigoMotivo: 2 },
  });
  const r = await rest(srv.url, 'GET', '/__test__/paradas?idApProd=5');
  assert.equal(r.status, 200);
  assert.equal(r.body.length, antes + 1);
  assert.deepEqual([r.body.at(-1).codigoMotivo, r.body.at(-1).dthFim], [2, null]);
  assert.ok(r.body.every((p) => p.idApProd === 5));
  assert.ok((await rest(srv.url, 'GET', '/__test__/paradas')).body.length >= r.body.length);
});

test('invalid fault descriptions are refused', async (t) => {
  const cases = [{}, { path: '/x' }, { path: 'x', status: 500 }, { path: '/x', status: 99 }, { path: '/x', delayMs: -1 }, { path: '/x', status: 500, times: 0 },
    { path: '/api/dashboard/producao', storeThenDrop: true }, { field: 'defeitos', storeThenDrop: 'sim' },
    { path: '/x', gateway: 500 }, { path: '/x', gateway: '502' }, { path: '/x', gateway: 502, status: 503 }, { path: '/x', gateway: 504, html: '<p>x</p>' }];
  for (const desc of cases) {
    await t.test(JSON.stringify(desc), async () => assert.equal((await fault(desc)).status, 400));
  }
  for (const body of [{}, { seconds: 0 }, { seconds: -1 }, { seconds: '5' }, { seconds: 601 }]) {
    await t.test(`unreachable ${JSON.stringify(body)}`, async () => assert.equal((await rest(srv.url, 'POST', '/__test__/unreachable', body)).status, 400));
  }
});

test('without test mode the test routes do not exist', async () => {
  const plain = await startServer({ seed: fixtureSeed });
  try {
    for (const [method, path] of [['POST', '/__test__/reset'], ['POST', '/__test__/fault'], ['DELETE', '/__test__/fault'], ['GET', '/__test__/paradas'], ['POST', '/__test__/unreachable']]) {
      assert.equal((await rest(plain.url, method, path, method === 'GET' ? undefined : {})).status, 404);
    }
  } finally {
    await plain.close();
  }
});
