// HTTP plumbing: JSON answers, body reading with a size limit, and a small router whose
// path parameters are percent-decoded segment by segment.

export class HttpError extends Error {
  constructor(status, message, body = null) {
    super(message);
    this.status = status;
    this.body = body;
  }
}

export function sendJson(res, status, body) {
  const data = Buffer.from(JSON.stringify(body));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': data.length });
  res.end(data);
}

export function readBody(req, limit = 1024 * 1024) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new HttpError(413, 'Corpo da requisição grande demais'));
        req.resume();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

/** Reads a JSON body; a body that is not JSON is a 400. */
export async function readJson(req, limit = undefined) {
  const raw = await readBody(req, limit);
  if (raw.length === 0) throw new HttpError(400, 'Corpo da requisição vazio');
  try {
    return JSON.parse(raw.toString('utf8'));
  } catch {
    throw new HttpError(400, 'O corpo da requisição não é um JSON válido');
  }
}

/** Splits a raw path into percent-decoded segments; null when a segment cannot be decoded. */
export function decodeSegments(pathname) {
  const raw = pathname.split('/').slice(1);
  try {
    return raw.map((s) => decodeURIComponent(s));
  } catch {
    return null;
  }
}

export class Router {
  constructor() {
    this.routes = [];
  }

  /** Adds a route; a pattern segment ":name" captures one decoded segment. */
  add(method, pattern, handler) {
    this.routes.push({ method, parts: pattern.split('/').slice(1), handler });
    return this;
  }

  /**
   * Finds the route for a request.
   * @returns {{handler, params}|{methodNotAllowed: true}|null}
   */
  match(method, segments) {
    let pathMatched = false;
    for (const r of this.routes) {
      if (r.parts.length !== segments.length) continue;
      const params = {};
      let ok = true;
      for (let i = 0; i < r.parts.length; i++) {
        const p = r.parts[i];
        if (p.startsWith(':')) params[p.slice(1)] = segments[i];
        else if (p !== segments[i]) {
          ok = false;
          break;
        }
      }
      if (!ok) continue;
      pathMatched = true;
      if (r.method === method) return { handler: r.handler, params };
    }
    return pathMatched ? { methodNotAllowed: true } : null;
  }
}
