// Shared test helpers: an in-process server on a free port, GraphQL and REST calls,
// and a small fixture with a handful of OPs whose figures are easy to check by hand.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createApp } from '../src/app.js';
import { buildSeed, loadBaseSeed } from '../src/seed.js';

export const NOW = new Date('2025-03-20T14:00:00Z');
export const base = loadBaseSeed();

/** A clock the tests can move: clock.set(date) / clock.advance(ms). */
export function makeClock(start = NOW) {
  let t = start.getTime();
  return {
    now: () => new Date(t),
    set: (d) => {
      t = d.getTime();
    },
    advance: (ms) => {
      t += ms;
    },
  };
}

/**
 * Starts a server. Options: testMode, seed (function), clock, dataFile.
 * @returns {Promise<{url: string, app: object, clock: object, close: () => Promise<void>}>}
 */
export async function startServer(opts = {}) {
  const clock = opts.clock ?? makeClock();
  const filesDir = mkdtempSync(path.join(tmpdir(), 'devserver-test-'));
  const app = createApp({
    testMode: opts.testMode ?? false,
    seed: opts.seed,
    now: clock.now,
    filesDir,
    dataFile: opts.dataFile ?? null,
    log: () => {},
  });
  const port = await app.listen(0, '127.0.0.1');
  return {
    url: `http://127.0.0.1:${port}`,
    app,
    clock,
    async close() {
      await app.close();
      rmSync(filesDir, { recursive: true, force: true });
    },
  };
}

/** Sends a GraphQL request the way the client does; resolves with status and parsed body. */
export async function gql(url, query, variables) {
  const body = { query };
  if (variables !== undefined) body.variables = variables;
  const res = await fetch(`${url}/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
}

/**
 * A GraphQL POST with extra request headers (e.g. Idempotency-Key) and an optional abort signal;
 * resolves with status, headers, the raw text and the parsed body (undefined when not JSON).
 */
export async function gqlRaw(url, query, variables, { headers = {}, signal } = {}) {
  const res = await fetch(`${url}/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json', ...headers },
    body: JSON.stringify(variables === undefined ? { query } : { query, variables }),
    signal,
  });
  const text = await res.text();
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    body = undefined;
  }
  return { status: res.status, headers: res.headers, text, body };
}

/** GraphQL call that must succeed; returns the data object. */
export async function gqlOk(url, query, variables) {
  const r = await gql(url, query, variables);
  if (r.status !== 200 || r.body.errors) throw new Error(`GraphQL falhou: ${r.status} ${JSON.stringify(r.body.errors)}`);
  return r.body.data;
}

/** GraphQL call that must fail with one error; returns its message. */
export async function gqlError(url, query, variables) {
  const r = await gql(url, query, variables);
  if (r.status !== 200 || !r.body.errors) throw new Error(`esperava erro, veio ${r.status} ${JSON.stringify(r.body)}`);
  return r.body.errors[0].message;
}

export async function rest(url, method, pathname, body) {
  const init = { method };
  if (body !== undefined) {
    init.headers = { 'Content-Type': 'application/json' };
    init.body = typeof body === 'string' ? body : JSON.stringify(body);
  }
  const res = await fetch(`${url}${pathname}`, init);
  const text = await res.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, body: json, text, headers: res.headers };
}

/** The demo seed at the fixed test time. */
export const demoSeed = () => buildSeed(base, NOW);

/**
 * The demo master data with a tiny production history (March 2025 "now"):
 *  1001  10050 (cycle Moldagem 20 -> Corte 30), qty 100, open, no logging
 *  1002  10050, qty 50, finished and invoiced in February (Moldagem 50, Corte 50, scrap 2)
 *  1003  10040 (cycle Tingir 40 -> Revisão 50 -> Embalagem 60), qty 200: Tingir 120, Revisão 30
 *  1004  10060 (no cycle), qty 80: one running logging of 30 in Moldagem
 *  1005  child of 1003, 20011, qty 400, open
 */
export function fixtureSeed() {
  const { state } = buildSeed(base, NOW);
  const op = (codOp, codProduto, qtde, status, dataEmissao, extra = {}) => ({
    codOp,
    codProduto,
    codOpPai: null,
    qtdeProduzir: qtde,
    qtdePedido: qtde,
    qtdeReservada: 0,
    status,
    dataEmissao,
    dataPrevista: '2025-04-10',
    numeroPedido: '7000',
    linhaPedido: codOp - 1000,
    nomeCliente: 'Cliente Teste Ltda',
    faturado: false,
    ...extra,
  });
  const ap = (idApProd, codOp, codDepto, codMaq, qt, dia, fechado = true) => ({
    idApProd,
    codOp,
    codMaq,
    codDepto,
    codOperador: 1,
    qtProduzida: qt,
    qtRefugo: 0,
    dtIniProd: dia,
    hrIniProd: '10:00:00',
    dtFimProd: fechado ? dia : null,
    hrFimProd: fechado ? '12:00:00' : null,
    status: fechado ? 'F' : 'A',
    usrGravacao: 'Teste',
    usrAlteracao: null,
  });
  state.ops = [
    op(1001, '10050', 100, 'A', '2025-03-15'),
    op(1002, '10050', 50, 'F', '2025-02-05', { faturado: true, dataPrevista: '2025-02-20' }),
    op(1003, '10040', 200, 'P', '2025-03-01'),
    op(1004, '10060', 80, 'P', '2025-03-18'),
    op(1005, '20011', 400, 'A', '2025-03-01', { codOpPai: 1003 }),
  ];
  state.apontamentos = [
    ap(1, 1002, 20, 201, 50, '2025-02-10'),
    ap(2, 1002, 30, 301, 50, '2025-02-11'),
    ap(3, 1003, 40, 401, 120, '2025-03-05'),
    ap(4, 1003, 50, 501, 30, '2025-03-18'),
    ap(5, 1004, 20, 201, 30, '2025-03-19', false),
  ];
  const refugo = (idRefugo, idApProd, codOp, codDepto, codMaq, qtDefeito, dth) => ({
    idRefugo, idApProd, codOp, codMaq, codDepto, codDefeito: 1, qtDefeito, comentario: null, status: 'A', dthGravacao: dth, usrGravacao: 'Teste',
  });
  state.refugos = [refugo(1, 1, 1002, 20, 201, 2, '2025-02-10T11:00:00Z'), refugo(2, 3, 1003, 40, 401, 3, '2025-03-05T11:00:00Z')];
  state.paradas = [];
  state.inspecoes = [
    {
      idApInsp: 1, codOp: 1002, codDepto: 20, qtInspecionada: 5, comprimento: 70, largura: 88, espessura: 2,
      comprimentoOperador: 'C', larguraOperador: 'C', espessuraOperador: 'C', obsInsp: null, origem: 'T', status: 'A',
      dthGravacao: '2025-02-10T11:30:00Z', usrGravacao: 'SISTEMA', usrNomeGravacao: 'Teste', cotas: [],
    },
  ];
  state.timerSessions = [];
  Object.assign(state.seq, { apontamento: 6, refugo: 3, parada: 1, inspecao: 2, cota: 1, sessao: 1 });
  return { state, files: [] };
}
