// Small helpers shared by the whole server: dates in the formats the client reads,
// a seeded random generator for the demo data, and number formatting.

const pad = (n, w = 2) => String(n).padStart(w, '0');

/** "YYYY-MM-DD" of a Date, in UTC. */
export function dateUtc(d) {
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}

/** "HH:MM:SS" of a Date, in UTC. */
export function timeUtc(d) {
  return `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
}

/** ISO-8601 in UTC without milliseconds: "2025-03-05T10:00:00Z". */
export function isoUtc(d) {
  return `${dateUtc(d)}T${timeUtc(d)}Z`;
}

/** Joins a "YYYY-MM-DD" date and an optional "HH:MM:SS" time (UTC) into a Date. */
export function joinUtc(date, time) {
  if (!date) return null;
  const t = time && /^\d{2}:\d{2}(:\d{2})?$/.test(time) ? (time.length === 5 ? `${time}:00` : time) : '00:00:00';
  const d = new Date(`${date}T${t}Z`);
  return Number.isNaN(d.getTime()) ? null : d;
}

const ISO_DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?)?(Z|[+-]\d{2}:?\d{2})?$/;

/** An ISO 8601 date or date-time whose parts exist ("2025-02-30", "24:00", "2025" are not). */
function isIsoDateTime(s) {
  const m = ISO_DATE_TIME.exec(s);
  if (!m) return false;
  const [, y, mo, d, h = '0', mi = '0', se = '0'] = m;
  const month = Number(mo);
  if (month < 1 || month > 12) return false;
  const days = new Date(Date.UTC(Number(y), month, 0)).getUTCDate();
  return Number(d) >= 1 && Number(d) <= days && Number(h) <= 23 && Number(mi) <= 59 && Number(se) <= 59;
}

/**
 * Reads a date parameter of the dashboard. The client sends local date-times without a
 * zone ("2025-03-01T00:00:00.000"); the server keeps every time in UTC, so a text
 * without a zone is read as UTC. Returns null for an absent text, undefined for a bad one.
 */
export function parseDateParam(text) {
  if (text === null || text === undefined || text === '') return null;
  let s = String(text).trim();
  if (!isIsoDateTime(s)) return undefined;
  if (/^\d{4}-\d{2}-\d{2}$/.test(s)) s += 'T00:00:00';
  const hasZone = /(Z|[+-]\d{2}:?\d{2})$/.test(s);
  const d = new Date(hasZone ? s : `${s}Z`);
  return Number.isNaN(d.getTime()) ? undefined : d;
}

/** Deterministic pseudo-random generator (mulberry32). */
export function makeRng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int(min, max) {
      return min + Math.floor(next() * (max - min + 1));
    },
    pick(list) {
      return list[Math.floor(next() * list.length)];
    },
    chance(p) {
      return next() < p;
    },
  };
}

/** Rounds to two decimals. */
export function round2(x) {
  return Math.round(x * 100) / 100;
}

/** ISO week number of a Date (UTC). */
export function isoWeek(d) {
  const t = new Date(Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()));
  const day = t.getUTCDay() || 7;
  t.setUTCDate(t.getUTCDate() + 4 - day);
  const yearStart = new Date(Date.UTC(t.getUTCFullYear(), 0, 1));
  return Math.ceil(((t - yearStart) / 86400000 + 1) / 7);
}

export const MESES = ['Jan', 'Fev', 'Mar', 'Abr', 'Mai', 'Jun', 'Jul', 'Ago', 'Set', 'Out', 'Nov', 'Dez'];

export function clone(x) {
  return structuredClone(x);
}
