// File store: upload, download, deletion, linking to records, and names confined to the folder.

import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { startServer, demoSeed, rest } from './helpers.js';
import { isSafeFileName } from '../src/store.js';
import { makeDrawingPdf } from '../src/pdf.js';

let srv;
before(async () => {
  srv = await startServer({ seed: demoSeed });
});
after(() => srv.close());
beforeEach(() => srv.app.store.reset());

const PDF = makeDrawingPdf({ title: 'Teste', code: 'T-1' });

function upload({ tipo = 'ficha', produtoId = '10010', data = PDF, filename = 'desenho técnico.pdf', field = 'file' } = {}) {
  const form = new FormData();
  if (tipo !== null) form.append('tipo', tipo);
  if (produtoId !== null) form.append('produtoId', produtoId);
  if (data !== null) form.append(field, new Blob([data], { type: 'application/octet-stream' }), filename);
  return fetch(`${srv.url}/api/pdfs/upload`, { method: 'POST', body: form }).then(async (r) => ({ status: r.status, body: await r.json() }));
}

test('an uploaded PDF is served by its stored name as application/pdf and can be deleted', async () => {
  const up = await upload();
  assert.equal(up.status, 200);
  assert.equal(up.body.success, true);
  const name = up.body.fileName;
  assert.ok(isSafeFileName(name) && name.endsWith('.pdf') && name.startsWith('ficha_10010_'));

  const res = await fetch(`${srv.url}/api/pdfs/${encodeURIComponent(name)}`);
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'application/pdf');
  assert.deepEqual(Buffer.from(await res.arrayBuffer()), PDF);

  const del = await rest(srv.url, 'DELETE', `/api/pdfs/${encodeURIComponent(name)}`);
  assert.deepEqual([del.status, del.body.success], [200, true]);
  assert.equal((await rest(srv.url, 'GET', `/api/pdfs/${encodeURIComponent(name)}`)).status, 404);
  assert.deepEqual([(await rest(srv.url, 'DELETE', `/api/pdfs/${encodeURIComponent(name)}`)).status], [404]);
});

test('the seed drawings are served', async () => {
  const res = await fetch(`${srv.url}/api/pdfs/ficha_FT-10010_rev2.pdf`);
  assert.equal(res.status, 200);
  assert.equal(Buffer.from(await res.arrayBuffer()).subarray(0, 5).toString(), '%PDF-');
});

test('refused uploads answer success false with a message', async (t) => {
  const cases = [
    ['not a PDF', { data: Buffer.from('<html>não é pdf</html>') }, 400],
    ['no file part', { data: null }, 400],
    ['file under another field name', { field: 'arquivo' }, 400],
    ['no tipo', { tipo: null }, 400],
    ['no produtoId', { produtoId: '' }, 400],
  ];
  for (const [name, opts, status] of cases) {
    await t.test(name, async () => {
      const r = await upload(opts);
      assert.equal(r.status, status);
      assert.equal(r.body.success, false);
      assert.ok(r.body.message);
    });
  }
  const notMultipart = await rest(srv.url, 'POST', '/api/pdfs/upload', { file: 'x' });
  assert.deepEqual([notMultipart.status, notMultipart.body.success], [400, false]);
});

test('a stored name that would leave the folder is refused', async (t) => {
  const outside = path.join(path.dirname(srv.app.store.files.dir), 'segredo.pdf');
  const cases = ['..%2Fsegredo.pdf', '%2E%2E%2Fsegredo.pdf', 'a%2Fb.pdf', 'a%5Cb.pdf', 'a%00.pdf', 'C%3A%5Cx.pdf', '%2Fetc%2Fpasswd', 'a..pdf'];
  for (const name of cases) {
    await t.test(name, async () => {
      assert.equal((await rest(srv.url, 'GET', `/api/pdfs/${name}`)).status, 400);
      assert.equal((await rest(srv.url, 'DELETE', `/api/pdfs/${name}`)).status, 400);
    });
  }
  assert.equal(existsSync(outside), false);
  // A malicious upload file name never reaches the stored name.
  const up = await upload({ filename: '../../evil.pdf', produtoId: '../x' });
  assert.equal(up.status, 200);
  assert.ok(isSafeFileName(up.body.fileName));
  assert.ok(readdirSync(srv.app.store.files.dir).includes(up.body.fileName));
});

test('file name rules', () => {
  const ok = ['produto_10010.pdf', 'ficha FT-1 rev2.pdf', 'Ação.pdf'];
  const bad = ['', '.', '..', '../a.pdf', 'a/b.pdf', 'a\\b.pdf', 'a\0b.pdf', 'C:\\a.pdf', '/etc/passwd', 'x'.repeat(201)];
  for (const n of ok) assert.equal(isSafeFileName(n), true, n);
  for (const n of bad) assert.equal(isSafeFileName(n), false, JSON.stringify(n));
});

test('linking a stored PDF to a technical sheet or to the complementary data', async () => {
  const { fileName } = (await upload({ tipo: 'ficha', produtoId: '10020' })).body;
  const ficha = (await rest(srv.url, 'GET', '/api/produto-modelo/ficha/10020')).body[0];
  const link = (p, name) => rest(srv.url, 'PUT', `/api/produto-modelo/${p}/imagem`, { fileName: name });

  assert.equal((await link(`ficha/${ficha.codigo}`, fileName)).status, 200);
  assert.equal((await rest(srv.url, 'GET', '/api/produto-modelo/ficha/10020')).body[0].imagem, fileName);
  assert.equal((await link(`ficha/${ficha.codigo}`, '')).status, 200);
  assert.equal((await rest(srv.url, 'GET', '/api/produto-modelo/ficha/10020')).body[0].imagem, null);
  assert.equal((await link('ficha/9999', fileName)).status, 404);
  assert.equal((await link(`ficha/${ficha.codigo}`, 'nao-existe.pdf')).status, 400);
  assert.equal((await link(`ficha/${ficha.codigo}`, '../package.json')).status, 400);

  // The product 10061 has no complementary data yet: linking creates it.
  assert.equal((await link('complementos/10061', fileName)).status, 200);
  assert.equal((await rest(srv.url, 'GET', '/api/produto-modelo/complementos/10061')).body.prodImagem, fileName);
  assert.equal((await link('complementos/NAO-EXISTE', fileName)).status, 404);
});
