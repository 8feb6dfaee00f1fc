// Production rules computed by the server: the cycle of an OP, how much each department
// has produced and may still produce, the OP's produced quantity and status, and the
// hours since the last technical inspection. Every function reads the plain state object.

import { joinUtc, round2 } from './util.js';

export const STATUS_APONTAMENTO_ABERTO = 'A';
export const STATUS_APONTAMENTO_FINALIZADO = 'F';

export function findOp(st, codOp) {
  return st.ops.find((o) => o.codOp === codOp) ?? null;
}

export function findProduto(st, codigo) {
  return st.produtos.find((p) => p.codigo === codigo) ?? null;
}

export function findDepto(st, codDepto) {
  return st.departamentos.find((d) => d.codDepto === codDepto) ?? null;
}

export function findMaquina(st, codMaq) {
  return st.maquinas.find((m) => m.codMaq === codMaq) ?? null;
}

export function findOperador(st, codOperador) {
  return st.operadores.find((o) => o.codOperador === codOperador) ?? null;
}

export function isAtivo(flag) {
  return flag === undefined || flag === null || flag === 'S' || flag === 'A';
}

/** The production cycle of a product: the one named in its complementary data, or null. */
export function cicloDoProduto(st, codProduto) {
  const comp = st.complementos.find((c) => c.idProduto === codProduto);
  if (!comp || comp.idCiclo === null || comp.idCiclo === undefined) return null;
  const ciclo = st.ciclos.find((c) => c.codCiclo === comp.idCiclo);
  if (!ciclo || ciclo.etapas.length === 0) return null;
  return { ...ciclo, etapas: [...ciclo.etapas].sort((a, b) => a.deptoOrdem - b.deptoOrdem) };
}

export function cicloDaOp(st, op) {
  return cicloDoProduto(st, op.codProduto);
}

export function apontamentosDaOp(st, codOp) {
  return st.apontamentos.filter((a) => a.codOp === codOp);
}

export function totalDepto(st, codOp, codDepto) {
  let total = 0;
  for (const a of st.apontamentos) if (a.codOp === codOp && a.codDepto === codDepto) total += a.qtProduzida ?? 0;
  return total;
}

/**
 * Pieces of the OP that are ready: what the last department of its cycle produced.
 * An OP whose product has no cycle counts every logging.
 */
export function qtdeProduzidaOp(st, op) {
  const ciclo = cicloDaOp(st, op);
  if (!ciclo) {
    return apontamentosDaOp(st, op.codOp).reduce((s, a) => s + (a.qtProduzida ?? 0), 0);
  }
  return totalDepto(st, op.codOp, ciclo.etapas[ciclo.etapas.length - 1].fkDepto);
}

/**
 * Progress of the OP in every department of its cycle. The first department may log up
 * to the OP's quantity, each later one up to what the previous one produced; logging is
 * allowed where the previous department has produced something. Empty without a cycle.
 */
export function progressoDepartamentos(st, op) {
  const ciclo = cicloDaOp(st, op);
  if (!ciclo) return [];
  const out = [];
  let anterior = null;
  ciclo.etapas.forEach((etapa, i) => {
    const qtdeProduzida = totalDepto(st, op.codOp, etapa.fkDepto);
    const item = {
      codDepto: etapa.fkDepto,
      descDepto: findDepto(st, etapa.fkDepto)?.descDepto ?? `Depto ${etapa.fkDepto}`,
      ordem: etapa.deptoOrdem,
      qtdeProduzida,
      qtdeMaxima: anterior === null ? op.qtdeProduzir : anterior.qtdeProduzida,
      podeApontar: anterior === null ? true : anterior.qtdeProduzida > 0,
      isFinal: i === ciclo.etapas.length - 1,
    };
    out.push(item);
    anterior = item;
  });
  return out;
}

/**
 * What may be logged in a department of an OP.
 * @returns {{noCiclo: boolean, max: number, produzido: number, podeApontar: boolean, descDepto: string}|null}
 *   null when the department is not part of the OP's cycle.
 */
export function limiteDepto(st, op, codDepto) {
  const ciclo = cicloDaOp(st, op);
  if (!ciclo) {
    const produzido = qtdeProduzidaOp(st, op);
    return { noCiclo: true, max: op.qtdeProduzir, produzido, podeApontar: true, descDepto: findDepto(st, codDepto)?.descDepto ?? '' };
  }
  const p = progressoDepartamentos(st, op).find((x) => x.codDepto === codDepto);
  if (!p) return null;
  return { noCiclo: false, max: p.qtdeMaxima, produzido: p.qtdeProduzida, podeApontar: p.podeApontar, descDepto: p.descDepto };
}

