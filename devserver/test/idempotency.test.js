// Idempotency-Key: a write sent again under the same key is answered from memory, never run twice;
// faults that answer in place of the server leave the key free, a lost answer is replayed.

import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { readdirSync } from 'node:fs';
import { startServer, fixtureSeed, gqlRaw, rest, NOW } from './helpers.js';
import { makeDrawingPdf } from '../src/pdf.js';
import { IdempotencyKeys } from '../src/idempotency.js';
import { DOC } from './documents.js';

let srv;
before(async () => {
  srv = await startServer({ seed: fixtureSeed, testMode: true });
});
after(() => srv.close());
beforeEach(() => rest(srv.url, 'POST', '/__test__/reset'));

const KEY = '8e03978e-40d5-43e8-bc93-6894a57f9324';
const fault = (desc) => rest(srv.url, 'POST', '/__test__/fault', desc);
/** Logging 5 of the fixture: running, 30 pieces, on an OP of 80 without cycle. */
const producao = () => srv.app.store.state.apontamentos.find((a) => a.idApProd === 5).qtProduzida;
const registrar = (qtProduzida, key, signal) =>
  gqlRaw(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida, qtRefugo: 0 } }, { headers: key === undefined ? {} : { 'Idempotency-Key': key }, signal });
const faultsLeft = async () => (await rest(srv.url, 'GET', '/__test__/fault')).body.length;

async function waitFor(cond, ms = 3000) {
  const end = Date.now() + ms;
  while (!(await cond())) {
    if (Date.now() > end) throw new Error('tempo esgotado');
    await new Promise((r) => setTimeout(r, 10));
  }
}

test('a write sent again with its key gets the remembered answer and is applied once', async () => {
  const first = await registrar(7, KEY);
  assert.equal(first.status, 200);
  assert.equal(first.body.data.registrarProducaoParcial.qtProduzida, 37);
  assert.equal(first.headers.get('idempotency-key'), KEY);
  assert.equal(first.headers.get('idempotent-replayed'), null);
  for (let i = 0; i < 2; i++) {
    const again = await registrar(7, KEY);
    assert.deepEqual([again.status, again.text], [200, first.text]);
    assert.equal(again.headers.get('idempotent-replayed'), 'true');
    assert.equal(again.headers.get('idempotency-key'), KEY);
    assert.match(again.headers.get('content-type'), /^application\/json/);
  }
  assert.equal(producao(), 37);
  // Another key is another write.
  const other = await registrar(7, 'f47ac10b-58cc-4372-a567-0e02b2c3d479');
  assert.equal(other.body.data.registrarProducaoParcial.qtProduzida, 44);
  assert.equal(producao(), 44);
});

test('the same key with another request is refused with 422 and applies nothing', async () => {
  const first = await registrar(7, KEY);
  for (const other of [() => registrar(8, KEY), () => gqlRaw(srv.url, DOC.defeitos, undefined, { headers: { 'Idempotency-Key': KEY } })]) {
    const r = await other();
    assert.equal(r.status, 422);
    assert.deepEqual(r.body, { errors: [{ message: 'Idempotency-Key já usada com outro pedido' }], data: null });
    assert.equal(r.headers.get('idempotency-key'), KEY);
  }
  assert.equal(producao(), 37);
  // The refusal did not take the key's place: the first request still replays.
  const again = await registrar(7, KEY);
  assert.deepEqual([again.text, again.headers.get('idempotent-replayed')], [first.text, 'true']);
});

test('while the first request with the key is held, a retry gets 409 without a GraphQL answer; then the replay', async () => {
  await fault({ field: 'registrarProducaoParcial', delayMs: 400, times: 1 });
  const held = registrar(7, KEY);
  await waitFor(async () => (await faultsLeft()) === 0); // the held request has reached the server
  const t0 = Date.now();
  const busy = await registrar(7, KEY);
  assert.ok(Date.now() - t0 < 300, 'a 409 is answered at once');
  assert.equal(busy.status, 409);
  assert.deepEqual(busy.body, { erro: 'Pedido com esta Idempotency-Key ainda em andamento' });
  assert.equal(busy.headers.get('idempotency-key'), KEY);
  assert.equal((await registrar(8, KEY)).status, 422); // another body is still another request
  assert.equal(producao(), 30);

  const first = await held;
  assert.equal(first.status, 200);
  assert.equal(first.body.data.registrarProducaoParcial.qtProduzida, 37);
  const replay = await registrar(7, KEY);
  assert.deepEqual([replay.status, replay.text, replay.headers.get('idempotent-replayed')], [200, first.text, 'true']);
  assert.equal(producao(), 37);
});

