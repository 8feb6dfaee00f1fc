// Root resolvers of the GraphQL endpoint. Each one reads or changes the state held by
// the store in the context; failures are GraphQL errors with a Portuguese message.

import { GraphQLError } from 'graphql';
import crypto from 'node:crypto';
import {
  findOp,
  findProduto,
  findDepto,
  findMaquina,
  findOperador,
  isAtivo,
  cicloDaOp,
  progressoDepartamentos,
  limiteDepto,
  atualizarStatusOp,
  progressoOp,
  horasDesdeInspecao,
  ordemProducaoOut,
  STATUS_APONTAMENTO_ABERTO,
  STATUS_APONTAMENTO_FINALIZADO,
} from '../domain.js';
import { dateUtc, timeUtc, isoUtc } from '../util.js';

function fail(message, code = 'BAD_REQUEST') {
  return new GraphQLError(message, { extensions: { code } });
}

function requireOp(st, codOp) {
  const op = findOp(st, codOp);
  if (!op) throw fail(`OP ${codOp} não encontrada`, 'NOT_FOUND');
  return op;
}

function requireApontamentoAberto(st, idApProd) {
  const a = st.apontamentos.find((x) => x.idApProd === idApProd);
  if (!a) throw fail(`Apontamento ${idApProd} não encontrado`, 'NOT_FOUND');
  if (a.status !== STATUS_APONTAMENTO_ABERTO) throw fail(`Apontamento ${idApProd} já foi finalizado`);
  return a;
}

function apontamentoOut(a) {
  return {
    idApProd: a.idApProd,
    codOp: a.codOp,
    codMaq: a.codMaq,
    codDepto: a.codDepto,
    codOperador: a.codOperador,
    qtProduzida: a.qtProduzida,
    qtRefugo: a.qtRefugo,
    dtIniProd: a.dtIniProd,
    hrIniProd: a.hrIniProd,
    dtFimProd: a.dtFimProd,
    hrFimProd: a.hrFimProd,
    status: a.status,
  };
}

function opOut(st, op) {
  return {
    ...ordemProducaoOut(st, op),
    opsFilhas: () => st.ops.filter((o) => o.codOpPai === op.codOp).map((o) => opOut(st, o)),
  };
}

function refugoOut(r) {
  return {
    idRefugo: r.idRefugo,
    codOp: r.codOp,
    codMaq: r.codMaq,
    codDefeito: r.codDefeito,
    qtDefeito: r.qtDefeito,
    comentario: r.comentario,
    status: r.status,
    dthGravacao: r.dthGravacao,
    usrGravacao: r.usrGravacao,
  };
}

function inspecaoOut(i) {
  const { cotas, ...inspecao } = i;
  return { inspecao, cotas };
}

function segundos(hhmmss) {
  const m = /^(\d+):(\d{2}):(\d{2})$/.exec(hhmmss ?? '');
  return m ? Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]) : null;
}

/** Verdict of an inspection from the operator's checks: any "N" rejects, all three "C" approve. */
export function statusInspecao(input) {
  const v = [input.comprimentoOperador, input.larguraOperador, input.espessuraOperador].map((x) => (x ?? '').toUpperCase());
  if (v.includes('N')) return 'R';
  if (v.every((x) => x === 'C')) return 'A';
  return 'C';
}

function samePassword(a, b) {
  const ha = crypto.createHash('sha256').update(String(a)).digest();
  const hb = crypto.createHash('sha256').update(String(b)).digest();
  return crypto.timingSafeEqual(ha, hb);
}