/**
 * Moves the OP's status: "F" once the ready pieces reach the quantity to produce, "P" when
 * it has any logging, "A" otherwise. A finished OP stays finished.
 */
export function atualizarStatusOp(st, op) {
  if (op.status === 'F') return op.status;
  if (qtdeProduzidaOp(st, op) >= op.qtdeProduzir && op.qtdeProduzir > 0) op.status = 'F';
  else if (apontamentosDaOp(st, op.codOp).length > 0) op.status = 'P';
  else op.status = 'A';
  return op.status;
}

export function percentual(produzida, produzir) {
  if (!produzir) return 0;
  return Math.min(100, round2((produzida / produzir) * 100));
}

export function inicioApontamento(a) {
  return joinUtc(a.dtIniProd, a.hrIniProd);
}

export function progressoOp(st, op) {
  const qtdeProduzida = qtdeProduzidaOp(st, op);
  const qtdeRefugo = st.refugos.filter((r) => r.codOp === op.codOp).reduce((s, r) => s + r.qtDefeito, 0);
  const ativos = apontamentosDaOp(st, op.codOp)
    .filter((a) => a.status === STATUS_APONTAMENTO_ABERTO)
    .map((a) => ({
      idApProd: a.idApProd,
      nomeOperador: findOperador(st, a.codOperador)?.nomeOperador ?? `Operador ${a.codOperador}`,
      nomeMaquina: findMaquina(st, a.codMaq)?.descMaq ?? `Máquina ${a.codMaq}`,
      qtProduzidaNestaSessao: a.qtProduzida ?? 0,
      inicioSessao: `${a.dtIniProd}T${a.hrIniProd}Z`,
    }));
  return {
    codOp: op.codOp,
    qtdeProduzir: op.qtdeProduzir,
    qtdeProduzida,
    qtdeRestante: Math.max(0, op.qtdeProduzir - qtdeProduzida),
    percentualConcluido: percentual(qtdeProduzida, op.qtdeProduzir),
    status: op.status,
    qtdeRefugo,
    apontamentosAtivos: ativos,
  };
}

/**
 * Hours since the OP's last technical inspection or, when it has none, since its first
 * logging began; 0 when neither exists.
 */
export function horasDesdeInspecao(st, op, now) {
  let desde = null;
  for (const i of st.inspecoes) {
    if (i.codOp !== op.codOp) continue;
    const t = new Date(i.dthGravacao);
    if (!Number.isNaN(t.getTime()) && (desde === null || t > desde)) desde = t;
  }
  if (desde === null) {
    for (const a of apontamentosDaOp(st, op.codOp)) {
      const t = inicioApontamento(a);
      if (t && (desde === null || t < desde)) desde = t;
    }
  }
  if (desde === null) return 0;
  return Math.max(0, round2((now.getTime() - desde.getTime()) / 3600000));
}

/** The OP as the production records show it (children resolved on demand). */
export function ordemProducaoOut(st, op) {
  const produto = findProduto(st, op.codProduto);
  const aps = apontamentosDaOp(st, op.codOp);
  const ultimo = aps.reduce((best, a) => (best === null || a.idApProd > best.idApProd ? a : best), null);
  const qtdeProduzida = qtdeProduzidaOp(st, op);
  return {
    codOp: op.codOp,
    descricao: produto?.descricao ?? null,
    operador: ultimo ? findOperador(st, ultimo.codOperador)?.nomeOperador ?? null : null,
    status: op.status,
    qtdeProduzir: op.qtdeProduzir,
    qtdeProduzida,
    percentualConcluido: percentual(qtdeProduzida, op.qtdeProduzir),
    dataPrevista: op.dataPrevista,
    codDepto: ultimo?.codDepto ?? null,
    descDepto: ultimo ? findDepto(st, ultimo.codDepto)?.descDepto ?? null : null,
    codMaq: ultimo?.codMaq ?? null,
    descMaq: ultimo ? findMaquina(st, ultimo.codMaq)?.descMaq ?? null : null,
    codOpPai: op.codOpPai ?? null,
  };
}

/** Components of the product that are made in-house (they have a cycle of their own). */
export function subprodutosDoProduto(st, codProduto) {
  return st.bom.filter((b) => b.produtoPai === codProduto && cicloDoProduto(st, b.produtoComp) !== null);
}
