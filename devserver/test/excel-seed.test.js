// The spreadsheet lookup on the demo seed: every shape of answer the client has to handle, and a
// batch as large as a sheet's worth of order lines.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, demoSeed, rest } from './helpers.js';

let srv;
before(async () => {
  srv = await startServer({ seed: demoSeed });
});
after(() => srv.close());

const lookup = async (itens) => {
  const r = await rest(srv.url, 'POST', '/api/excel-op/buscar-lote', { itens });
  assert.equal(r.status, 200);
  return r.body.resultados;
};

test('the seed covers every answer shape', async () => {
  const res = await lookup([
    { pedido: '50001', linha: 1, material: '10011' }, // P, three sub-OPs above the main OP
    { pedido: '50001', linha: 2, material: '10012' }, // A, sub-products expected, none yet
    { pedido: '50002', linha: 1, material: '10030' }, // F, no sub-products
    { pedido: '50005', linha: 1, material: '10011' }, // sub-OPs around the main OP, UTC time stamp
    { pedido: '50005', linha: 2, material: '10030' }, // no delivery date
    { pedido: '99999', linha: 1, material: '10010' }, // not found
  ]);
  const shape = (x) => [x.codOp, x.status, x.subOps.map((s) => s.codOp), x.temSubproduto];
  assert.deepEqual(res.map(shape), [
    [26001, 'P', [26002, 26003, 26004], true],
    [26010, 'A', [], true],
    [26011, 'F', [], false],
    [26041, 'A', [26040, 26042, 26043], true],
    [26044, 'A', [], false],
    [null, null, [], true],
  ]);
  assert.deepEqual(res[3].subOps.map((s) => s.status), ['F', 'P', 'A']);
  assert.match(res[0].dataEntrega, /^\d{4}-\d{2}-\d{2}$/);
  assert.match(res[3].dataEntrega, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?Z$/);
  assert.equal(res[4].dataEntrega, null);
  assert.equal(res[5].dataEntrega, null);
});

test('a sheet-sized batch is answered in order', async () => {
  const itens = Array.from({ length: 50000 }, (_, i) => ({ pedido: i % 2 ? '50001' : '99999', linha: 1, material: '10011' }));
  const res = await lookup(itens);
  assert.equal(res.length, 50000);
  assert.equal(res[1].codOp, 26001);
  assert.equal(res[49998].codOp, null);
});