function produtoInspecao(st, op) {
  const p = findProduto(st, op.codProduto);
  if (!p) return null;
  const comp = st.complementos.find((c) => c.idProduto === p.codigo) ?? {};
  const molde = st.moldes.find((m) => m.idProduto === p.codigo) ?? {};
  const qual = st.qualidades.find((q) => q.idProduto === p.codigo) ?? {};
  const exp = st.expedicoes.find((e) => e.idProduto === p.codigo) ?? {};
  const tempos = st.temposProducao.filter((t) => t.idProduto === p.codigo);
  const tempoMoldagem = tempos.find((t) => findMaquina(st, t.idMaquina)?.codDepto === 20) ?? tempos[0];
  const ciclo = comp.idCiclo != null ? st.ciclos.find((c) => c.codCiclo === comp.idCiclo) : null;
  const codigoNum = /^\d+$/.test(p.codigo) ? Number(p.codigo) : null;
  return {
    codigo: codigoNum,
    produto: p.descricao,
    prodImagem: comp.prodImagem ?? null,
    tempoCiclo: tempoMoldagem ? segundos(tempoMoldagem.tempo) : null,
    tempoCura: p.tempoCuraSegundos ?? null,
    cotaControlada: qual.cotaControlada ?? null,
    altura: exp.altura ?? null,
    largura: exp.largura ?? null,
    espessura: exp.espessura ?? null,
    molde: molde.molde ?? null,
    qtdProdMolde: molde.qtdProdMolde ?? null,
    tempInferior: molde.tempInferior ?? null,
    tempSuperior: molde.tempSuperior ?? null,
    tipoMaterial: comp.tipoMaterial ?? null,
    tipoMaterialDesc: st.tiposMaterial.find((t) => t.codigo === comp.tipoMaterial)?.descricao ?? null,
    ciclo: ciclo?.codCiclo ?? null,
    cicloDesc: ciclo?.descricao ?? null,
    cor: comp.idCor ?? null,
    corDesc: st.cores.find((c) => c.codigo === comp.idCor)?.descricao ?? null,
    tipoSubproduto: comp.tipoSubproduto ?? null,
    tipoSubprodutoDesc: st.tiposSubproduto.find((t) => t.codigo === comp.tipoSubproduto)?.descricao ?? null,
    deposito: comp.deposito ?? null,
    componentes: st.bom
      .filter((b) => b.produtoPai === p.codigo)
      .map((b) => ({
        produtoComp: b.produtoComp,
        descricaoProduto: findProduto(st, b.produtoComp)?.descricao ?? null,
        quantidade: b.quantidade,
        perdaPercentual: b.perdaPercentual ?? '0.00',
        unidadeMedida: b.idUnidadeMed,
        siglaUnidade: st.unidadesMedida.find((u) => u.codigo === b.idUnidadeMed)?.sigla ?? null,
        observacao: b.observacao ?? null,
      })),
  };
}

/** Order of the available OPs: running loggings first, then "P", then "A"; by planned date. */
function ordemDisponivel(st) {
  const abertas = new Set(st.apontamentos.filter((a) => a.status === STATUS_APONTAMENTO_ABERTO).map((a) => a.codOp));
  const peso = (op) => (abertas.has(op.codOp) ? 0 : op.status === 'P' ? 1 : 2);
  return { abertas, cmp: (a, b) => peso(a) - peso(b) || a.dataPrevista.localeCompare(b.dataPrevista) || a.codOp - b.codOp };
}

