// Every document of the client runs against the demo data without errors, and the
// endpoint refuses documents that do not fit the schema the way a GraphQL server does.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, demoSeed, gql, gqlOk, base } from './helpers.js';
import { DOC, inspecaoInput } from './documents.js';

let srv;
before(async () => {
  srv = await startServer({ seed: demoSeed });
});
after(() => srv.close());

const engenharia = base.usuarios.find((u) => u.login === 'engenharia');

// [document, variables (undefined: no "variables" member), root field, check of the result]
const READS = [
  ['apontamentosAtivos', undefined, (r) => r.length >= 4],
  ['apontamentosAtivos', { codOperador: 1 }, (r) => r.length === 2 && r.every((a) => a.codOperador === 1 && a.dtFimProd === null)],
  ['opsDisponiveis', { limit: 50 }, (r) => r.length === 50],
  ['opsDisponiveis', { codDepto: 40, limit: 50 }, (r) => r.length > 0],
  ['buscarOPsFilhas', { codOpPai: 26001 }, (r) => r.map((o) => o.codOp).join() === '26002,26003,26004' && r.every((o) => o.codOpPai === 26001)],
  ['buscarOperadorPorCracha', { codCracha: 'CR10001' }, (r) => r.codOperador === 1 && r.ativo === 'S'],
  ['buscarOperadorPorCracha', { codCracha: 'NAO-EXISTE' }, (r) => r === null],
  ['apontamentosPorOP', { codOp: 26001 }, (r) => r.length > 3],
  ['refugosPorOP', { codOp: 26011 }, (r) => Array.isArray(r) && r.every((x) => x.refugo.codOp === 26011 && x.defeito.codDefeito === x.refugo.codDefeito)],
  ['maquinas', undefined, (r) => r.length >= 8 && r.every((m) => m.codMaq !== 203)],
  ['maquinas', { codDepto: 20 }, (r) => r.map((m) => m.codMaq).join() === '201,202'],
  ['maquinasPorProdutoOP', { codOp: 26001, codDepto: 30 }, (r) => r.map((m) => m.codMaq).join() === '302'],
  ['departamentos', undefined, (r) => r.length === 6],
  ['defeitos', undefined, (r) => r.length > 0 && r.every((d) => d.ativo === 'S')],
  ['motivosParada', undefined, (r) => r.length > 0],
  ['operadores', undefined, (r) => r.length >= 5 && r.every((o) => o.ativo !== 'N')],
  ['progressoOP', { codOp: 26001 }, (r) => r.qtdeProduzir === 600 && r.apontamentosAtivos.length === 1],
  ['fluxoCiclo', { codOp: 26001 }, (r) => r.departamentos.length === 6 && r.departamentos[0].deptoOrdem === 1],
  ['fluxoCiclo', { codOp: 26020 }, (r) => r === null],
  ['progressoDepartamentos', { codOp: 26001 }, (r) => r.length === 6 && r[5].isFinal && !r[0].isFinal],
  ['horasDesdeInspecao', { codOp: 26012 }, (r) => Math.abs(r - 5.5) < 0.01],
  ['configInspecao', undefined, (r) => r.intIdconf === 1 && r.cotasIntervalo > 0],
  ['buscarInspecoesPorOP', { codOp: 26001 }, (r) => r.length === 2 && Array.isArray(r[0].cotas)],
  ['buscarProdutoPorOP', { codOp: 26001 }, (r) => r.codigo === 10011 && r.prodImagem === 'produto_10011.pdf' && r.componentes.length === 3],
  ['buscarProdutoPorOP', { codOp: 26022 }, (r) => r.codigo === 10061 && r.prodImagem === null && r.cicloDesc === null],
  ['authenticateUser', { username: engenharia.login, password: engenharia.password }, (r) => r.success && r.groups.some((g) => g.description === 'produto-BOM')],
];

test('each read document of the client executes on the demo data', async (t) => {
  for (const [name, variables, check] of READS) {
    await t.test(`${name} ${JSON.stringify(variables ?? null)}`, async () => {
      const data = await gqlOk(srv.url, DOC[name], variables);
      assert.ok(name in data, `missing root field ${name}`);
      assert.ok(check(data[name]), `unexpected result: ${JSON.stringify(data[name]).slice(0, 300)}`);
    });
  }
});

