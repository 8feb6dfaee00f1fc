// Production rules computed by the server: department limits, OP status, progress,
// hours since inspection, inspection verdicts, available OPs and authentication.

import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, fixtureSeed, gqlOk, gqlError, base } from './helpers.js';
import { DOC, inspecaoInput } from './documents.js';

let srv;
before(async () => {
  srv = await startServer({ seed: fixtureSeed });
});
after(() => srv.close());
beforeEach(() => srv.app.store.reset());

const iniciar = (codOp, codDepto, codMaq, codOperador = 2) =>
  gqlOk(srv.url, DOC.iniciarApontamento, { input: { codOp, codMaq, codDepto, codOperador, usrGravacao: 'Teste' } }).then((d) => d.iniciarApontamento);
const registrar = (idApProd, qtProduzida) =>
  gqlOk(srv.url, DOC.registrarProducaoParcial, { input: { idApProd, qtProduzida, qtRefugo: 0, usrAlteracao: 'Teste' } }).then((d) => d.registrarProducaoParcial);
const finalizar = (idApProd, qtProduzida) =>
  gqlOk(srv.url, DOC.finalizarApontamento, { input: { idApProd, qtProduzida, usrAlteracao: 'Teste' } }).then((d) => d.finalizarApontamento);
const deptos = (codOp) => gqlOk(srv.url, DOC.progressoDepartamentos, { codOp }).then((d) => d.progressoDepartamentos);
const progresso = (codOp) => gqlOk(srv.url, DOC.progressoOP, { codOp }).then((d) => d.progressoOP);

test('department limits follow the cycle and the OP moves from A to P to F', async () => {
  // OP 1001: product 10050, cycle Moldagem (20) -> Corte (30), 100 pieces, nothing logged.
  assert.deepEqual(await deptos(1001), [
    { codDepto: 20, descDepto: 'Moldagem', ordem: 1, qtdeProduzida: 0, qtdeMaxima: 100, podeApontar: true, isFinal: false },
    { codDepto: 30, descDepto: 'Corte', ordem: 2, qtdeProduzida: 0, qtdeMaxima: 0, podeApontar: false, isFinal: true },
  ]);
  assert.match(
    await gqlError(srv.url, DOC.iniciarApontamento, { input: { codOp: 1001, codMaq: 301, codDepto: 30, codOperador: 2 } }),
    /Corte bloqueado/,
  );

  const molde = await iniciar(1001, 20, 202);
  assert.equal((await progresso(1001)).status, 'P');
  assert.equal((await registrar(molde.idApProd, 60)).qtProduzida, 60);
  assert.match(
    await gqlError(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: molde.idApProd, qtProduzida: 41, qtRefugo: 0 } }),
    /máximo 100, já produzido 60, disponível 40/,
  );
  assert.equal((await registrar(molde.idApProd, 40)).qtProduzida, 100);

  const [d20, d30] = await deptos(1001);
  assert.deepEqual([d20.qtdeProduzida, d30.qtdeMaxima, d30.podeApontar], [100, 100, true]);
  // Pieces of the OP are what left the last department: still none.
  assert.equal((await progresso(1001)).qtdeProduzida, 0);

  const closed = await finalizar(molde.idApProd, 100);
  assert.equal(closed.status, 'F');
  assert.ok(closed.dtFimProd && closed.hrFimProd);

  const corte = await iniciar(1001, 30, 302);
  await registrar(corte.idApProd, 70);
  const p = await progresso(1001);
  assert.deepEqual([p.qtdeProduzida, p.qtdeRestante, p.percentualConcluido, p.status], [70, 30, 70, 'P']);
  assert.deepEqual(p.apontamentosAtivos.map((a) => [a.idApProd, a.qtProduzidaNestaSessao, a.nomeMaquina]), [[corte.idApProd, 70, 'Cortadeira a Laser CL-01']]);

  await finalizar(corte.idApProd, 100); // the closing total may add the last pieces
  const done = await progresso(1001);
  assert.deepEqual([done.qtdeProduzida, done.percentualConcluido, done.status, done.apontamentosAtivos.length], [100, 100, 'F', 0]);
  assert.match(await gqlError(srv.url, DOC.iniciarApontamento, { input: { codOp: 1001, codMaq: 201, codDepto: 20, codOperador: 2 } }), /finalizada/);
});

test('an OP without cycle is limited by its own quantity in any department', async () => {
  // OP 1004 (no cycle, 80 pieces) has a running logging 5 with 30.
  assert.deepEqual(await deptos(1004), []);
  assert.equal((await gqlOk(srv.url, DOC.fluxoCiclo, { codOp: 1004 })).fluxoCiclo, null);
  assert.match(await gqlError(srv.url, DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 51, qtRefugo: 0 } }), /disponível 50/);
  await registrar(5, 50);
  assert.equal((await progresso(1004)).status, 'F');
});

