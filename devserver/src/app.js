// The HTTP server: GraphQL at /graphql, REST under /api, the timer WebSocket at
// /ws/timer and, in test mode, the /__test__ routes. One log line per request.

import http from 'node:http';
import https from 'node:https';
import { Readable } from 'node:stream';
import { Store } from './store.js';
import { buildSeed, loadBaseSeed } from './seed.js';
import { Router, HttpError, sendJson, readBody, readJson, decodeSegments } from './http.js';
import { prepareRequest, runRequest } from './graphql/index.js';
import { registerDashboardRoutes } from './rest/dashboard.js';
import { registerProdutoModeloRoutes } from './rest/produtoModelo.js';
import { registerPdfRoutes } from './rest/pdfs.js';
import { buscarLote, LIMITE_CORPO_LOTE } from './rest/excel.js';
import { TimerHub } from './ws/timer.js';
import { Faults, delay, answersInstead, gatewayPage } from './faults.js';
import { IdempotencyKeys, readKeyHeader, fingerprint, KEY_HEADER, REPLAYED_HEADER } from './idempotency.js';
import { isoUtc } from './util.js';

const MALFORMED_BODY = '{"data": {"resultado": [1, 2,';
const KEY_IN_PROGRESS = 'Pedido com esta Idempotency-Key ainda em andamento';
const KEY_REUSED = 'Idempotency-Key já usada com outro pedido';
const REST_WRITES = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);

/** An answer ready to be written (and remembered under an Idempotency-Key). */
const jsonAnswer = (status, body) => ({ status, contentType: 'application/json; charset=utf-8', body: Buffer.from(JSON.stringify(body)) });
const restErrorBody = (message) => ({ success: false, error: message, message });
const errorBody = (e) => e.body ?? restErrorBody(e.message);

function writeAnswer(res, a) {
  res.writeHead(a.status, { 'Content-Type': a.contentType, 'Content-Length': a.body.length });
  res.end(a.body);
}

/**
 * @param {object} [o]
 * @param {string|null} [o.dataFile]  JSON file the state is persisted to
 * @param {string|null} [o.filesDir]  folder of the PDF store
 * @param {{cert, key}|null} [o.tls]   PEM certificate and key: https and wss instead of http and ws
 * @param {boolean} [o.testMode]      enables /__test__ routes and fault injection
 * @param {() => Date} [o.now]        clock
 * @param {(line: string) => void} [o.log]
 * @param {() => {state, files}} [o.seed]  builds the initial data (default: the demo seed)
 */
