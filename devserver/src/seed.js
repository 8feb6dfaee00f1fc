// Builds the demo data: the master data of seed/base.json plus production orders,
// loggings, scrap, stops, inspections and timer sessions generated deterministically
// for the twelve months before "now" (same "now" day, same data).

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dateUtc, timeUtc, isoUtc, makeRng, clone } from './util.js';
import { cicloDoProduto, atualizarStatusOp, subprodutosDoProduto, totalDepto } from './domain.js';
import { makeDrawingPdf } from './pdf.js';

export const BASE_SEED_FILE = fileURLToPath(new URL('../seed/base.json', import.meta.url));

const HOUR = 3600000;
const DAY = 24 * HOUR;

/** Products that OPs are opened for (finished goods). */
const PRODUTOS_OP = ['10010', '10011', '10012', '10020', '10021', '10030', '10040', '10041', '10050', '10060', '10061'];

/** Defect codes that typically appear in each department. */
const DEFEITOS_POR_DEPTO = { 10: [5], 20: [1, 6, 7], 30: [2, 4], 40: [3], 50: [4, 6], 60: [5] };

export function loadBaseSeed(file = BASE_SEED_FILE) {
  return JSON.parse(readFileSync(file, 'utf8'));
}

/** EAN-13 check digit for 12 digits. */
function ean13(digits12) {
  let sum = 0;
  for (let i = 0; i < 12; i++) sum += Number(digits12[i]) * (i % 2 === 0 ? 1 : 3);
  return digits12 + ((10 - (sum % 10)) % 10);
}

/**
 * Builds the initial state.
 * @param {object} base  master data (seed/base.json)
 * @param {Date} now
 * @returns {{state: object, files: Array<{name: string, data: Buffer}>}}
 */
