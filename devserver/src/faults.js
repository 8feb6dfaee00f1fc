// Fault injection for tests (only with --test-mode): a request whose path (and, for
// /graphql, root field) matches a registered fault is delayed, answered with another
// status, answered with a body that is not valid JSON or with an HTML page (a reverse proxy's
// error page, given or the proxy's own for 502/503/504), dropped (the connection closed without
// an answer), or carried out and then dropped (the change is stored, the answer never leaves: a
// write whose answer was lost).

import { HttpError } from './http.js';

export class Faults {
  constructor() {
    this.list = [];
    this.nextId = 1;
  }

  /** Validates and registers a fault; returns it. */
  add(desc) {
    if (desc === null || typeof desc !== 'object' || Array.isArray(desc)) throw new HttpError(400, 'O corpo precisa ser um objeto JSON');
    const f = { id: this.nextId++ };
    if (desc.field !== undefined) {
      if (typeof desc.field !== 'string' || desc.field === '') throw new HttpError(400, '"field" precisa ser um texto');
      f.field = desc.field;
    }
    const path = desc.path ?? (f.field ? '/graphql' : undefined);
    if (typeof path !== 'string' || !path.startsWith('/')) throw new HttpError(400, '"path" precisa ser um caminho que começa com "/"');
    f.path = path;
    if (desc.status !== undefined) {
      if (!Number.isInteger(desc.status) || desc.status < 100 || desc.status > 599) throw new HttpError(400, '"status" precisa ser um código HTTP');
      f.status = desc.status;
    }
    if (desc.delayMs !== undefined) {
      if (!Number.isInteger(desc.delayMs) || desc.delayMs < 0 || desc.delayMs > 120000) throw new HttpError(400, '"delayMs" precisa ser um inteiro entre 0 e 120000');
      f.delayMs = desc.delayMs;
    }
    if (desc.malformed !== undefined) {
      if (typeof desc.malformed !== 'boolean') throw new HttpError(400, '"malformed" precisa ser true ou false');
      f.malformed = desc.malformed;
    }
    if (desc.graphqlError !== undefined) {
      if (typeof desc.graphqlError !== 'string') throw new HttpError(400, '"graphqlError" precisa ser um texto');
      f.graphqlError = desc.graphqlError;
    }
    if (desc.html !== undefined) {
      if (typeof desc.html !== 'string') throw new HttpError(400, '"html" precisa ser um texto');
      f.html = desc.html;
    }
    if (desc.gateway !== undefined) {
      if (!GATEWAY_STATUSES.includes(desc.gateway)) throw new HttpError(400, '"gateway" precisa ser 502, 503 ou 504');
      if (f.status !== undefined || f.html !== undefined) throw new HttpError(400, '"gateway" já traz o status e a página: não use junto com "status" ou "html"');
      f.gateway = desc.gateway;
    }
    if (desc.drop !== undefined) {
      if (typeof desc.drop !== 'boolean') throw new HttpError(400, '"drop" precisa ser true ou false');
      f.drop = desc.drop;
    }
    if (desc.storeThenDrop !== undefined) {
      if (typeof desc.storeThenDrop !== 'boolean') throw new HttpError(400, '"storeThenDrop" precisa ser true ou false');
      if (desc.storeThenDrop && f.path !== '/graphql') throw new HttpError(400, '"storeThenDrop" vale só para /graphql');
      f.storeThenDrop = desc.storeThenDrop;
    }
    if (desc.times !== undefined) {
      if (!Number.isInteger(desc.times) || desc.times < 1) throw new HttpError(400, '"times" precisa ser um inteiro maior que zero');
      f.times = desc.times;
    }
    if (f.status === undefined && f.delayMs === undefined && !f.malformed && f.graphqlError === undefined && f.html === undefined && f.gateway === undefined && !f.drop && !f.storeThenDrop) {
      throw new HttpError(400, 'Informe ao menos um efeito: status, delayMs, malformed, graphqlError, html, gateway, drop ou storeThenDrop');
    }
    this.list.push(f);
    return f;
  }

  clear() {
    const n = this.list.length;
    this.list = [];
    return n;
  }

  /**
   * The first fault for a request, counting one use of it.
   * @param {string} path  the request's path
   * @param {string[]} fields  root fields of a GraphQL request (empty otherwise)
   */
  take(path, fields = []) {
    const i = this.list.findIndex((f) => {
      const pathOk = f.path.endsWith('*') ? path.startsWith(f.path.slice(0, -1)) : path === f.path;
      return pathOk && (f.field === undefined || fields.includes(f.field));
    });
    if (i < 0) return null;
    const f = this.list[i];
    if (f.times !== undefined) {
      f.times--;
      if (f.times === 0) this.list.splice(i, 1);
    }
    return f;
  }
}

/** True when the fault answers in place of the server (the request is not carried out). */
export function answersInstead(f) {
  if (f.storeThenDrop) return false;
  return !!(f.drop || f.malformed || f.graphqlError !== undefined || f.html !== undefined || f.gateway !== undefined || f.status !== undefined);
}

const GATEWAY_STATUSES = [502, 503, 504];
const GATEWAY_TITLES = { 502: 'Bad Gateway', 503: 'Service Temporarily Unavailable', 504: 'Gateway Time-out' };

/** The error page nginx in front of a server answers when the server is down or too slow. */
export function gatewayPage(status) {
  const title = `${status} ${GATEWAY_TITLES[status]}`;
  return `<html>\r\n<head><title>${title}</title></head>\r\n<body>\r\n<center><h1>${title}</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n`;
}

export const delay = (ms) => new Promise((r) => setTimeout(r, ms));
