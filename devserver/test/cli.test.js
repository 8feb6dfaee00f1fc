// The server as a process: start-up line with the real port, one log line per request
// without passwords, atomic persistence to --data, and option errors.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gqlOk, base } from './helpers.js';
import { DOC } from './documents.js';

const SERVER = fileURLToPath(new URL('../server.js', import.meta.url));

/** Starts the server; resolves once it printed its listening line. */
function launch(args) {
  const child = spawn(process.execPath, [SERVER, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  const out = { text: '' };
  child.stdout.on('data', (d) => {
    out.text += d;
  });
  child.stderr.on('data', (d) => {
    out.text += d;
  });
  const started = Date.now();
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no listening line:\n${out.text}`)), 5000);
    child.stdout.on('data', () => {
      const m = /devserver listening on (http:\/\/127\.0\.0\.1:(\d+))\n/.exec(out.text);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], port: Number(m[2]), ms: Date.now() - started });
      }
    });
    child.once('exit', (code) => reject(new Error(`exited with ${code}:\n${out.text}`)));
  });
  const stop = () =>
    new Promise((resolve) => {
      child.once('exit', resolve);
      child.kill('SIGTERM');
    });
  return { child, out, ready, stop };
}

test('starts quickly on a free port, logs requests without passwords and persists its state', async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'devserver-cli-'));
  const data = path.join(dir, 'estado.json');
  try {
    const first = launch(['--port', '0', '--data', data]);
    const { url, port, ms } = await first.ready;
    assert.ok(port > 0);
    assert.ok(ms < 3000, `started in ${ms} ms`);

    const user = base.usuarios.find((u) => u.login === 'engenharia');
    assert.equal((await gqlOk(url, DOC.authenticateUser, { username: user.login, password: user.password })).authenticateUser.success, true);
    const [ativo] = (await gqlOk(url, DOC.apontamentosAtivos, { codOperador: 2 })).apontamentosAtivos;
    const updated = (await gqlOk(url, DOC.registrarProducaoParcial, { input: { idApProd: ativo.idApProd, qtProduzida: 7, qtRefugo: 0 } })).registrarProducaoParcial;
    await first.stop();

    assert.match(first.out.text, /POST \/graphql 200 \d+ms \[authenticateUser\]/);
    assert.match(first.out.text, /POST \/graphql 200 \d+ms \[registrarProducaoParcial\]/);
    assert.ok(!first.out.text.includes(user.password), 'the password must not be logged');
    assert.ok(existsSync(data));
    assert.ok(!readdirSync(dir).some((f) => f.endsWith('.tmp')));
    assert.ok(readdirSync(path.join(dir, 'estado-pdfs')).includes('produto_10010.pdf'));
    assert.equal(JSON.parse(readFileSync(data, 'utf8')).apontamentos.find((a) => a.idApProd === ativo.idApProd).qtProduzida, updated.qtProduzida);

    const second = launch(['--port', '0', '--data', data, '--quiet']);
    const again = await second.ready;
    const [reloaded] = (await gqlOk(again.url, DOC.apontamentosAtivos, { codOperador: 2 })).apontamentosAtivos;
    await second.stop();
    assert.equal(reloaded.qtProduzida, updated.qtProduzida);
    assert.doesNotMatch(second.out.text, /POST \/graphql/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('bad options end the process with status 2', async (t) => {
  for (const args of [['--port', 'abc'], ['--porta', '1'], ['--data']]) {
    await t.test(args.join(' '), async () => {
      const child = spawn(process.execPath, [SERVER, ...args], { stdio: 'ignore' });
      const code = await new Promise((resolve) => child.once('exit', resolve));
      assert.equal(code, 2);
    });
  }
});
