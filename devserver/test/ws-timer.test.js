// The timer WebSocket: sessions per OP and machine, UPDATE broadcasts, SYNC answers.

import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startServer, fixtureSeed } from './helpers.js';

let srv;
const open = [];
before(async () => {
  srv = await startServer({ seed: fixtureSeed });
});
after(() => srv.close());
beforeEach(() => srv.app.store.reset());
afterEach(() => {
  while (open.length) open.pop().close();
});

/** A client that queues the UPDATE messages it receives. */
async function connect() {
  const ws = new WebSocket(`${srv.url.replace('http', 'ws')}/ws/timer`);
  const queue = [];
  const waiters = [];
  ws.on('message', (data) => {
    const msg = JSON.parse(data.toString());
    const w = waiters.shift();
    if (w) w(msg);
    else queue.push(msg);
  });
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  open.push(ws);
  return {
    ws,
    send: (obj) => ws.send(typeof obj === 'string' ? obj : JSON.stringify(obj)),
    next(timeout = 1000) {
      if (queue.length) return Promise.resolve(queue.shift());
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no message')), timeout);
        waiters.push((m) => {
          clearTimeout(timer);
          resolve(m);
        });
      });
    },
    async none(ms = 150) {
      await new Promise((r) => setTimeout(r, ms));
      assert.deepEqual(queue, [], 'unexpected message');
    },
  };
}

const msg = (type, extra = {}) => ({
  type,
  codOp: 1004,
  codOperador: 1,
  idApProd: 5,
  codMaq: 201,
  motivoPausa: null,
  tempoDecorridoSegundos: null,
  payload: null,
  ...extra,
});

test('START creates a session with a server id and every client of that OP and machine gets the UPDATE', async () => {
  const a = await connect();
  const b = await connect();
  const other = await connect();
  b.send(msg('SYNC'));
  other.send(msg('SYNC', { codMaq: 202 }));
  await b.none(); // SYNC without a session answers nothing

  a.send(msg('START', { tempoDecorridoSegundos: 90 }));
  const ua = await a.next();
  const ub = await b.next();
  assert.equal(ua.type, 'UPDATE');
  assert.deepEqual(ua, ub);
  const s = ua.payload;
  assert.ok(Number.isInteger(s.id));
  assert.deepEqual(
    [s.codOp, s.codOperador, s.idApProd, s.codMaq, s.tempoDecorridoSegundos, s.isAtivo, s.motivoPausa],
    [1004, 1, 5, 201, 90, true, null],
  );
  assert.ok(!Number.isNaN(Date.parse(s.inicioSessao)) && !Number.isNaN(Date.parse(s.ultimaAtualizacao)));
  await other.none(); // another machine of the same OP is another session

  // A later SYNC answers the session to the asking client only.
  const c = await connect();
  c.send(msg('SYNC'));
  assert.equal((await c.next()).payload.id, s.id);
  await a.none(50);
});

test('PAUSE, RESUME and UPDATE_TIME change the session; a manual reset brings the time to zero', async () => {
  const a = await connect();
  a.send(msg('START'));
  const id = (await a.next()).payload.id;

  a.send(msg('UPDATE_TIME', { tempoDecorridoSegundos: 125, payload: { id } }));
  assert.deepEqual(pick((await a.next()).payload), [id, 125, true, null]);

  srv.clock.advance(7000); // the server counts on between reports while the session runs
  a.send(msg('PAUSE', { motivoPausa: 'Pausa manual', payload: { id } }));
  assert.deepEqual(pick((await a.next()).payload), [id, 132, false, 'Pausa manual']);

  srv.clock.advance(60000); // paused: no counting
  a.send(msg('RESUME', { payload: { id } }));
  assert.deepEqual(pick((await a.next()).payload), [id, 132, true, null]);

  a.send(msg('PAUSE', { motivoPausa: 'Reset manual', payload: { id } }));
  assert.deepEqual(pick((await a.next()).payload), [id, 0, false, 'Reset manual']);

  // START on an existing session restarts it, keeping its id.
  a.send(msg('START', { codOperador: 2 }));
  const restarted = (await a.next()).payload;
  assert.deepEqual([restarted.id, restarted.isAtivo, restarted.codOperador], [id, true, 2]);
  srv.clock.advance(-67000);
});

test('messages without a session to change are ignored', async () => {
  const a = await connect();
  a.send(msg('PAUSE', { motivoPausa: 'Pausa manual' }));
  a.send(msg('UPDATE_TIME', { tempoDecorridoSegundos: 10 }));
  await a.none();
  // RESUME for a session the server does not know starts one.
  a.send(msg('RESUME', { payload: { id: 4242 } }));
  const s = (await a.next()).payload;
  assert.notEqual(s.id, 4242);
  assert.equal(s.isAtivo, true);
});

test('malformed frames are ignored and the connection stays open', async () => {
  const a = await connect();
  for (const frame of ['not json', '[]', 'null', '{"type":"START"}', '{"type":"DANCE","codOp":1}', '{"type":"START","codOp":"1004","codOperador":1}', '{"type":"START","codOp":1004,"codMaq":"x","codOperador":1}']) {
    a.send(frame);
  }
  a.ws.send(Buffer.from([1, 2, 3]), { binary: true });
  await a.none();
  assert.equal(a.ws.readyState, WebSocket.OPEN);
  a.send(msg('START'));
  assert.equal((await a.next()).type, 'UPDATE');
});

test('a session without machine is its own key', async () => {
  const a = await connect();
  const withMachine = await connect();
  withMachine.send(msg('SYNC'));
  a.send(msg('START', { codMaq: null }));
  const s = (await a.next()).payload;
  assert.equal(s.codMaq, null);
  await withMachine.none();
});

test('other paths refuse the upgrade', async () => {
  const ws = new WebSocket(`${srv.url.replace('http', 'ws')}/ws/outro`);
  const err = await new Promise((resolve) => ws.once('error', resolve));
  assert.match(err.message, /404/);
});

function pick(s) {
  return [s.id, s.tempoDecorridoSegundos, s.isAtivo, s.motivoPausa];
}