export function buildSeed(base, now = new Date()) {
  const rng = makeRng(20240917);
  const nowMs = now.getTime();
  const stampIso = isoUtc(now);
  const monthStart = Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), 1);

  const st = {
    meta: { geradoEm: stampIso },
    seq: {},
    departamentos: clone(base.departamentos),
    maquinas: clone(base.maquinas),
    operadores: clone(base.operadores),
    defeitos: clone(base.defeitos),
    motivosParada: clone(base.motivosParada),
    ciclos: clone(base.ciclos),
    unidadesMedida: clone(base.unidadesMedida),
    tiposMaterial: clone(base.tiposMaterial),
    tiposSubproduto: clone(base.tiposSubproduto),
    cores: clone(base.cores),
    produtos: base.produtos.map((p) => ({
      ...p,
      codigoBarras: p.codigoBarras ?? ean13(`7891234${p.codigo.padStart(5, '0')}`),
    })),
    bom: base.bom.map((b) => ({ ...b, criadoEm: stampIso, atualizadoEm: stampIso })),
    complementos: base.complementos.map((c, i) => ({ codigo: String(i + 1), idEmpresa: null, ...c })),
    moldes: base.moldes.map((m, i) => ({ codigo: String(i + 1), idEmpresa: null, ...m })),
    temposProducao: base.temposProducao.map((t, i) => ({ codigo: String(i + 1), idEmpresa: null, ...t })),
    qualidades: base.qualidades.map((q, i) => ({ codigo: String(i + 1), idEmpresa: null, ...q })),
    expedicoes: base.expedicoes.map((e, i) => ({ codigo: String(i + 1), idEmpresa: null, ...e })),
    fichas: base.fichas.map((f, i) => ({ codigo: String(i + 1), idEmpresa: null, ...f })),
    usuarios: clone(base.usuarios),
    grupos: clone(base.grupos),
    configInspecao: clone(base.configInspecao),
    ops: [],
    apontamentos: [],
    refugos: [],
    paradas: [],
    inspecoes: [],
    timerSessions: [],
  };

  let nextAp = 1;
  let nextRefugo = 1;
  let nextParada = 1;
  let nextInsp = 1;
  let nextCota = 1;
  let nextSessao = 1;

  const operadoresAtivos = st.operadores.filter((o) => o.ativo !== 'N').map((o) => o.codOperador);
  const nomeOperador = (cod) => st.operadores.find((o) => o.codOperador === cod).nomeOperador;

  function maquinasPara(codProduto, codDepto) {
    const daTabela = st.temposProducao
      .filter((t) => t.idProduto === codProduto)
      .map((t) => st.maquinas.find((m) => m.codMaq === t.idMaquina))
      .filter((m) => m && m.codDepto === codDepto && m.ativo !== 'N');
    if (daTabela.length) return daTabela.map((m) => m.codMaq);
    return st.maquinas.filter((m) => m.codDepto === codDepto && m.ativo !== 'N').map((m) => m.codMaq);
  }

  function addApontamento({ op, codDepto, codMaq, codOperador, qt, ini, fim }) {
    const a = {
      idApProd: nextAp++,
      codOp: op.codOp,
      codMaq,
      codDepto,
      codOperador,
      qtProduzida: qt,
      qtRefugo: 0,
      dtIniProd: dateUtc(new Date(ini)),
      hrIniProd: timeUtc(new Date(ini)),
      dtFimProd: fim === null ? null : dateUtc(new Date(fim)),
      hrFimProd: fim === null ? null : timeUtc(new Date(fim)),
      status: fim === null ? 'A' : 'F',
      usrGravacao: nomeOperador(codOperador),
      usrAlteracao: fim === null ? null : nomeOperador(codOperador),
    };
    st.apontamentos.push(a);
    return a;
  }

  function addRefugo(a, codDefeito, qt, quando, comentario = null) {
    st.refugos.push({
      idRefugo: nextRefugo++,
      idApProd: a.idApProd,
      codOp: a.codOp,
      codMaq: a.codMaq,
      codDepto: a.codDepto,
      codDefeito,
      qtDefeito: qt,
      comentario,
      status: 'A',
      dthGravacao: isoUtc(new Date(quando)),
      usrGravacao: a.usrGravacao,
    });
    a.qtRefugo += qt;
  }

  function addParada(a, codigoMotivo, ini, fim) {
    st.paradas.push({
      idParada: nextParada++,
      idApProd: a.idApProd,
      codOp: a.codOp,
      codMaq: a.codMaq,
      codDepto: a.codDepto,
      codOperador: a.codOperador,
      codigoMotivo,
      dthInicio: isoUtc(new Date(ini)),
      dthFim: fim === null ? null : isoUtc(new Date(fim)),
      usrGravacao: a.usrGravacao,
    });
  }

  function addInspecao(op, codDepto, quando, codOperador, forcar = null) {
    const exp = st.expedicoes.find((e) => e.idProduto === op.codProduto);
    const medir = (nominal) => (nominal === undefined || nominal === null ? null : Math.round((nominal + (rng.next() - 0.5) * nominal * 0.04) * 10) / 10);
    const status = forcar ?? (rng.chance(0.82) ? 'A' : rng.chance(0.5) ? 'C' : 'R');
    const verdito = (ok) => (ok ? 'C' : 'N');
    const id = nextInsp++;
    const dth = isoUtc(new Date(quando));
    const insp = {
      idApInsp: id,
      codOp: op.codOp,
      codDepto,
      qtInspecionada: rng.int(5, 20),
      comprimento: medir(exp?.altura),
      largura: medir(exp?.largura),
      espessura: medir(exp?.espessura),
      comprimentoOperador: verdito(status !== 'R'),
      larguraOperador: verdito(true),
      espessuraOperador: status === 'C' ? null : verdito(true),
      obsInsp: status === 'R' ? 'Altura acima da tolerância; lote segregado para retrabalho.' : status === 'C' ? 'Espessura não medida: paquímetro em calibração.' : null,
      origem: 'T',
      status,
      dthGravacao: dth,
      usrGravacao: 'SISTEMA',
      usrNomeGravacao: nomeOperador(codOperador),
      cotas: [],
    };
    if (exp?.altura) {
      insp.cotas.push({
        idInspCotas: nextCota++,
        fkApInspecao: id,
        tipoCota: 'Altura',
        descricao: 'Altura total da peça',
        controlada: 'S',
        cotaMedida: insp.comprimento,
        cotaConferida: insp.comprimentoOperador,
        dthGravacao: dth,
        usrGravacao: 'SISTEMA',
      });
    }
    st.inspecoes.push(insp);
    return insp;
  }

  function addSessao(a, { ativo, tempo, motivo = null }) {
    const ini = Date.parse(`${a.dtIniProd}T${a.hrIniProd}Z`);
    st.timerSessions.push({
      id: nextSessao++,
      codOp: a.codOp,
      codOperador: a.codOperador,
      idApProd: a.idApProd,
      codMaq: a.codMaq,
      tempoDecorridoSegundos: tempo ?? Math.max(0, Math.floor((nowMs - ini) / 1000)),
      inicioSessao: isoUtc(new Date(ini)),
      ultimaAtualizacao: stampIso,
      isAtivo: ativo,
      motivoPausa: motivo,
    });
  }

  function novaOp(plan) {
    const op = {
      codOp: plan.codOp,
      codProduto: plan.codProduto,
      codOpPai: plan.codOpPai ?? null,
      qtdeProduzir: plan.qtde,
      qtdePedido: plan.qtde + (plan.reservada ?? 0),
      qtdeReservada: plan.reservada ?? 0,
      status: 'A',
      dataEmissao: dateUtc(new Date(plan.emissao)),
      dataPrevista: dateUtc(new Date(plan.prevista)),
      numeroPedido: plan.pedido ?? null,
      linhaPedido: plan.linha ?? null,
      nomeCliente: plan.cliente ?? null,
      faturado: false,
    };
    st.ops.push(op);
    return op;
  }

  /**
   * Logs production for an OP inside [ini, fim]: `completas` departments of its cycle in
   * full, then a fraction `parcial` of the next one. `aberto` adds a running logging in
   * the next department to work on.
   */
  function produzir(op, { ini, fim, completas = Infinity, parcial = 0, aberto = null, inspecoes = 1 }) {
    const ciclo = cicloDoProduto(st, op.codProduto);
    const etapas = ciclo ? ciclo.etapas.map((e) => e.fkDepto) : [20];
    const nCompletas = Math.min(completas, etapas.length);
    const fases = [];
    let anterior = op.qtdeProduzir;
    for (let i = 0; i < etapas.length; i++) {
      if (i < nCompletas) fases.push({ codDepto: etapas[i], qt: anterior });
      else if (i === nCompletas && parcial > 0) fases.push({ codDepto: etapas[i], qt: Math.floor(anterior * parcial) });
      else break;
      anterior = fases[fases.length - 1].qt;
    }
    const fatia = fases.length ? (fim - ini) / fases.length : 0;
    fases.forEach((fase, fi) => {
      const partes = fase.qt >= 600 ? rng.int(2, 3) : fase.qt >= 200 ? rng.int(1, 2) : 1;
      const durLog = Math.max(0.5 * HOUR, Math.min(8 * HOUR, fatia / partes - 0.25 * HOUR));
      let restante = fase.qt;
      const maquinas = maquinasPara(op.codProduto, fase.codDepto);
      for (let p = 0; p < partes; p++) {
        const qt = p === partes - 1 ? restante : Math.floor(fase.qt / partes);
        restante -= qt;
        const inicio = ini + fi * fatia + p * (fatia / partes);
        const a = addApontamento({
          op,
          codDepto: fase.codDepto,
          codMaq: rng.pick(maquinas),
          codOperador: rng.pick(operadoresAtivos),
          qt,
          ini: inicio,
          fim: inicio + durLog,
        });
        if (rng.chance(0.35)) {
          const defeitos = DEFEITOS_POR_DEPTO[fase.codDepto] ?? [4];
          addRefugo(a, rng.pick(defeitos), rng.int(1, Math.max(1, Math.round(qt * 0.02))), inicio + durLog * 0.6);
        }
        if (rng.chance(0.2)) {
          const pIni = inicio + durLog * 0.3;
          addParada(a, rng.pick([1, 2, 3, 4, 5, 6]), pIni, pIni + rng.int(10, 50) * 60000);
        }
      }
    });
    // Inspections in the moulding and cutting departments (or wherever an OP without cycle ran).
    const inspecionaveis = fases.filter((f) => f.codDepto === 20 || f.codDepto === 30 || !ciclo);
    for (let k = 0; k < inspecoes && inspecionaveis.length; k++) {
      const fase = inspecionaveis[k % inspecionaveis.length];
      const fi = fases.indexOf(fase);
      addInspecao(op, fase.codDepto, ini + fi * fatia + fatia * (0.3 + 0.4 * rng.next()), rng.pick(operadoresAtivos));
    }
    if (aberto) {
      const idx = fases.length && fases[fases.length - 1].qt < (fases.length > 1 ? fases[fases.length - 2].qt : op.qtdeProduzir) ? fases.length - 1 : fases.length;
      const codDepto = etapas[Math.min(idx, etapas.length - 1)];
      const a = addApontamento({
        op,
        codDepto,
        codMaq: aberto.codMaq ?? rng.pick(maquinasPara(op.codProduto, codDepto)),
        codOperador: aberto.codOperador,
        qt: 0,
        ini: aberto.ini,
        fim: null,
      });
      const max = idx === 0 ? op.qtdeProduzir : fases[idx - 1].qt;
      a.qtProduzida = Math.max(0, Math.min(aberto.qt ?? 0, max - totalDepto(st, op.codOp, codDepto)));
      addSessao(a, aberto.sessao ?? { ativo: true });
      return a;
    }
    return null;
  }

  // ---- plans of the generated OPs ---------------------------------------------------
  const plans = [];
  for (let mb = 11; mb >= 1; mb--) {
    const mStart = Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - mb, 1);
    for (let k = 0; k < 4; k++) {
      const emissao = mStart + rng.int(0, 12) * DAY + 11 * HOUR;
      const ini = emissao + DAY;
      plans.push({ kind: 'F', emissao, ini, fim: Math.min(ini + rng.int(3, 9) * DAY, nowMs - 2 * HOUR) });
    }
  }
  for (let k = 0; k < 3; k++) {
    const emissao = nowMs - rng.int(8, 14) * DAY;
    plans.push({ kind: 'F', emissao, ini: emissao + DAY, fim: nowMs - (3 + k) * HOUR });
  }
  for (let k = 0; k < 10; k++) {
    const emissao = nowMs - rng.int(3, 20) * DAY;
    plans.push({ kind: 'P', emissao, ini: emissao + DAY, fim: nowMs - 2 * HOUR, aberto: k < 2 ? k : null });
  }
  for (let k = 0; k < 55; k++) plans.push({ kind: 'A', emissao: nowMs - rng.int(0, 25) * DAY - rng.int(1, 8) * HOUR });
  plans.sort((a, b) => a.emissao - b.emissao);

  let codOp = 24001;
  let pedido = 45100;
  let linha = 0;
  let linhasPedido = 0;
  let cliente = null;
  for (const plan of plans) {
    if (linha >= linhasPedido) {
      pedido++;
      linha = 0;
      linhasPedido = rng.int(1, 3);
      cliente = rng.pick(base.clientes);
    }
    linha++;
    const codProduto = rng.pick(PRODUTOS_OP);
    const qtde = rng.int(4, 40) * 50;
    const op = novaOp({
      codOp: codOp++,
      codProduto,
      qtde,
      reservada: rng.chance(0.3) ? rng.int(1, 6) * 25 : 0,
      emissao: plan.emissao,
      prevista: plan.emissao + rng.int(15, 45) * DAY,
      pedido: String(pedido),
      linha,
      cliente,
    });
    // Child OPs for the components made in-house, produced before the parent.
    for (const b of subprodutosDoProduto(st, codProduto)) {
      const filho = novaOp({
        codOp: codOp++,
        codProduto: b.produtoComp,
        codOpPai: op.codOp,
        qtde: Math.ceil(qtde * Number(b.quantidade)),
        emissao: plan.emissao,
        prevista: plan.emissao + 5 * DAY,
        pedido: op.numeroPedido,
        linha: op.linhaPedido,
        cliente,
      });
      if (plan.kind !== 'A') produzir(filho, { ini: plan.emissao + 2 * HOUR, fim: plan.emissao + 20 * HOUR });
    }
    if (plan.kind === 'F') {
      produzir(op, { ini: plan.ini, fim: plan.fim, inspecoes: rng.int(1, 2) });
      op.faturado = nowMs - plan.fim > 30 * DAY && rng.chance(0.6);
    } else if (plan.kind === 'P') {
      const ciclo = cicloDoProduto(st, codProduto);
      const n = ciclo ? ciclo.etapas.length : 1;
      const aberto =
        plan.aberto === null
          ? null
          : {
              codOperador: [3, 4][plan.aberto],
              ini: Math.max(monthStart, nowMs - (2 + plan.aberto) * HOUR),
              qt: 20,
              sessao: plan.aberto === 0 ? { ativo: true } : { ativo: false, tempo: 1500, motivo: 'Fora do horário de trabalho' },
            };
      produzir(op, { ini: plan.ini, fim: plan.fim, completas: rng.int(0, n - 1), parcial: 0.2 + rng.next() * 0.5, aberto });
    }
  }

  // ---- featured OPs: fixed numbers used by the README and the end-to-end tests --------
  const d = (days, hours = 0) => nowMs + days * DAY + hours * HOUR;
  const recente = (hours) => Math.max(monthStart, nowMs - hours * HOUR);

  const op26001 = novaOp({ codOp: 26001, codProduto: '10011', qtde: 600, emissao: d(-10), prevista: d(12), pedido: '50001', linha: 1, cliente: 'Confecções Aurora Ltda' });
  const op26002 = novaOp({ codOp: 26002, codProduto: '20011', codOpPai: 26001, qtde: 1200, emissao: d(-10), prevista: d(-6), pedido: '50001', linha: 1, cliente: 'Confecções Aurora Ltda' });
  const op26003 = novaOp({ codOp: 26003, codProduto: '20020', codOpPai: 26001, qtde: 1200, emissao: d(-10), prevista: d(-6), pedido: '50001', linha: 1, cliente: 'Confecções Aurora Ltda' });
  const op26004 = novaOp({ codOp: 26004, codProduto: '20020', codOpPai: 26001, qtde: 300, emissao: d(-4), prevista: d(2), pedido: '50001', linha: 1, cliente: 'Confecções Aurora Ltda' });
  produzir(op26002, { ini: d(-9, -6), fim: d(-8) });
  produzir(op26003, { ini: d(-9, -6), fim: d(-8) });
  produzir(op26004, { ini: d(-3), fim: d(-2), completas: 0, parcial: 0.5 });
  produzir(op26001, {
    ini: d(-7),
    fim: d(0, -3),
    completas: 2,
    parcial: 0.4,
    aberto: { codOperador: 1, codMaq: 302, ini: recente(1.5), qt: 0, sessao: { ativo: true } },
    inspecoes: 2,
  });

  novaOp({ codOp: 26010, codProduto: '10012', qtde: 400, emissao: d(-10), prevista: d(8), pedido: '50001', linha: 2, cliente: 'Confecções Aurora Ltda' });

  const op26011 = novaOp({ codOp: 26011, codProduto: '10030', qtde: 1200, emissao: d(-40), prevista: d(-25), pedido: '50002', linha: 1, cliente: 'Malharia Serra Azul S.A.' });
  produzir(op26011, { ini: d(-38), fim: d(-30), inspecoes: 2 });
  op26011.faturado = true;

  const op26012 = novaOp({ codOp: 26012, codProduto: '10010', qtde: 800, emissao: d(-6), prevista: d(10), pedido: '50002', linha: 2, cliente: 'Malharia Serra Azul S.A.' });
  const op26013 = novaOp({ codOp: 26013, codProduto: '20010', codOpPai: 26012, qtde: 1600, emissao: d(-6), prevista: d(-3), pedido: '50002', linha: 2, cliente: 'Malharia Serra Azul S.A.' });
  produzir(op26013, { ini: d(-5, -6), fim: d(-4) });
  produzir(op26012, {
    ini: d(-3),
    fim: d(0, -6),
    completas: 1,
    parcial: 0.5,
    aberto: { codOperador: 2, codMaq: 201, ini: recente(3), qt: 40, sessao: { ativo: false, tempo: 2400, motivo: 'Pausa manual' } },
    inspecoes: 0,
  });
  addInspecao(op26012, 20, nowMs - 5.5 * HOUR, 2, 'A');

  const op26020 = novaOp({ codOp: 26020, codProduto: '10060', qtde: 500, emissao: d(-5), prevista: d(9), pedido: '50003', linha: 1, cliente: 'Moda Íntima Vitória Ltda' });
  produzir(op26020, {
    ini: d(-2),
    fim: d(-1),
    completas: 0,
    parcial: 0.3,
    aberto: { codOperador: 1, codMaq: 202, ini: recente(0.75), qt: 20, sessao: { ativo: true } },
    inspecoes: 0,
  });

  novaOp({ codOp: 26021, codProduto: '10040', qtde: 300, emissao: d(-3), prevista: d(6), pedido: '50003', linha: 2, cliente: 'Moda Íntima Vitória Ltda' });
  novaOp({ codOp: 26022, codProduto: '10061', qtde: 1000, emissao: d(-2), prevista: d(7), pedido: '50004', linha: 1, cliente: 'Têxtil Santa Clara Ltda' });

  const op26030 = novaOp({ codOp: 26030, codProduto: '10050', qtde: 1000, emissao: d(-4), prevista: d(5), pedido: '50004', linha: 2, cliente: 'Têxtil Santa Clara Ltda' });
  produzir(op26030, { ini: d(-2), fim: d(0, -5), completas: 1, inspecoes: 0 });
  addInspecao(op26030, 20, nowMs - 3.4 * HOUR, 5, 'A');

  // Order 50005 for the spreadsheet lookup: sub-OPs around the main OP (one numbered below it),
  // a delivery time stamp in UTC, and a line without a delivery date.
  const op26041 = novaOp({ codOp: 26041, codProduto: '10011', qtde: 300, emissao: d(-3), prevista: d(15), pedido: '50005', linha: 1, cliente: 'Confecções Aurora Ltda' });
  op26041.dataEntrega = isoUtc(new Date(d(15, 14.5)));
  const op26040 = novaOp({ codOp: 26040, codProduto: '20011', codOpPai: 26041, qtde: 600, emissao: d(-3), prevista: d(-1), pedido: '50005', linha: 1, cliente: 'Confecções Aurora Ltda' });
  const op26042 = novaOp({ codOp: 26042, codProduto: '20020', codOpPai: 26041, qtde: 600, emissao: d(-3), prevista: d(1), pedido: '50005', linha: 1, cliente: 'Confecções Aurora Ltda' });
  novaOp({ codOp: 26043, codProduto: '20020', codOpPai: 26041, qtde: 150, emissao: d(-2), prevista: d(4), pedido: '50005', linha: 1, cliente: 'Confecções Aurora Ltda' });
  produzir(op26040, { ini: d(-3, -6), fim: d(-2), inspecoes: 0 });
  produzir(op26042, { ini: d(-1), fim: d(0, -4), completas: 0, parcial: 0.5, inspecoes: 0 });
  const op26044 = novaOp({ codOp: 26044, codProduto: '10030', qtde: 500, emissao: d(-2), prevista: d(20), pedido: '50005', linha: 2, cliente: 'Confecções Aurora Ltda' });
  op26044.dataEntrega = null;

  for (const op of st.ops) atualizarStatusOp(st, op);

  st.seq = {
    apontamento: nextAp,
    refugo: nextRefugo,
    parada: nextParada,
    inspecao: nextInsp,
    cota: nextCota,
    sessao: nextSessao,
    complemento: st.complementos.length + 1,
    molde: st.moldes.length + 1,
    tempo: st.temposProducao.length + 1,
    qualidade: st.qualidades.length + 1,
    expedicao: st.expedicoes.length + 1,
    ficha: st.fichas.length + 1,
  };

  return { state: st, files: seedFiles(st) };
}

