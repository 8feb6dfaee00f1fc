// Production statistics for the office dashboard, computed from the loggings.
// A logging belongs to a period by the day it started; the period's bounds are compared
// by day, so an end at 00:00 of a day still includes that day.

import { HttpError } from '../http.js';
import { parseDateParam, dateUtc, isoWeek, MESES, round2 } from '../util.js';
import { cicloDaOp, findDepto, findOp, findOperador } from '../domain.js';

function periodo(query) {
  const ini = parseDateParam(query.get('startDate'));
  const fim = parseDateParam(query.get('endDate'));
  if (ini === undefined) throw new HttpError(400, 'Parâmetro startDate inválido');
  if (fim === undefined) throw new HttpError(400, 'Parâmetro endDate inválido');
  const de = ini ? dateUtc(ini) : null;
  const ate = fim ? dateUtc(fim) : null;
  return { de, ate, contem: (dia) => !!dia && (de === null || dia >= de) && (ate === null || dia <= ate) };
}

/** Department whose output counts as finished pieces for each OP (null: every logging counts). */
function deptoFinalPorOp(st) {
  const cache = new Map();
  return (codOp) => {
    if (!cache.has(codOp)) {
      const op = findOp(st, codOp);
      const ciclo = op ? cicloDaOp(st, op) : null;
      cache.set(codOp, ciclo ? ciclo.etapas[ciclo.etapas.length - 1].fkDepto : null);
    }
    return cache.get(codOp);
  };
}

function contaComoPronto(deptoFinal, a) {
  const f = deptoFinal(a.codOp);
  return f === null || f === a.codDepto;
}

/** Status of an OP in one department: "FAT" invoiced, "F" done there, "P" otherwise. */
function statusNoDepto(st, op, codDepto) {
  if (op.status === 'F' && op.faturado) return 'FAT';
  if (op.status === 'F') return 'F';
  return produzidoNoDepto(st, op.codOp, codDepto) >= op.qtdeProduzir ? 'F' : 'P';
}

function produzidoNoDepto(st, codOp, codDepto) {
  let total = 0;
  for (const a of st.apontamentos) if (a.codOp === codOp && a.codDepto === codDepto) total += a.qtProduzida ?? 0;
  return total;
}

export function producaoStats(st, query) {
  const p = periodo(query);
  const deptoFinal = deptoFinalPorOp(st);
  const noPeriodo = st.apontamentos.filter((a) => p.contem(a.dtIniProd));
  const escopo = new Set(st.ops.filter((o) => p.contem(o.dataEmissao)).map((o) => o.codOp));
  const comProducao = new Set();
  let produzida = 0;
  for (const a of noPeriodo) {
    escopo.add(a.codOp);
    if (contaComoPronto(deptoFinal, a)) {
      produzida += a.qtProduzida ?? 0;
      if ((a.qtProduzida ?? 0) > 0) comProducao.add(a.codOp);
    }
  }
  const ops = [...escopo].map((c) => findOp(st, c)).filter(Boolean);
  const refugada = st.refugos.filter((r) => p.contem(r.dthGravacao.slice(0, 10))).reduce((s, r) => s + r.qtDefeito, 0);
  return {
    totalOPs: ops.length,
    opsAbertas: ops.filter((o) => o.status !== 'F').length,
    opsFechadas: ops.filter((o) => o.status === 'F').length,
    quantidadeTotalProduzida: produzida,
    quantidadeTotalProgramada: ops.reduce((s, o) => s + o.qtdeProduzir, 0),
    quantidadeRefugada: refugada,
    taxaRefugo: (produzida + refugada > 0 ? round2((refugada / (produzida + refugada)) * 100) : 0).toFixed(2),
    opsProduzidas: comProducao.size,
  };
}

export function producaoPorDepartamentos(st, query) {
  const p = periodo(query);
  const porDepto = new Map();
  for (const a of st.apontamentos) {
    if (!p.contem(a.dtIniProd)) continue;
    let d = porDepto.get(a.codDepto);
    if (!d) {
      d = { total: 0, qt: 0, refugo: 0, ultimo: a.dtIniProd };
      porDepto.set(a.codDepto, d);
    }
    d.total++;
    d.qt += a.qtProduzida ?? 0;
    if (a.dtIniProd > d.ultimo) d.ultimo = a.dtIniProd;
  }
  for (const r of st.refugos) {
    if (!p.contem(r.dthGravacao.slice(0, 10))) continue;
    const d = porDepto.get(r.codDepto);
    if (d) d.refugo += r.qtDefeito;
  }
  return [...porDepto.entries()]
    .sort((a, b) => a[0] - b[0])
    .map(([codDepto, d]) => ({
      codigoDepartamento: codDepto,
      nomeDepartamento: findDepto(st, codDepto)?.descDepto ?? `Depto ${codDepto}`,
      totalApontamentos: d.total,
      quantidadeProduzida: d.qt,
      quantidadeRefugada: d.refugo,
      data: d.ultimo,
    }));
}