export function createApp(o = {}) {
  const now = o.now ?? (() => new Date());
  const log = o.log ?? ((line) => console.log(line));
  const base = o.seed ? null : loadBaseSeed();
  const seed = o.seed ?? (() => buildSeed(base, now()));
  const store = new Store({ seed, dataFile: o.dataFile ?? null, filesDir: o.filesDir ?? null });
  const faults = new Faults();
  const keys = new IdempotencyKeys(now);
  // Test mode can make the server ignore Idempotency-Key, as a server without support does.
  let keysHonoured = true;
  const timers = new TimerHub({ store, now, log });
  const testMode = !!o.testMode;
  // "Unreachable for N seconds": the server stops listening (connections are refused) and drops
  // the ones it has, then listens again on the same address.
  const outage = { until: 0, timer: null, address: null };

  const router = new Router();
  registerDashboardRoutes(router);
  registerProdutoModeloRoutes(router, store.files);
  registerPdfRoutes(router, store.files);
  router.add('POST', '/api/excel-op/buscar-lote', async ({ st, req }) => ({ status: 200, body: buscarLote(st, await readJson(req, LIMITE_CORPO_LOTE)) }));

  if (testMode) {
    router.add('POST', '/__test__/reset', () => {
      store.reset();
      faults.clear();
      keys.clear();
      keysHonoured = true;
      return { status: 200, body: { success: true } };
    });
    router.add('POST', '/__test__/idempotency', async ({ req }) => {
      const b = await readJson(req);
      if (typeof b?.enabled !== 'boolean') throw new HttpError(400, '"enabled" precisa ser true ou false');
      keysHonoured = b.enabled;
      if (!keysHonoured) keys.clear();
      return { status: 200, body: { success: true, enabled: keysHonoured } };
    });
    router.add('POST', '/__test__/fault', async ({ req }) => ({ status: 201, body: faults.add(await readJson(req)) }));
    router.add('GET', '/__test__/fault', () => ({ status: 200, body: faults.list }));
    router.add('DELETE', '/__test__/fault', () => ({ status: 200, body: { success: true, removed: faults.clear() } }));
    router.add('POST', '/__test__/ws/drop', () => ({ status: 200, body: { success: true, closed: timers.dropAll() } }));
    // Machine stops have no read in the contract: tests that drive a client check them here.
    router.add('GET', '/__test__/paradas', ({ st, query }) => {
      const id = query.get('idApProd');
      const paradas = id === null ? st.paradas : st.paradas.filter((p) => String(p.idApProd) === id);
      return { status: 200, body: paradas };
    });
    router.add('POST', '/__test__/unreachable', async ({ req, res }) => {
      const body = await readJson(req);
      const seconds = body?.seconds;
      if (typeof seconds !== 'number' || !(seconds > 0) || seconds > 600) {
        throw new HttpError(400, '"seconds" precisa ser um número entre 0 e 600');
      }
      // The answer goes out first; then the server goes away.
      res.once('finish', () => goUnreachable(Math.round(seconds * 1000)));
      return { status: 200, body: { success: true, seconds } };
    });
  }

  function goUnreachable(ms) {
    if (outage.timer) clearTimeout(outage.timer);
    if (server.listening) {
      const a = server.address();
      outage.address = { port: a.port, host: a.address };
      server.close();
    }
    server.closeAllConnections?.();
    timers.dropAll();
    outage.until = Date.now() + ms;
    log(`${isoUtc(new Date())} servidor inalcançável por ${ms} ms`);
    outage.timer = setTimeout(() => {
      outage.timer = null;
      server.listen(outage.address.port, outage.address.host, () => log(`${isoUtc(new Date())} servidor de volta`));
    }, ms);
  }

  /**
   * Answers in place of the server when the fault says so (after its delay); true then. A fault
   * that only delays, or carries the request out and drops it, is left to the caller.
   */
  async function answerFault(res, f, isGraphql) {
    if (!f || !answersInstead(f)) return false;
    if (f.delayMs) await delay(f.delayMs);
    if (f.drop) {
      // The connection goes away without a byte of answer, as when a server or a link dies.
      res.socket?.destroy();
      return true;
    }
    if (f.malformed) {
      res.writeHead(f.status ?? 200, { 'Content-Type': 'application/json; charset=utf-8' });
      res.end(MALFORMED_BODY);
      return true;
    }
    if (f.graphqlError !== undefined) {
      sendJson(res, f.status ?? 200, { errors: [{ message: f.graphqlError }], data: null });
      return true;
    }
    if (f.html !== undefined) {
      // What a reverse proxy in front of the server answers when the server is down.
      res.writeHead(f.status ?? 502, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(f.html);
      return true;
    }
    if (f.gateway !== undefined) {
      res.writeHead(f.gateway, { 'Content-Type': 'text/html', Server: 'nginx' });
      res.end(gatewayPage(f.gateway));
      return true;
    }
    if (f.status !== undefined) {
      const message = `Falha simulada (status ${f.status})`;
      sendJson(res, f.status, isGraphql ? { errors: [{ message }] } : { success: false, message, error: message });
      return true;
    }
    return false;
  }

  /** Writes an answer, or drops the connection instead when the answer says so. */
  function deliver(res, a) {
    if (!a) return;
    if (a.drop) res.socket?.destroy();
    else writeAnswer(res, a);
  }

  /**
   * Carries a request out under its Idempotency-Key, when it has one. `run` does the work and
   * resolves with the answer ({status, contentType, body}, `drop` to close the connection
   * instead) or null when it answered by itself. A key seen before gets the remembered answer,
   * a 409 while its first request still runs, or a 422 when it came with another request; a new
   * key is taken before `run` and gets its answer before the answer is written, so a write
   * whose connection dies on the way is still remembered. Every answer from here on echoes the
   * key, which is how a client learns that this server honours keys.
   */
  async function underKey(req, res, target, raw, isGraphql, run) {
    const h = keysHonoured ? readKeyHeader(req) : null;
    if (h === null) return deliver(res, await run());
    if (!h.ok) return writeAnswer(res, jsonAnswer(400, isGraphql ? { errors: [{ message: h.message }] } : restErrorBody(h.message)));
    res.setHeader('Idempotency-Key', h.raw);
    const seen = keys.begin(h.key, fingerprint(req.method, target, raw));
    if (seen.kind === 'mismatch') {
      return writeAnswer(res, jsonAnswer(422, isGraphql ? { errors: [{ message: KEY_REUSED }], data: null } : restErrorBody(KEY_REUSED)));
    }
    if (seen.kind === 'pending') {
      // Not a GraphQL answer on purpose: there is nothing the client can use yet.
      return writeAnswer(res, jsonAnswer(409, isGraphql ? { erro: KEY_IN_PROGRESS } : restErrorBody(KEY_IN_PROGRESS)));
    }
    if (seen.kind === 'done') {
      res.setHeader(REPLAYED_HEADER, 'true');
      return writeAnswer(res, seen.entry.answer);
    }
    try {
      const a = await run();
      if (a) keys.finish(h.key, seen.entry, { status: a.status, contentType: a.contentType, body: a.body });
      deliver(res, a);
    } finally {
      // A request that failed without an answer leaves the key free for a retry.
      keys.release(h.key, seen.entry);
    }
  }

  async function handleGraphql(req, res, info) {
    if (req.method !== 'POST') throw new HttpError(405, 'Use POST em /graphql');
    const raw = await readBody(req);
    const prepared = prepareRequest(raw);
    if (prepared.ok) info.extra = prepared.fields.join(',');
    const f = testMode ? faults.take('/graphql', prepared.ok ? prepared.fields : []) : null;
    // A fault answering in place of the server comes first: the request never reached it, so
    // the key is not taken either and a retry with it runs for real.
    if (await answerFault(res, f, true)) return;
    await underKey(req, res, '/graphql', raw, true, async () => {
      if (f?.delayMs) await delay(f.delayMs);
      const a = prepared.ok ? jsonAnswer(200, await runRequest(prepared, { st: store.state, store, now })) : jsonAnswer(prepared.status, prepared.body);
      if (f?.storeThenDrop) {
        // The operation is carried out and stored; the connection goes before the answer.
        log(`${isoUtc(new Date())} POST /graphql [${info.extra}] executado e conexão derrubada (falha simulada)`);
        a.drop = true;
      }
      return a;
    });
  }

  async function route(req, res, url, segments) {
    const m = router.match(req.method, segments);
    if (!m) throw new HttpError(404, `Recurso não encontrado: ${url.pathname}`);
    if (m.methodNotAllowed) throw new HttpError(405, `Método ${req.method} não permitido em ${url.pathname}`);
    return m.handler({ req, res, params: m.params, query: url.searchParams, st: store.state, store, now });
  }

  async function handle(req, res, info) {
    const url = new URL(req.url, 'http://localhost');
    info.path = url.pathname;
    if (url.pathname === '/graphql') return handleGraphql(req, res, info);
    const segments = decodeSegments(url.pathname);
    if (segments === null) throw new HttpError(400, 'Caminho com codificação inválida');
    const isTestRoute = url.pathname.startsWith('/__test__/');
    const f = testMode && !isTestRoute ? faults.take(url.pathname, []) : null;
    if (await answerFault(res, f, false)) return;
    if (REST_WRITES.has(req.method) && url.pathname.startsWith('/api/') && req.headers[KEY_HEADER] !== undefined) {
      // The body is read here for the key's fingerprint; the route reads it again from a copy.
      const raw = await readBody(req, LIMITE_CORPO_LOTE);
      const copy = Object.assign(Readable.from(raw.length ? [raw] : []), { headers: req.headers, method: req.method, url: req.url });
      return underKey(req, res, url.pathname + url.search, raw, false, async () => {
        if (f?.delayMs) await delay(f.delayMs);
        try {
          const out = await route(copy, res, url, segments);
          return out ? jsonAnswer(out.status, out.body) : null;
        } catch (e) {
          // A refusal is the answer to this request and is repeated like any other.
          if (e instanceof HttpError) return jsonAnswer(e.status, errorBody(e));
          throw e;
        }
      });
    }
    if (f?.delayMs) await delay(f.delayMs);
    const out = await route(req, res, url, segments);
    if (out) sendJson(res, out.status, out.body);
  }

  const onRequest = (req, res) => {
    const started = Date.now();
    const info = { path: req.url, extra: '' };
    res.on('finish', () => {
      const extra = info.extra ? ` [${info.extra}]` : '';
      log(`${isoUtc(new Date())} ${req.method} ${info.path} ${res.statusCode} ${Date.now() - started}ms${extra}`);
    });
    handle(req, res, info).catch((e) => {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      if (e instanceof HttpError) {
        sendJson(res, e.status, errorBody(e));
      } else {
        log(`erro interno: ${e.stack ?? e}`);
        sendJson(res, 500, restErrorBody('Erro interno do servidor'));
      }
    });
  };
  const server = o.tls ? https.createServer({ cert: o.tls.cert, key: o.tls.key }, onRequest) : http.createServer(onRequest);

  server.on('upgrade', async (req, socket, head) => {
    const path = new URL(req.url, 'http://localhost').pathname;
    socket.on('error', () => {});
    if (path !== '/ws/timer') {
      socket.end('HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    if (testMode) {
      const f = faults.take(path, []);
      if (f?.delayMs) await delay(f.delayMs);
      if (f && (f.status !== undefined || f.gateway !== undefined || f.malformed)) {
        const status = f.status ?? f.gateway ?? 500;
        socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status] ?? 'Error'}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
        log(`${isoUtc(new Date())} GET ${path} ${status} (falha simulada)`);
        return;
      }
    }
    log(`${isoUtc(new Date())} GET ${path} 101`);
    timers.handleUpgrade(req, socket, head);
  });

  return {
    server,
    store,
    faults,
    timers,
    /** Starts listening; resolves with the bound port. */
    listen(port = 8080, host = '127.0.0.1') {
      return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
          server.off('error', reject);
          resolve(server.address().port);
        });
      });
    },
    close() {
      timers.close();
      if (outage.timer) {
        clearTimeout(outage.timer);
        outage.timer = null;
      }
      server.closeAllConnections?.();
      if (!server.listening) {
        store.close();
        return Promise.resolve();
      }
      return new Promise((resolve) => server.close(() => {
        store.close();
        resolve();
      }));
    },
  };
}