test('a write whose answer was lost (store-then-drop) is remembered: the retry with the key replays it', async () => {
  await fault({ field: 'registrarProducaoParcial', storeThenDrop: true, times: 1 });
  await assert.rejects(registrar(7, KEY));
  assert.equal(producao(), 37);
  const retry = await registrar(7, KEY);
  assert.deepEqual([retry.status, retry.headers.get('idempotent-replayed'), retry.headers.get('idempotency-key')], [200, 'true', KEY]);
  assert.equal(retry.body.data.registrarProducaoParcial.qtProduzida, 37);
  assert.equal(producao(), 37);
});

test('a fault answering in place of the server leaves the key free: the retry runs the write once', async (t) => {
  const cases = [
    { gateway: 502 }, { gateway: 504 }, { status: 500 }, { html: '<html><body>Manutenção</body></html>', status: 200 },
    { malformed: true }, { graphqlError: 'Banco de dados indisponível' }, { drop: true }, { gateway: 503, delayMs: 50 },
  ];
  for (const desc of cases) {
    await t.test(JSON.stringify(desc), async () => {
      await rest(srv.url, 'POST', '/__test__/reset');
      await fault({ field: 'registrarProducaoParcial', times: 1, ...desc });
      if (desc.drop) await assert.rejects(registrar(7, KEY));
      else assert.equal((await registrar(7, KEY)).headers.get('idempotency-key'), null); // the server never saw it
      assert.equal(producao(), 30);
      const retry = await registrar(7, KEY);
      assert.deepEqual([retry.status, retry.headers.get('idempotent-replayed'), retry.headers.get('idempotency-key')], [200, null, KEY]);
      assert.equal(retry.body.data.registrarProducaoParcial.qtProduzida, 37);
      assert.equal((await registrar(7, KEY)).headers.get('idempotent-replayed'), 'true');
      assert.equal(producao(), 37);
    });
  }
});

test('without the header every request runs and nothing is echoed', async () => {
  for (const expected of [37, 44]) {
    const r = await registrar(7);
    assert.equal(r.body.data.registrarProducaoParcial.qtProduzida, expected);
    assert.equal(r.headers.get('idempotency-key'), null);
    assert.equal(r.headers.get('idempotent-replayed'), null);
  }
});

test('keys that are empty, too long or repeated are refused with 400; bare and quoted keys are the same key', async (t) => {
  const refused = [['empty', ''], ['blank', '   '], ['quoted empty', '""'], ['256 characters', 'k'.repeat(256)], ['quoted 256', `"${'k'.repeat(256)}"`]];
  for (const [name, key] of refused) {
    await t.test(name, async () => {
      const r = await registrar(7, key);
      assert.equal(r.status, 400);
      assert.match(r.body.errors[0].message, /Idempotency-Key/);
      assert.equal(producao(), 30);
    });
  }
  await t.test('two Idempotency-Key headers', async () => {
    const status = await new Promise((resolve, reject) => {
      const body = JSON.stringify({ query: DOC.registrarProducaoParcial, variables: { input: { idApProd: 5, qtProduzida: 7, qtRefugo: 0 } } });
      const req = http.request(`${srv.url}/graphql`, { method: 'POST', headers: { 'Content-Type': 'application/json', 'Idempotency-Key': ['a', 'b'] } }, (res) => {
        res.resume();
        resolve(res.statusCode);
      });
      req.on('error', reject);
      req.end(body);
    });
    assert.equal(status, 400);
    assert.equal(producao(), 30);
  });
  await t.test('255 characters, then quoted', async () => {
    const long = 'k'.repeat(255);
    const first = await registrar(7, long);
    assert.deepEqual([first.status, first.headers.get('idempotency-key')], [200, long]);
    const quoted = await registrar(7, `"${long}"`);
    assert.deepEqual([quoted.headers.get('idempotent-replayed'), quoted.headers.get('idempotency-key')], ['true', `"${long}"`]);
    assert.equal(producao(), 37);
  });
});

test('reset forgets the keys', async () => {
  await registrar(7, KEY);
  await rest(srv.url, 'POST', '/__test__/reset');
  const r = await registrar(3, KEY);
  assert.deepEqual([r.status, r.headers.get('idempotent-replayed')], [200, null]);
  assert.equal(producao(), 33);
});

