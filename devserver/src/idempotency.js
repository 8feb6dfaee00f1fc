// Idempotency-Key on writes. A client that may send a write twice (its answer was lost, it gave
// up waiting) names the request with a key; the server runs the first request with that key
// and answers every later one with the remembered answer instead of running it again.
//
// An entry is taken ("pending") before the request runs and gets its answer just before the
// answer is written, so a write whose connection dies on the way is still remembered. Entries
// are kept 24 hours and expire when the table is next used.

import { createHash } from 'node:crypto';

export const KEY_HEADER = 'idempotency-key';
export const REPLAYED_HEADER = 'Idempotent-Replayed';
export const MAX_KEY_LENGTH = 255;
export const KEY_TTL_MS = 24 * 60 * 60 * 1000;

/**
 * Reads the Idempotency-Key header of a request.
 * The key may come bare (`8e03978e-...`) or as a quoted string (`"8e03978e-..."`); both name
 * the same key. The echo sends back the value exactly as it came.
 * @returns {null | {ok: true, key: string, raw: string} | {ok: false, message: string}}  null without the header
 */
export function readKeyHeader(req) {
  const values = req.headersDistinct[KEY_HEADER];
  if (values === undefined) return null;
  if (values.length > 1) return { ok: false, message: 'Envie uma única Idempotency-Key' };
  const raw = values[0].trim();
  let key = raw;
  if (raw.length >= 2 && raw.startsWith('"') && raw.endsWith('"')) key = raw.slice(1, -1).replace(/\\(["\\])/g, '$1');
  if (key === '') return { ok: false, message: 'Idempotency-Key vazia' };
  if (key.length > MAX_KEY_LENGTH) return { ok: false, message: `Idempotency-Key com mais de ${MAX_KEY_LENGTH} caracteres` };
  return { ok: true, key, raw };
}

/** What identifies a request under a key: method, path and body bytes. */
export function fingerprint(method, path, body) {
  return createHash('sha256').update(`${method} ${path}\n`).update(body).digest('hex');
}

export class IdempotencyKeys {
  /** @param {() => Date} now  clock the 24 hours are counted on */
  constructor(now) {
    this.now = now;
    this.entries = new Map();
  }

  /**
   * Looks a key up for a request and, when it is new, takes it for this request.
   * @returns {{kind: 'new', entry} | {kind: 'mismatch'} | {kind: 'pending'} | {kind: 'done', entry}}
   */
  begin(key, print) {
    this.expire();
    const seen = this.entries.get(key);
    if (seen) {
      if (seen.fingerprint !== print) return { kind: 'mismatch' };
      return seen.answer ? { kind: 'done', entry: seen } : { kind: 'pending' };
    }
    const entry = { fingerprint: print, at: this.now().getTime(), answer: null };
    this.entries.set(key, entry);
    return { kind: 'new', entry };
  }

  /** Remembers the answer of a request that took the key. */
  finish(key, entry, answer) {
    if (this.entries.get(key) === entry) entry.answer = answer;
  }

  /** Lets the key go when its request ended without an answer worth repeating. */
  release(key, entry) {
    if (this.entries.get(key) === entry && !entry.answer) this.entries.delete(key);
  }

  expire() {
    const limit = this.now().getTime() - KEY_TTL_MS;
    for (const [key, e] of this.entries) if (e.at <= limit) this.entries.delete(key);
  }

  clear() {
    const n = this.entries.size;
    this.entries.clear();
    return n;
  }
}