test('refused logging operations', async (t) => {
  const cases = [
    ['department outside the cycle', DOC.iniciarApontamento, { input: { codOp: 1001, codMaq: 401, codDepto: 40, codOperador: 2 } }, /não faz parte do ciclo/],
    ['machine of another department', DOC.iniciarApontamento, { input: { codOp: 1001, codMaq: 301, codDepto: 20, codOperador: 2 } }, /não pertence/],
    ['inactive machine', DOC.iniciarApontamento, { input: { codOp: 1001, codMaq: 203, codDepto: 20, codOperador: 2 } }, /inativa/],
    ['inactive operator', DOC.iniciarApontamento, { input: { codOp: 1001, codMaq: 201, codDepto: 20, codOperador: 7 } }, /inativo/],
    ['unknown OP', DOC.iniciarApontamento, { input: { codOp: 9, codMaq: 201, codDepto: 20, codOperador: 2 } }, /OP 9 não encontrada/],
    ['finished OP', DOC.iniciarApontamento, { input: { codOp: 1002, codMaq: 201, codDepto: 20, codOperador: 2 } }, /finalizada/],
    ['same operator, OP and machine twice', DOC.iniciarApontamento, { input: { codOp: 1004, codMaq: 201, codDepto: 20, codOperador: 1 } }, /apontamento 5 em andamento/],
    ['production on a closed logging', DOC.registrarProducaoParcial, { input: { idApProd: 1, qtProduzida: 1, qtRefugo: 0 } }, /já foi finalizado/],
    ['zero production', DOC.registrarProducaoParcial, { input: { idApProd: 5, qtProduzida: 0, qtRefugo: 0 } }, /maior que zero/],
    ['unknown logging', DOC.finalizarApontamento, { input: { idApProd: 999, qtProduzida: 1 } }, /999 não encontrado/],
    ['closing total below what was logged', DOC.finalizarApontamento, { input: { idApProd: 5, qtProduzida: 10 } }, /menor que a já registrada/],
    ['scrap with an inactive defect', DOC.registrarRefugo, { input: { idApProd: 5, codOp: 1004, codMaq: 201, codDefeito: 8, qtDefeito: 1 } }, /inativo/],
    ['scrap for another OP', DOC.registrarRefugo, { input: { idApProd: 5, codOp: 1001, codMaq: 201, codDefeito: 1, qtDefeito: 1 } }, /não pertence/],
    ['stop with an unknown reason', DOC.iniciarParada, { input: { idApProd: 5, codOp: 1004, codMaq: 201, codDepto: 20, codOperador: 1, codigoMotivo: 99 } }, /99 não encontrado/],
    ['progress of an unknown OP', DOC.progressoOP, { codOp: 4242 }, /4242 não encontrada/],
  ];
  for (const [name, doc, variables, pattern] of cases) {
    await t.test(name, async () => assert.match(await gqlError(srv.url, doc, variables), pattern));
  }
});

test('scrap adds to the logging and to the OP, and stops are recorded against the logging', async () => {
  await gqlOk(srv.url, DOC.registrarRefugo, { input: { idApProd: 5, codOp: 1004, codMaq: 201, codDefeito: 1, qtDefeito: 4, comentario: 'bolhas', usrGravacao: 'Teste' } });
  const [ativo] = (await gqlOk(srv.url, DOC.apontamentosAtivos, { codOperador: 1 })).apontamentosAtivos;
  assert.deepEqual([ativo.idApProd, ativo.qtRefugo], [5, 4]);
  assert.equal((await progresso(1004)).qtdeRefugo, 4);
  const refugos = (await gqlOk(srv.url, DOC.refugosPorOP, { codOp: 1004 })).refugosPorOP;
  assert.deepEqual([refugos[0].refugo.comentario, refugos[0].defeito.descDefeito], ['bolhas', 'Bolha na espuma']);

  await gqlOk(srv.url, DOC.iniciarParada, { input: { idApProd: 5, codOp: 1004, codMaq: 201, codDepto: 20, codOperador: 1, codigoMotivo: 2 } });
  await gqlOk(srv.url, DOC.iniciarParada, { input: { idApProd: 5, codOp: 1004, codMaq: 201, codDepto: 20, codOperador: 1, codigoMotivo: 4 } });
  const paradas = srv.app.store.state.paradas.filter((p) => p.idApProd === 5);
  assert.deepEqual(paradas.map((p) => [p.codigoMotivo, p.dthFim !== null]), [[2, true], [4, false]]);
  await finalizar(5, 30);
  assert.ok(srv.app.store.state.paradas.every((p) => p.dthFim !== null));
});

