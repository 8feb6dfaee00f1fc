#!/usr/bin/env node
// Orvanto demo backend.
// Usage: node server.js [--host 127.0.0.1] [--port 8080] [--data FILE] [--files DIR]
//                       [--tls-cert FILE --tls-key FILE] [--test-mode] [--quiet]

import { readFileSync } from 'node:fs';
import { createApp } from './src/app.js';

const USAGE = `Uso: node server.js [opções]
  --host HOST     endereço de escuta (padrão 127.0.0.1)
  --port PORTA    porta (padrão 8080; 0 escolhe uma porta livre)
  --data ARQUIVO  guarda o estado neste arquivo JSON (sem ele, o estado fica só na memória)
  --files PASTA   pasta dos PDFs (padrão: ao lado de --data, ou uma pasta temporária)
  --tls-cert ARQUIVO  certificado PEM: serve https e wss em vez de http e ws
  --tls-key ARQUIVO   chave privada PEM do certificado (obrigatória com --tls-cert)
  --test-mode     habilita /__test__/reset e a injeção de falhas
  --quiet         não registra uma linha por requisição
  --help          mostra esta ajuda`;

function parseArgs(argv) {
  const opts = { host: '127.0.0.1', port: 8080, data: null, files: null, tlsCert: null, tlsKey: null, testMode: false, quiet: false, help: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      const v = argv[++i];
      if (v === undefined) throw new Error(`a opção ${a} precisa de um valor`);
      return v;
    };
    switch (a) {
      case '--host':
        opts.host = value();
        break;
      case '--port': {
        const v = value();
        if (!/^\d+$/.test(v) || Number(v) > 65535) throw new Error(`porta inválida: ${v}`);
        opts.port = Number(v);
        break;
      }
      case '--data':
        opts.data = value();
        break;
      case '--files':
        opts.files = value();
        break;
      case '--tls-cert':
        opts.tlsCert = value();
        break;
      case '--tls-key':
        opts.tlsKey = value();
        break;
      case '--test-mode':
        opts.testMode = true;
        break;
      case '--quiet':
        opts.quiet = true;
        break;
      case '--help':
      case '-h':
        opts.help = true;
        break;
      default:
        throw new Error(`opção desconhecida: ${a}`);
    }
  }
  if (Boolean(opts.tlsCert) !== Boolean(opts.tlsKey)) throw new Error('--tls-cert e --tls-key vão juntas');
  return opts;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`devserver: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  if (opts.help) {
    console.log(USAGE);
    return;
  }
  let tls = null;
  if (opts.tlsCert) {
    try {
      tls = { cert: readFileSync(opts.tlsCert), key: readFileSync(opts.tlsKey) };
    } catch (e) {
      console.error(`devserver: não foi possível ler o certificado ou a chave: ${e.message}`);
      process.exit(2);
    }
  }
  const app = createApp({
    tls,
    dataFile: opts.data,
    filesDir: opts.files,
    testMode: opts.testMode,
    log: opts.quiet ? () => {} : (line) => console.log(line),
  });
  const port = await app.listen(opts.port, opts.host);
  const shownHost = opts.host.includes(':') ? `[${opts.host}]` : opts.host;
  if (opts.testMode) console.log('devserver: modo de teste ativo (/__test__/reset, /__test__/fault)');
  console.log(`devserver listening on ${tls ? 'https' : 'http'}://${shownHost}:${port}`);

  let closing = false;
  const stop = () => {
    if (closing) return;
    closing = true;
    app.close().then(() => process.exit(0));
    setTimeout(() => process.exit(0), 2000).unref();
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main().catch((e) => {
  console.error(`devserver: ${e.message}`);
  process.exit(1);
});
