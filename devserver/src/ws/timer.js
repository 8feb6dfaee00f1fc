// The OP timer channel: one session per OP and machine, with a server-assigned id.
// Clients send START, RESUME, PAUSE, UPDATE_TIME and SYNC; every change goes out as an
// UPDATE to each connection that has named that OP and machine. While a session runs,
// the server keeps counting between the clients' reports, so a client that connects
// later (SYNC) gets the current time.

import { WebSocketServer } from 'ws';
import { isoUtc } from '../util.js';

const TYPES = new Set(['START', 'RESUME', 'PAUSE', 'UPDATE_TIME', 'SYNC']);

const keyOf = (codOp, codMaq) => `${codOp}:${codMaq ?? 'null'}`;

export class TimerHub {
  /**
   * @param {object} o
   * @param {import('../store.js').Store} o.store
   * @param {() => Date} o.now
   * @param {(line: string) => void} o.log
   */
  constructor({ store, now, log }) {
    this.store = store;
    this.now = now;
    this.log = log;
    this.wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 });
    this.subscribers = new Map(); // key -> Set of sockets
    this.wss.on('connection', (ws) => this.onConnection(ws));
  }

  get sessions() {
    return this.store.state.timerSessions;
  }

  handleUpgrade(req, socket, head) {
    this.wss.handleUpgrade(req, socket, head, (ws) => this.wss.emit('connection', ws, req));
  }

  onConnection(ws) {
    ws.keys = new Set();
    this.log('WS /ws/timer conectado');
    ws.on('message', (data, isBinary) => {
      if (isBinary) return;
      let msg;
      try {
        msg = JSON.parse(data.toString('utf8'));
      } catch {
        return;
      }
      try {
        this.onMessage(ws, msg);
      } catch (e) {
        this.log(`WS erro ao tratar mensagem: ${e.message}`);
      }
    });
    ws.on('close', () => {
      for (const k of ws.keys) this.subscribers.get(k)?.delete(ws);
      this.log('WS /ws/timer desconectado');
    });
    ws.on('error', () => {});
  }

  /** Elapsed seconds of a session now: while it runs, the time since its last report counts. */
  elapsed(s) {
    if (!s.isAtivo) return s.tempoDecorridoSegundos;
    const last = Date.parse(s.ultimaAtualizacao);
    const extra = Number.isNaN(last) ? 0 : Math.max(0, Math.floor((this.now().getTime() - last) / 1000));
    return s.tempoDecorridoSegundos + extra;
  }

  dto(s) {
    return {
      id: s.id,
      codOp: s.codOp,
      codOperador: s.codOperador,
      idApProd: s.idApProd,
      codMaq: s.codMaq,
      tempoDecorridoSegundos: this.elapsed(s),
      inicioSessao: s.inicioSessao,
      ultimaAtualizacao: s.ultimaAtualizacao,
      isAtivo: s.isAtivo,
      motivoPausa: s.motivoPausa,
    };
  }

  find(codOp, codMaq, payloadId) {
    if (Number.isInteger(payloadId)) {
      const byId = this.sessions.find((s) => s.id === payloadId);
      if (byId && byId.codOp === codOp && byId.codMaq === codMaq) return byId;
    }
    return this.sessions.find((s) => s.codOp === codOp && s.codMaq === codMaq) ?? null;
  }

  onMessage(ws, msg) {
    if (msg === null || typeof msg !== 'object' || Array.isArray(msg)) return;
    if (!TYPES.has(msg.type) || !Number.isInteger(msg.codOp)) return;
    if (msg.codMaq !== undefined && msg.codMaq !== null && !Number.isInteger(msg.codMaq)) return;
    const codMaq = msg.codMaq ?? null;
    const key = keyOf(msg.codOp, codMaq);
    if (!ws.keys.has(key)) {
      ws.keys.add(key);
      if (!this.subscribers.has(key)) this.subscribers.set(key, new Set());
      this.subscribers.get(key).add(ws);
    }
    this.log(`WS ${msg.type} op=${msg.codOp} maq=${codMaq}`);

    const payloadId = msg.payload && typeof msg.payload === 'object' ? msg.payload.id : undefined;
    const tempo = Number.isInteger(msg.tempoDecorridoSegundos) && msg.tempoDecorridoSegundos >= 0 ? msg.tempoDecorridoSegundos : null;
    const stamp = isoUtc(this.now());
    let s = this.find(msg.codOp, codMaq, payloadId);

    switch (msg.type) {
      case 'SYNC':
        if (s) this.send(ws, s);
        return;
      case 'START':
      case 'RESUME':
        if (!s) {
          if (!Number.isInteger(msg.codOperador)) return;
          s = {
            id: this.store.state.seq.sessao++,
            codOp: msg.codOp,
            codOperador: msg.codOperador,
            idApProd: Number.isInteger(msg.idApProd) ? msg.idApProd : null,
            codMaq,
            tempoDecorridoSegundos: tempo ?? 0,
            inicioSessao: stamp,
            ultimaAtualizacao: stamp,
            isAtivo: true,
            motivoPausa: null,
          };
          this.sessions.push(s);
        } else {
          s.tempoDecorridoSegundos = tempo ?? this.elapsed(s);
          s.isAtivo = true;
          s.motivoPausa = null;
          if (Number.isInteger(msg.codOperador)) s.codOperador = msg.codOperador;
          if (Number.isInteger(msg.idApProd)) s.idApProd = msg.idApProd;
          s.ultimaAtualizacao = stamp;
        }
        break;
      case 'PAUSE':
        if (!s) return;
        s.tempoDecorridoSegundos = this.elapsed(s);
        s.isAtivo = false;
        s.motivoPausa = typeof msg.motivoPausa === 'string' && msg.motivoPausa !== '' ? msg.motivoPausa : 'Pausa';
        // A manual reset brings the session's time back to zero, as on the client.
        if (s.motivoPausa === 'Reset manual') s.tempoDecorridoSegundos = 0;
        s.ultimaAtualizacao = stamp;
        break;
      case 'UPDATE_TIME':
        if (!s || tempo === null) return;
        s.tempoDecorridoSegundos = tempo;
        s.ultimaAtualizacao = stamp;
        break;
      default:
        return;
    }
    this.store.changed();
    this.broadcast(key, s);
  }

  send(ws, s) {
    if (ws.readyState === ws.OPEN) ws.send(JSON.stringify({ type: 'UPDATE', payload: this.dto(s) }));
  }

  broadcast(key, s) {
    for (const ws of this.subscribers.get(key) ?? []) this.send(ws, s);
  }

  /** Closes every connection (the clients reconnect by themselves). */
  dropAll() {
    let n = 0;
    for (const ws of this.wss.clients) {
      ws.terminate();
      n++;
    }
    return n;
  }

  close() {
    this.dropAll();
    this.wss.close();
  }
}