function requireDepto(st, raw) {
  const cod = /^-?\d+$/.test(raw) ? Number(raw) : NaN;
  if (!Number.isInteger(cod)) throw new HttpError(400, `Código de departamento inválido: ${raw}`);
  const d = findDepto(st, cod);
  if (!d) throw new HttpError(404, `Departamento ${cod} não encontrado`);
  return d;
}

export function opsPorDepartamento(st, query, rawDepto) {
  const depto = requireDepto(st, rawDepto);
  const p = periodo(query);
  const codOps = new Set(st.apontamentos.filter((a) => a.codDepto === depto.codDepto && p.contem(a.dtIniProd)).map((a) => a.codOp));
  return [...codOps]
    .sort((a, b) => a - b)
    .map((c) => findOp(st, c))
    .filter(Boolean)
    .map((op) => {
      const ja = produzidoNoDepto(st, op.codOp, depto.codDepto);
      return {
        codigoOp: op.codOp,
        quantidadePedido: op.qtdePedido ?? op.qtdeProduzir,
        quantidadeProduzir: op.qtdeProduzir,
        quantidadeReservada: op.qtdeReservada ?? 0,
        quantidadeJaProduzida: ja,
        quantidadeRestante: Math.max(0, op.qtdeProduzir - ja),
        status: statusNoDepto(st, op, depto.codDepto),
        semana: isoWeek(new Date(`${op.dataPrevista}T00:00:00Z`)),
      };
    });
}

const AVALIACAO = { A: 'Aprovado', R: 'Reprovado', C: 'Condicional' };

export function opDetalhada(st, rawOp, rawDepto) {
  const codOp = /^\d+$/.test(rawOp) ? Number(rawOp) : NaN;
  if (!Number.isInteger(codOp)) throw new HttpError(400, `Número de OP inválido: ${rawOp}`);
  const op = findOp(st, codOp);
  if (!op) throw new HttpError(404, `OP ${codOp} não encontrada`);
  const depto = requireDepto(st, rawDepto);
  const aps = st.apontamentos.filter((a) => a.codOp === op.codOp && a.codDepto === depto.codDepto).sort((a, b) => a.idApProd - b.idApProd);
  const ultimo = aps[aps.length - 1];
  const status = statusNoDepto(st, op, depto.codDepto);
  const fim = status !== 'P' && aps.length && aps.every((a) => a.dtFimProd) ? aps.map((a) => a.dtFimProd).sort().pop() : null;
  const insp = st.inspecoes
    .filter((i) => i.codOp === op.codOp && i.codDepto === depto.codDepto)
    .sort((a, b) => b.dthGravacao.localeCompare(a.dthGravacao))[0];
  return {
    codigoOp: op.codOp,
    numeroPedido: op.numeroPedido ?? null,
    status,
    dataEntrega: op.dataPrevista ?? null,
    nomeCliente: op.nomeCliente ?? null,
    operador: ultimo ? findOperador(st, ultimo.codOperador)?.nomeOperador ?? null : null,
    dataInicio: aps.length ? aps[0].dtIniProd : null,
    dataFim: fim,
    perdas: st.refugos.filter((r) => r.codOp === op.codOp && r.codDepto === depto.codDepto).reduce((s, r) => s + r.qtDefeito, 0),
    avaliacaoQualidade: insp ? AVALIACAO[insp.status] ?? insp.status : null,
  };
}

/** Finished pieces per month for the twelve months up to the current one, oldest first. */
export function producaoMensal(st, now) {
  const deptoFinal = deptoFinalPorOp(st);
  const meses = [];
  for (let k = 11; k >= 0; k--) {
    const d = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - k, 1));
    meses.push({ chave: dateUtc(d).slice(0, 7), month: d.getUTCMonth() + 1, year: d.getUTCFullYear(), quantity: 0 });
  }
  const porChave = new Map(meses.map((m) => [m.chave, m]));
  for (const a of st.apontamentos) {
    const m = porChave.get((a.dtIniProd ?? '').slice(0, 7));
    if (m && contaComoPronto(deptoFinal, a)) m.quantity += a.qtProduzida ?? 0;
  }
  return meses.map((m) => ({
    monthName: `${MESES[m.month - 1]}/${String(m.year).slice(2)}`,
    quantity: m.quantity,
    month: m.month,
    year: m.year,
  }));
}

export function registerDashboardRoutes(router) {
  router.add('GET', '/api/dashboard/producao', ({ st, query }) => ({ status: 200, body: { success: true, data: producaoStats(st, query) } }));
  router.add('GET', '/api/dashboard/producao/departamentos', ({ st, query }) => ({
    status: 200,
    body: { success: true, data: producaoPorDepartamentos(st, query) },
  }));
  router.add('GET', '/api/dashboard/producao/monthly', ({ st, now }) => ({ status: 200, body: { success: true, data: producaoMensal(st, now()) } }));
  router.add('GET', '/api/dashboard/producao/departamentos/:codDepto/ops', ({ st, query, params }) => ({
    status: 200,
    body: { success: true, data: opsPorDepartamento(st, query, params.codDepto) },
  }));
  router.add('GET', '/api/dashboard/ops/:codOp/departamento/:codDepto', ({ st, params }) => ({
    status: 200,
    body: { success: true, data: opDetalhada(st, params.codOp, params.codDepto) },
  }));
}