test('the write documents of a whole logging run in order', async () => {
  // OP 26021 (Tingir -> Revisão -> Embalagem) has never been logged.
  const ini = (await gqlOk(srv.url, DOC.iniciarApontamento, {
    input: { codOp: 26021, codMaq: 401, codDepto: 40, codOperador: 6, usrGravacao: 'Juliana Costa Almeida' },
  })).iniciarApontamento;
  assert.equal(ini.status, 'A');
  assert.match(ini.dtIniProd, /^\d{4}-\d{2}-\d{2}$/);
  assert.match(ini.hrIniProd, /^\d{2}:\d{2}:\d{2}$/);
  const id = ini.idApProd;

  const parcial = (await gqlOk(srv.url, DOC.registrarProducaoParcial, {
    input: { idApProd: id, qtProduzida: 25, qtRefugo: 0, usrAlteracao: 'Juliana Costa Almeida' },
  })).registrarProducaoParcial;
  assert.deepEqual(parcial, { idApProd: id, codOp: 26021, qtProduzida: 25, status: 'A' });

  const completo = (await gqlOk(srv.url, DOC.registrarProducaoParcialCompleto, {
    input: { idApProd: id, qtProduzida: 5, qtRefugo: 0, usrAlteracao: 'Juliana Costa Almeida' },
  })).registrarProducaoParcial;
  assert.deepEqual(completo, { idApProd: id, codOp: 26021, qtProduzida: 30, status: 'A', codMaq: 401, codDepto: 40, codOperador: 6 });

  const refugo = (await gqlOk(srv.url, DOC.registrarRefugo, {
    input: { idApProd: id, codOp: 26021, codMaq: 401, codDefeito: 3, qtDefeito: 2, usrGravacao: 'Juliana Costa Almeida' },
  })).registrarRefugo;
  assert.ok(Number.isInteger(refugo.idRefugo));
  assert.equal(refugo.comentario, null);
  assert.ok(!Number.isNaN(Date.parse(refugo.dthGravacao)));

  const parada = (await gqlOk(srv.url, DOC.iniciarParada, {
    input: { idApProd: id, codOp: 26021, codMaq: 401, codDepto: 40, codOperador: 6, codigoMotivo: 2, usrGravacao: 'Juliana Costa Almeida' },
  })).iniciarParada;
  assert.ok(Number.isInteger(parada.idParada));
  assert.equal(parada.codigoMotivo, 2);

  const fim = (await gqlOk(srv.url, DOC.finalizarApontamentoCompleto, {
    input: { idApProd: id, qtProduzida: 30, usrAlteracao: 'Juliana Costa Almeida' },
  })).finalizarApontamento;
  assert.equal(fim.status, 'F');
  assert.equal(fim.qtProduzida, 30);
  assert.match(fim.dtFimProd, /^\d{4}-\d{2}-\d{2}$/);
  assert.match(fim.hrFimProd, /^\d{2}:\d{2}:\d{2}$/);
  assert.deepEqual([fim.codMaq, fim.codDepto, fim.codOperador], [401, 40, 6]);

  const insp = (await gqlOk(srv.url, DOC.registrarInspecaoTecnica, {
    input: inspecaoInput({ codOp: 26021, codDepto: 40, usrNomeGravacao: 'Juliana Costa Almeida' }),
  })).registrarInspecaoTecnica;
  assert.ok(Number.isInteger(insp.inspecao.idApInsp));
  assert.deepEqual(insp.cotas, []);
});

test('documents that do not fit the schema are refused with an errors array and status 200', async (t) => {
  const cases = [
    ['unknown field', '{ opsDisponiveis(limit: 5) { codOp naoExiste } }', undefined, /naoExiste/],
    ['unknown root field', '{ listarTudo { id } }', undefined, /listarTudo/],
    ['variable of the wrong type', DOC.progressoOP, { codOp: 'abc' }, /codOp/],
    ['missing required variable', DOC.buscarOPsFilhas, {}, /codOpPai/],
    ['input member of the wrong type', DOC.registrarProducaoParcial, { input: { idApProd: 1, qtProduzida: '3' } }, /qtProduzida/],
    ['unknown input member', DOC.finalizarApontamento, { input: { idApProd: 1, qtProduzida: 3, extra: 1 } }, /extra/],
    ['syntax error', '{ opsDisponiveis { codOp ', undefined, /Syntax Error/],
    ['wrong literal argument type', '{ departamentos(apenasAtivos: "sim") { codDepto } }', undefined, /Boolean/],
  ];
  for (const [name, query, variables, pattern] of cases) {
    await t.test(name, async () => {
      const r = await gql(srv.url, query, variables);
      assert.equal(r.status, 200);
      assert.ok(Array.isArray(r.body.errors) && r.body.errors.length > 0);
      assert.match(r.body.errors.map((e) => e.message).join(' '), pattern);
    });
  }
});

test('a body that is not a GraphQL request is a 400', async () => {
  for (const body of ['not json', '{"variables": {}}']) {
    const res = await fetch(`${srv.url}/graphql`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
    assert.equal(res.status, 400);
    assert.ok(Array.isArray((await res.json()).errors));
  }
});