test('test mode can make the server ignore keys, as one without support does', async () => {
  assert.equal((await rest(srv.url, 'POST', '/__test__/idempotency', { enabled: false })).status, 200);
  for (const q of [7, 7]) {
    const r = await registrar(q, KEY);
    assert.deepEqual([r.status, r.headers.get('idempotency-key')], [200, null]);
  }
  assert.equal(producao(), 44);
  assert.equal((await rest(srv.url, 'POST', '/__test__/idempotency', { enabled: 'não' })).status, 400);
  await rest(srv.url, 'POST', '/__test__/reset');
  assert.equal((await registrar(7, KEY)).headers.get('idempotency-key'), KEY);
});

test('keys are kept 24 hours', async () => {
  try {
    await registrar(7, KEY);
    srv.clock.advance(24 * 3600 * 1000 - 60 * 1000);
    assert.equal((await registrar(8, KEY)).status, 422);
    assert.equal((await registrar(7, KEY)).headers.get('idempotent-replayed'), 'true');
    srv.clock.advance(2 * 60 * 1000);
    const r = await registrar(8, KEY);
    assert.deepEqual([r.status, r.headers.get('idempotent-replayed')], [200, null]);
    assert.equal(producao(), 45);
  } finally {
    srv.clock.set(NOW);
  }
});

test('REST writes honour the key as well; reads ignore it', async () => {
  const send = (method, pathname, body, key) =>
    fetch(`${srv.url}/api/produto-modelo${pathname}`, {
      method,
      headers: { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...(key ? { 'Idempotency-Key': key } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then(async (r) => ({ status: r.status, headers: r.headers, text: await r.text() }));
  const novo = { codigo: 9, descricao: 'Enchimento' };
  const first = await send('POST', '/tipo-subproduto', novo, KEY);
  assert.deepEqual([first.status, first.headers.get('idempotency-key')], [201, KEY]);
  const again = await send('POST', '/tipo-subproduto', novo, KEY); // run again, it would be a 409 duplicate
  assert.deepEqual([again.status, again.text, again.headers.get('idempotent-replayed')], [201, first.text, 'true']);
  assert.equal(srv.app.store.state.tiposSubproduto.filter((x) => x.codigo === 9).length, 1);
  assert.equal((await send('POST', '/tipo-subproduto', novo, 'outra-chave')).status, 409);
  assert.equal((await send('POST', '/tipo-subproduto', { ...novo, descricao: 'Outro' }, KEY)).status, 422);
  assert.equal((await send('DELETE', '/tipo-subproduto', undefined, KEY)).status, 422); // other method, other request
  const read = await send('GET', '/tipo-subproduto', undefined, KEY);
  assert.deepEqual([read.status, read.headers.get('idempotency-key')], [200, null]);
});

test('a PDF upload sent twice with its key stores one file and answers the same name', async () => {
  const form = new FormData();
  form.append('tipo', 'ficha');
  form.append('produtoId', '10010');
  form.append('file', new Blob([makeDrawingPdf({ title: 'Teste', code: 'T-1' })]), 'desenho.pdf');
  // The same bytes each time, as a client resending its request does.
  const req = new Request(`${srv.url}/api/pdfs/upload`, { method: 'POST', body: form });
  const body = Buffer.from(await req.arrayBuffer());
  const headers = { 'Content-Type': req.headers.get('content-type'), 'Idempotency-Key': KEY };
  const post = () => fetch(`${srv.url}/api/pdfs/upload`, { method: 'POST', headers, body }).then(async (r) => ({ status: r.status, headers: r.headers, body: await r.json() }));
  const before = readdirSync(srv.app.store.files.dir).length;
  const first = await post();
  assert.deepEqual([first.status, first.body.success], [200, true]);
  const again = await post();
  assert.deepEqual([again.body.fileName, again.headers.get('idempotent-replayed')], [first.body.fileName, 'true']);
  assert.equal(readdirSync(srv.app.store.files.dir).length, before + 1);
  assert.equal((await fetch(`${srv.url}/api/pdfs/${first.body.fileName}`)).status, 200);
});

test('a request that ends without an answer lets its key go; one with an answer keeps it', () => {
  const keys = new IdempotencyKeys(() => NOW);
  const taken = keys.begin('k', 'corpo');
  assert.equal(taken.kind, 'new');
  assert.equal(keys.begin('k', 'corpo').kind, 'pending');
  keys.release('k', taken.entry); // e.g. an internal error: a retry must be able to run it
  const again = keys.begin('k', 'corpo');
  assert.equal(again.kind, 'new');
  keys.finish('k', again.entry, { status: 200, contentType: 'application/json', body: Buffer.from('{}') });
  keys.release('k', again.entry);
  assert.equal(keys.begin('k', 'corpo').kind, 'done');
  keys.release('k', taken.entry); // a stale entry never touches the key's current one
  assert.equal(keys.begin('k', 'outro').kind, 'mismatch');
});