test('hours since inspection count from the last inspection, else from the first logging', async () => {
  const horas = (codOp) => gqlOk(srv.url, DOC.horasDesdeInspecao, { codOp }).then((d) => d.horasDesdeInspecao);
  assert.equal(await horas(1001), 0); // nothing logged yet
  assert.equal(await horas(1004), 28); // logging began 2025-03-19 10:00, now 2025-03-20 14:00
  await gqlOk(srv.url, DOC.registrarInspecaoTecnica, { input: inspecaoInput({ codOp: 1004, codDepto: 20 }) });
  assert.equal(await horas(1004), 0);
  srv.clock.advance(90 * 60 * 1000);
  assert.equal(await horas(1004), 1.5);
  srv.clock.advance(-90 * 60 * 1000);
});

test('an inspection gets its status from the operator verdicts and is listed first', async (t) => {
  const cases = [
    [{ comprimentoOperador: 'C', larguraOperador: 'C', espessuraOperador: 'C' }, 'A'],
    [{ comprimentoOperador: 'C', larguraOperador: 'N', espessuraOperador: 'C' }, 'R'],
    [{ comprimentoOperador: 'C', larguraOperador: 'C' }, 'C'],
    [{}, 'C'],
  ];
  for (const [verditos, status] of cases) {
    await t.test(`${JSON.stringify(verditos)} -> ${status}`, async () => {
      const input = inspecaoInput({ codOp: 1003, codDepto: 40, qtInspecionada: 8, medidas: { comprimento: 126.4, ...verditos }, usrNomeGravacao: 'Ana' });
      const r = (await gqlOk(srv.url, DOC.registrarInspecaoTecnica, { input })).registrarInspecaoTecnica;
      assert.equal(r.inspecao.status, status);
      assert.deepEqual([r.inspecao.comprimento, r.inspecao.largura, r.inspecao.origem, r.inspecao.usrGravacao, r.inspecao.usrNomeGravacao], [126.4, null, 'T', 'SISTEMA', 'Ana']);
      const lista = (await gqlOk(srv.url, DOC.buscarInspecoesPorOP, { codOp: 1003 })).buscarInspecoesPorOP;
      assert.equal(lista[0].inspecao.idApInsp, r.inspecao.idApInsp);
    });
  }
});

test('available OPs: running loggings first, then producing, then open; limit and department filter', async () => {
  const ops = async (variables) => (await gqlOk(srv.url, DOC.opsDisponiveis, variables)).opsDisponiveis.map((o) => o.codOp);
  // 1004 has a running logging; 1003 is producing; 1001 is open; 1002 finished; 1005 is a child OP.
  assert.deepEqual(await ops({ limit: 50 }), [1004, 1003, 1001]);
  assert.deepEqual(await ops({ limit: 2 }), [1004, 1003]);
  assert.deepEqual(await ops({ codDepto: 30, limit: 50 }), [1004, 1001]); // 1004 has no cycle: any department
  const children = (await gqlOk(srv.url, DOC.buscarOPsFilhas, { codOpPai: 1003 })).buscarOPsFilhas;
  assert.deepEqual(children.map((o) => [o.codOp, o.codOpPai, o.status]), [[1005, 1003, 'A']]);
});

test('badge lookup answers inactive operators too, and null for unknown badges', async () => {
  const find = async (codCracha) => (await gqlOk(srv.url, DOC.buscarOperadorPorCracha, { codCracha })).buscarOperadorPorCracha;
  assert.equal((await find('CR10007')).ativo, 'N');
  assert.equal((await find(' CR10002 ')).codOperador, 2);
  assert.equal(await find('cr10002'), null);
});

test('authentication answers success and groups only for valid credentials of an active user', async (t) => {
  const user = (login) => base.usuarios.find((u) => u.login === login);
  const cases = [
    ['engenharia', user('engenharia').password, true, ['produto-BOM', 'engenharia']],
    ['supervisor', user('supervisor').password, true, ['producao']],
    ['qualidade', user('qualidade').password, true, ['Produto-BOM']],
    ['engenharia', `${user('engenharia').password}x`, false, /Usuário ou senha inválidos/],
    ['ninguem', 'x', false, /Usuário ou senha inválidos/],
    ['estagiario', user('estagiario').password, false, /inativo/],
  ];
  for (const [username, password, success, expected] of cases) {
    await t.test(`${username} ${success ? 'ok' : 'refused'}`, async () => {
      const r = (await gqlOk(srv.url, DOC.authenticateUser, { username, password })).authenticateUser;
      assert.equal(r.success, success);
      if (success) {
        assert.deepEqual(r.groups.map((g) => g.description), expected);
        assert.equal(r.user.login, username);
      } else {
        assert.match(r.message, expected);
        assert.equal(r.user, null);
        assert.deepEqual(r.groups, []);
      }
    });
  }
});