/** The PDF files that the seed's records name. */
export function seedFiles(st) {
  const files = [];
  const dims = (codProduto) => st.expedicoes.find((e) => e.idProduto === codProduto) ?? {};
  for (const c of st.complementos) {
    if (!c.prodImagem) continue;
    const p = st.produtos.find((x) => x.codigo === c.idProduto);
    const e = dims(c.idProduto);
    files.push({
      name: c.prodImagem,
      data: makeDrawingPdf({
        title: p.descricao,
        code: `PRD-${p.codigo}`,
        altura: e.altura,
        largura: e.largura,
        espessura: e.espessura,
        notes: [`Produto ${p.codigo} - ${p.descricao}`, 'Folha de imagens do produto.', `Depósito: ${c.deposito ?? '-'}`],
      }),
    });
  }
  for (const f of st.fichas) {
    if (!f.imagem) continue;
    const p = st.produtos.find((x) => x.codigo === f.idProduto);
    const e = dims(f.idProduto);
    const q = st.qualidades.find((x) => x.idProduto === f.idProduto);
    files.push({
      name: f.imagem,
      data: makeDrawingPdf({
        title: p.descricao,
        code: f.codigoFicha ?? `PRD-${p.codigo}`,
        revision: String(f.nrRevisao ?? 1),
        altura: e.altura,
        largura: e.largura,
        espessura: e.espessura,
        notes: [`Ficha técnica ${f.codigoFicha ?? ''} - revisão ${f.nrRevisao ?? 1} (${f.data ?? ''})`, f.acoes ?? '', q ? `Cotas controladas: ${q.cotaControlada}` : ''],
      }),
    });
  }
  return files;
}