export function makeRootValue() {
  return {
    // ---- reads ----------------------------------------------------------------------
    apontamentosAtivos({ codOperador }, { st }) {
      return st.apontamentos
        .filter((a) => a.status === STATUS_APONTAMENTO_ABERTO && (codOperador == null || a.codOperador === codOperador))
        .sort((a, b) => b.idApProd - a.idApProd)
        .map(apontamentoOut);
    },

    opsDisponiveis({ codDepto, limit }, { st }) {
      const { abertas, cmp } = ordemDisponivel(st);
      let list = st.ops.filter((op) => abertas.has(op.codOp) || (op.codOpPai === null && (op.status === 'A' || op.status === 'P')));
      if (codDepto != null) {
        list = list.filter((op) => {
          const ciclo = cicloDaOp(st, op);
          return !ciclo || ciclo.etapas.some((e) => e.fkDepto === codDepto);
        });
      }
      list.sort(cmp);
      if (limit != null && limit > 0) list = list.slice(0, limit);
      return list.map((op) => opOut(st, op));
    },

    buscarOPsFilhas({ codOpPai }, { st }) {
      return st.ops.filter((o) => o.codOpPai === codOpPai).sort((a, b) => a.codOp - b.codOp).map((o) => opOut(st, o));
    },

    buscarOperadorPorCracha({ codCracha }, { st }) {
      const code = codCracha.trim();
      return st.operadores.find((o) => o.codCracha === code) ?? null;
    },

    apontamentosPorOP({ codOp }, { st }) {
      return st.apontamentos.filter((a) => a.codOp === codOp).sort((a, b) => a.idApProd - b.idApProd).map(apontamentoOut);
    },

    refugosPorOP({ codOp }, { st }) {
      return st.refugos
        .filter((r) => r.codOp === codOp)
        .sort((a, b) => b.idRefugo - a.idRefugo)
        .map((r) => ({
          refugo: refugoOut(r),
          defeito: st.defeitos.find((d) => d.codDefeito === r.codDefeito) ?? { codDefeito: r.codDefeito, descDefeito: `Defeito ${r.codDefeito}`, ativo: 'N' },
        }));
    },

    maquinas({ codDepto, apenasAtivas }, { st }) {
      return st.maquinas.filter((m) => (codDepto == null || m.codDepto === codDepto) && (!apenasAtivas || isAtivo(m.ativo)));
    },

    maquinasPorProdutoOP({ codOp, codDepto }, { st }) {
      const op = requireOp(st, codOp);
      const doDepto = st.maquinas.filter((m) => m.codDepto === codDepto && isAtivo(m.ativo));
      const capazes = new Set(st.temposProducao.filter((t) => t.idProduto === op.codProduto).map((t) => t.idMaquina));
      const filtradas = doDepto.filter((m) => capazes.has(m.codMaq));
      // A product without production times in this department may run on any of its machines.
      return filtradas.length ? filtradas : doDepto;
    },

    departamentos({ apenasAtivos }, { st }) {
      return st.departamentos.filter((d) => !apenasAtivos || isAtivo(d.ativo));
    },

    defeitos({ apenasAtivos }, { st }) {
      return st.defeitos.filter((d) => !apenasAtivos || isAtivo(d.ativo));
    },

    motivosParada(_args, { st }) {
      return st.motivosParada;
    },

    operadores({ apenasAtivos }, { st }) {
      return st.operadores.filter((o) => !apenasAtivos || isAtivo(o.ativo));
    },

    progressoOP({ codOp }, { st }) {
      return progressoOp(st, requireOp(st, codOp));
    },

    fluxoCiclo({ codOp }, { st }) {
      const ciclo = cicloDaOp(st, requireOp(st, codOp));
      if (!ciclo) return null;
      return {
        codCiclo: ciclo.codCiclo,
        descCiclo: ciclo.descricao,
        departamentos: ciclo.etapas.map((e) => ({
          fkDepto: e.fkDepto,
          fkCiclo: ciclo.codCiclo,
          deptoOrdem: e.deptoOrdem,
          deptoObrigatorio: e.deptoObrigatorio ?? null,
          deptoLiberacao: e.deptoLiberacao ?? null,
          deptoFechaSubop: e.deptoFechaSubop ?? null,
          descDepto: findDepto(st, e.fkDepto)?.descDepto ?? `Depto ${e.fkDepto}`,
        })),
      };
    },

    progressoDepartamentos({ codOp }, { st }) {
      return progressoDepartamentos(st, requireOp(st, codOp));
    },

    horasDesdeInspecao({ codOp }, { st, now }) {
      return horasDesdeInspecao(st, requireOp(st, codOp), now());
    },

    configInspecao(_args, { st }) {
      return st.configInspecao ?? null;
    },

    buscarInspecoesPorOP({ codOp }, { st }) {
      return st.inspecoes
        .filter((i) => i.codOp === codOp)
        .sort((a, b) => b.dthGravacao.localeCompare(a.dthGravacao) || b.idApInsp - a.idApInsp)
        .map(inspecaoOut);
    },

    buscarProdutoPorOP({ codOp }, { st }) {
      const op = findOp(st, codOp);
      return op ? produtoInspecao(st, op) : null;
    },

    authenticateUser({ username, password }, { st }) {
      const user = st.usuarios.find((u) => u.login === username);
      if (!user || !samePassword(user.password, password)) {
        return { success: false, message: 'Usuário ou senha inválidos', user: null, groups: [] };
      }
      if (!isAtivo(user.active)) {
        return { success: false, message: 'Usuário inativo. Procure o administrador do sistema.', user: null, groups: [] };
      }
      return {
        success: true,
        message: 'Autenticado com sucesso',
        user: { login: user.login, name: user.name ?? null, email: user.email ?? null, active: user.active ?? 'S' },
        groups: user.groups.map((id) => st.grupos.find((g) => g.groupId === id)).filter(Boolean),
      };
    },

    // ---- writes ---------------------------------------------------------------------
    iniciarApontamento({ input }, { st, store, now }) {
      const op = requireOp(st, input.codOp);
      if (op.status === 'F') throw fail(`OP ${op.codOp} já está finalizada`);
      const operador = findOperador(st, input.codOperador);
      if (!operador || !isAtivo(operador.ativo)) throw fail(`Operador ${input.codOperador} não encontrado ou inativo`, 'NOT_FOUND');
      const depto = findDepto(st, input.codDepto);
      if (!depto || !isAtivo(depto.ativo)) throw fail(`Departamento ${input.codDepto} não encontrado`, 'NOT_FOUND');
      const maquina = findMaquina(st, input.codMaq);
      if (!maquina || !isAtivo(maquina.ativo)) throw fail(`Máquina ${input.codMaq} não encontrada ou inativa`, 'NOT_FOUND');
      if (maquina.codDepto !== depto.codDepto) throw fail(`Máquina ${maquina.descMaq} não pertence ao departamento ${depto.descDepto}`);
      const limite = limiteDepto(st, op, depto.codDepto);
      if (!limite) throw fail(`Departamento ${depto.descDepto} não faz parte do ciclo da OP ${op.codOp}`);
      if (!limite.podeApontar) throw fail(`Departamento ${depto.descDepto} bloqueado: o departamento anterior do ciclo ainda não produziu`);
      const repetido = st.apontamentos.find(
        (a) => a.status === STATUS_APONTAMENTO_ABERTO && a.codOp === op.codOp && a.codMaq === maquina.codMaq && a.codOperador === operador.codOperador,
      );
      if (repetido) throw fail(`Já existe o apontamento ${repetido.idApProd} em andamento para esta OP, máquina e operador`);

      const t = now();
      const a = {
        idApProd: st.seq.apontamento++,
        codOp: op.codOp,
        codMaq: maquina.codMaq,
        codDepto: depto.codDepto,
        codOperador: operador.codOperador,
        qtProduzida: 0,
        qtRefugo: 0,
        dtIniProd: dateUtc(t),
        hrIniProd: timeUtc(t),
        dtFimProd: null,
        hrFimProd: null,
        status: STATUS_APONTAMENTO_ABERTO,
        usrGravacao: input.usrGravacao ?? operador.nomeOperador,
        usrAlteracao: null,
      };
      st.apontamentos.push(a);
      atualizarStatusOp(st, op);
      store.changed();
      return apontamentoOut(a);
    },

    registrarProducaoParcial({ input }, { st, store }) {
      const a = requireApontamentoAberto(st, input.idApProd);
      if (input.qtProduzida < 1) throw fail('A quantidade produzida deve ser maior que zero');
      if ((input.qtRefugo ?? 0) < 0) throw fail('A quantidade de refugo não pode ser negativa');
      const op = requireOp(st, a.codOp);
      verificarLimite(st, op, a.codDepto, input.qtProduzida);
      a.qtProduzida += input.qtProduzida;
      a.qtRefugo += input.qtRefugo ?? 0;
      if (input.usrAlteracao) a.usrAlteracao = input.usrAlteracao;
      atualizarStatusOp(st, op);
      store.changed();
      return apontamentoOut(a);
    },

    registrarRefugo({ input }, { st, store, now }) {
      const a = requireApontamentoAberto(st, input.idApProd);
      if (a.codOp !== input.codOp) throw fail(`Apontamento ${a.idApProd} não pertence à OP ${input.codOp}`);
      const defeito = st.defeitos.find((d) => d.codDefeito === input.codDefeito);
      if (!defeito || !isAtivo(defeito.ativo)) throw fail(`Defeito ${input.codDefeito} não encontrado ou inativo`, 'NOT_FOUND');
      if (input.qtDefeito < 1) throw fail('A quantidade de refugo deve ser maior que zero');
      const r = {
        idRefugo: st.seq.refugo++,
        idApProd: a.idApProd,
        codOp: a.codOp,
        codMaq: input.codMaq,
        codDepto: a.codDepto,
        codDefeito: defeito.codDefeito,
        qtDefeito: input.qtDefeito,
        comentario: input.comentario ?? null,
        status: 'A',
        dthGravacao: isoUtc(now()),
        usrGravacao: input.usrGravacao ?? null,
      };
      st.refugos.push(r);
      a.qtRefugo += r.qtDefeito;
      store.changed();
      return refugoOut(r);
    },

    iniciarParada({ input }, { st, store, now }) {
      const a = requireApontamentoAberto(st, input.idApProd);
      if (a.codOp !== input.codOp) throw fail(`Apontamento ${a.idApProd} não pertence à OP ${input.codOp}`);
      if (!st.motivosParada.some((m) => m.codMotivo === input.codigoMotivo)) throw fail(`Motivo de parada ${input.codigoMotivo} não encontrado`, 'NOT_FOUND');
      const stamp = isoUtc(now());
      fecharParadas(st, a.idApProd, stamp);
      const p = {
        idParada: st.seq.parada++,
        idApProd: a.idApProd,
        codOp: a.codOp,
        codMaq: input.codMaq,
        codDepto: input.codDepto,
        codOperador: input.codOperador,
        codigoMotivo: input.codigoMotivo,
        dthInicio: stamp,
        dthFim: null,
        usrGravacao: input.usrGravacao ?? null,
      };
      st.paradas.push(p);
      store.changed();
      return p;
    },

    finalizarApontamento({ input }, { st, store, now }) {
      const a = requireApontamentoAberto(st, input.idApProd);
      if (input.qtProduzida < a.qtProduzida) {
        throw fail(`A quantidade final (${input.qtProduzida}) é menor que a já registrada no apontamento (${a.qtProduzida})`);
      }
      const op = requireOp(st, a.codOp);
      verificarLimite(st, op, a.codDepto, input.qtProduzida - a.qtProduzida);
      const t = now();
      a.qtProduzida = input.qtProduzida;
      a.dtFimProd = dateUtc(t);
      a.hrFimProd = timeUtc(t);
      a.status = STATUS_APONTAMENTO_FINALIZADO;
      if (input.usrAlteracao) a.usrAlteracao = input.usrAlteracao;
      fecharParadas(st, a.idApProd, isoUtc(t));
      atualizarStatusOp(st, op);
      store.changed();
      return apontamentoOut(a);
    },

    registrarInspecaoTecnica({ input }, { st, store, now }) {
      const op = requireOp(st, input.codOp);
      if (!findDepto(st, input.codDepto)) throw fail(`Departamento ${input.codDepto} não encontrado`, 'NOT_FOUND');
      if (input.qtInspecionada < 0) throw fail('A quantidade inspecionada não pode ser negativa');
      const stamp = isoUtc(now());
      const id = st.seq.inspecao++;
      const insp = {
        idApInsp: id,
        codOp: op.codOp,
        codDepto: input.codDepto,
        qtInspecionada: input.qtInspecionada,
        comprimento: input.comprimento ?? null,
        largura: input.largura ?? null,
        espessura: input.espessura ?? null,
        comprimentoOperador: input.comprimentoOperador ?? null,
        larguraOperador: input.larguraOperador ?? null,
        espessuraOperador: input.espessuraOperador ?? null,
        obsInsp: input.obsInsp ?? null,
        origem: input.origem ?? 'T',
        status: statusInspecao(input),
        dthGravacao: stamp,
        usrGravacao: input.usrGravacao ?? 'SISTEMA',
        usrNomeGravacao: input.usrNomeGravacao ?? null,
        cotas: (input.cotas ?? []).map((c) => ({
          idInspCotas: st.seq.cota++,
          fkApInspecao: id,
          tipoCota: c.tipoCota ?? null,
          descricao: c.descricao ?? null,
          controlada: c.controlada ?? null,
          cotaMedida: c.cotaMedida ?? null,
          cotaConferida: c.cotaConferida ?? null,
          dthGravacao: stamp,
          usrGravacao: input.usrGravacao ?? 'SISTEMA',
        })),
      };
      st.inspecoes.push(insp);
      store.changed();
      return inspecaoOut(insp);
    },
  };
}

function verificarLimite(st, op, codDepto, acrescimo) {
  if (acrescimo <= 0) return;
  const limite = limiteDepto(st, op, codDepto);
  if (!limite) throw fail(`Departamento ${codDepto} não faz parte do ciclo da OP ${op.codOp}`);
  const disponivel = limite.max - limite.produzido;
  if (acrescimo > disponivel) {
    const onde = limite.noCiclo ? `da OP ${op.codOp}` : `do departamento ${limite.descDepto}`;
    throw fail(`Quantidade excede o limite ${onde}: máximo ${limite.max}, já produzido ${limite.produzido}, disponível ${Math.max(0, disponivel)}`);
  }
}

function fecharParadas(st, idApProd, stamp) {
  for (const p of st.paradas) if (p.idApProd === idApProd && p.dthFim === null) p.dthFim = stamp;
}
