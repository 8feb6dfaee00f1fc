#!/usr/bin/env node
// Orvanto demo backend.
// Usage: node server.js [--host 127.0.0.1] [--port 8080] [--data FILE] [--files DIR] [--test-mode] [--quiet]

import { createApp } from './src/app.js';

const USAGE = `Uso: node server.js [opções]
  --host HOST     endereço de escuta (padrão 127.0.0.1)
  --port PORTA    porta (padrão 8080; 0 escolhe uma porta livre)
  --data ARQUIVO  guarda o estado neste arquivo JSON (sem ele, o estado fica só na memória)
  --files PASTA   pasta dos PDFs (padrão: ao lado de --data, ou uma pasta temporária)
  --test-mode     habilita /__test__/reset e a injeção de falhas
  --quiet         não registra uma linha por requisição
  --help          mostra esta ajuda`;

function parseArgs(argv) {
  const opts = { host: '127.0.0.1', port: 8080, data: null, files: null, testMode: false, quiet: false, help: false };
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
  const app = createApp({
    dataFile: opts.data,
    filesDir: opts.files,
    testMode: opts.testMode,
    log: opts.quiet ? () => {} : (line) => console.log(line),
  });
  const port = await app.listen(opts.port, opts.host);
  const shownHost = opts.host.includes(':') ? `[${opts.host}]` : opts.host;
  if (opts.testMode) console.log('devserver: modo de teste ativo (/__test__/reset, /__test__/fault)');
  console.log(`devserver listening on http://${shownHost}:${port}`);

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
