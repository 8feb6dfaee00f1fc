// Product models: every route with the status codes the client relies on.

import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, demoSeed, rest } from './helpers.js';
import { cicloDoProduto } from '../src/domain.js';

let srv;
before(async () => {
  srv = await startServer({ seed: demoSeed });
});
after(() => srv.close());
beforeEach(() => srv.app.store.reset());

const R = '/api/produto-modelo';
const get = (p) => rest(srv.url, 'GET', `${R}${p}`);
const send = (method, p, body) => rest(srv.url, method, `${R}${p}`, body);
const isInt = (v) => Number.isInteger(v);
const isText = (v) => typeof v === 'string';

test('lookup lists answer 200 with their members', async (t) => {
  const cases = [
    ['/unidade-medida', (x) => isInt(x.codigo) && isText(x.sigla) && isText(x.descricao)],
    ['/tipo-material', (x) => isInt(x.codigo) && isText(x.descricao)],
    ['/ciclos', (x) => isInt(x.codCiclo) && isText(x.descricao)],
    ['/tipo-subproduto', (x) => isInt(x.codigo) && isText(x.descricao)],
    ['/cores', (x) => isInt(x.codigo) && isText(x.descricao) && 'hexColor' in x],
    ['/maquinas', (x) => isInt(x.codigo) && isText(x.nome) && typeof x.ativo === 'boolean'],
  ];
  for (const [path, check] of cases) {
    await t.test(path, async () => {
      const r = await get(path);
      assert.equal(r.status, 200);
      assert.ok(Array.isArray(r.body) && r.body.length > 0 && r.body.every(check));
    });
  }
  assert.deepEqual((await get('/maquinas')).body.find((m) => m.codigo === 203).ativo, false);
});

test('products: by code, search and complete record', async () => {
  const p = await get('/produto/10010');
  assert.equal(p.status, 200);
  assert.deepEqual(Object.keys(p.body), [
    'codigo', 'descricao', 'descricaoNf', 'situacao', 'unidadeMedida', 'quantidadeEstoque', 'quantidadeProgramada',
    'estoqueMinimo', 'pesoBruto', 'pesoLiquido', 'referenciaFabricante', 'codigoBarras', 'grupo',
  ]);
  assert.equal(p.body.descricao, 'Bojo Bolha Tam. P Preto');
  assert.equal((await get('/produto/%31%30%30%31%30')).body.codigo, '10010'); // percent-encoded path
  assert.equal((await get('/produto/NAO-EXISTE')).status, 404);

  const search = await get('/produto/search?q=bojo&limit=3');
  assert.equal(search.status, 200);
  assert.equal(search.body.length, 3);
  assert.ok(search.body.every((x) => /bojo/i.test(x.descricao)));
  assert.deepEqual((await get('/produto/search?q=alca regulavel&limit=20')).body.map((x) => x.codigo), ['20020']); // accents ignored
  assert.equal((await get('/produto/search?q=x&limit=abc')).status, 400);

  const full = await get('/produto-completo/10010');
  assert.equal(full.status, 200);
  assert.deepEqual(Object.keys(full.body), ['produto', 'bom', 'temposProducao', 'qualidade', 'expedicao', 'molde', 'complementos', 'fichaTecnica']);
  assert.equal(full.body.bom.length, 3);
  assert.equal(full.body.complementos.prodImagem, 'produto_10010.pdf');
  assert.equal(full.body.fichaTecnica.length, 2);
  const bare = (await get('/produto-completo/10061')).body;
  assert.deepEqual([bare.complementos, bare.molde, bare.bom], [null, null, []]);
  assert.equal((await get('/produto-completo/NAO-EXISTE')).status, 404);
});

test('BOM: list, create 201, duplicate 409, update 200, delete 200 then 404', async () => {
  const list = await get('/bom/10030');
  assert.equal(list.status, 200);
  assert.deepEqual(list.body.map((b) => [b.produtoComp, b.produtoCompDescricao, b.unidadeMedidaSigla]), [
    ['30002', 'Espuma PU 5 mm', 'M2'],
    ['30004', 'Malha Microfibra', 'M'],
  ]);
  assert.equal((await get('/bom/NAO-EXISTE')).status, 404);

  const linha = {
    produtoPai: '10030', produtoComp: '30006', quantidade: '0.5', perdaPercentual: null, observacao: 'cola', criadoEm: '', atualizadoEm: '',
    idUnidadeMed: 5, produtoCompDescricao: null, unidadeMedidaSigla: null,
  };
  const created = await send('POST', '/bom', linha);
  assert.equal(created.status, 201);
  assert.deepEqual([created.body.quantidade, created.body.perdaPercentual, created.body.unidadeMedidaSigla], ['0.5', '0.00', 'KG']);
  assert.ok(!Number.isNaN(Date.parse(created.body.criadoEm)));
  assert.equal((await send('POST', '/bom', linha)).status, 409);
  assert.equal((await send('POST', '/bom', { ...linha, produtoComp: '30007', quantidade: 'muito' })).status, 400);
  assert.equal((await send('POST', '/bom', { ...linha, produtoComp: 'NAO-EXISTE' })).status, 400);
  assert.equal((await send('POST', '/bom', { ...linha, produtoComp: '10030' })).status, 400);

  const upd = await send('PUT', '/bom/10030/30006', { ...linha, quantidade: '0.75', perdaPercentual: '1.5' });
  assert.equal(upd.status, 200);
  assert.deepEqual([upd.body.quantidade, upd.body.perdaPercentual], ['0.75', '1.5']);
  assert.equal((await send('PUT', '/bom/10030/30005', linha)).status, 404);

  assert.equal((await send('DELETE', '/bom/10030/30006')).status, 200);
  assert.equal((await send('DELETE', '/bom/10030/30006')).status, 404);
  assert.equal((await get('/bom/10030')).body.length, 2);
});

test('single records: 200 when present, 404 when absent, create-or-update answers 200 with the key', async (t) => {
  const cases = [
    ['complementos', { codigo: '', idProduto: '10061', deposito: 'ALM-09', prodImagem: null, tipoMaterial: 1, idEmpresa: null, idCiclo: 2, tipoSubproduto: null, idCor: 3 }, 'deposito', 'ALM-09'],
    ['molde', { codigo: '', idEmpresa: null, tempInferior: '150', tempSuperior: '160', molde: 7, qtdProdMolde: null, idProduto: '10061' }, 'qtdProdMolde', 1],
    ['qualidade', { idProduto: '10061', idEmpresa: null, cotaControlada: 'Largura 40 ±1 mm' }, 'cotaControlada', 'Largura 40 ±1 mm'],
    ['expedicao', { codigo: '', idEmpresa: null, qtdPcCx: 300, tamCx: 2, altura: 40.5, largura: 60, espessura: 9, pesoLiquido: '2.1', idProduto: '10061' }, 'altura', 40.5],
  ];
  for (const [path, body, member, value] of cases) {
    await t.test(path, async () => {
      assert.equal((await get(`/${path}/10010`)).status, 200);
      assert.equal((await get(`/${path}/10061`)).status, 404);
      const first = await send('POST', `/${path}`, body);
      assert.equal(first.status, 200);
      assert.ok(isText(first.body.codigo) && first.body.codigo !== '');
      assert.equal(first.body[member], value);
      // Saving again with the key (or without it) updates the same record.
      const again = await send('POST', `/${path}`, { ...body, codigo: first.body.codigo });
      const again2 = await send('POST', `/${path}`, body);
      assert.deepEqual([again.status, again.body.codigo, again2.body.codigo], [200, first.body.codigo, first.body.codigo]);
      const read = await get(`/${path}/10061`);
      assert.deepEqual([read.status, read.body.codigo], [200, first.body.codigo]);
      assert.equal((await send('POST', `/${path}`, { ...body, idProduto: 'NAO-EXISTE' })).status, 400);
    });
  }
  assert.equal((await send('POST', '/complementos', { codigo: '', idProduto: '10061', idCor: 99 })).status, 400);
  assert.equal((await send('POST', '/molde', { codigo: '', idProduto: '10061', molde: 'sete' })).status, 400);
});

test('a saved cycle changes the OP flow of the product', async () => {
  await send('POST', '/complementos', { codigo: '', idProduto: '10061', idCiclo: 4 });
  assert.equal(cicloDoProduto(srv.app.store.state, '10061').codCiclo, 4);
});

test('production times: create 201, duplicate 409, bad time 400, delete 200 then 404', async () => {
  const body = { idMaquina: 202, tempo: '00:01:05', idProduto: '10030', idEmpresa: null };
  const created = await send('POST', '/tempo-producao', body);
  assert.equal(created.status, 201);
  assert.deepEqual(created.body, { codigo: created.body.codigo, idMaquina: 202, tempo: '00:01:05', idProduto: '10030', idEmpresa: null });
  assert.equal((await send('POST', '/tempo-producao', body)).status, 409);
  assert.equal((await send('POST', '/tempo-producao', { ...body, idMaquina: 201, tempo: '65 s' })).status, 400);
  assert.equal((await send('POST', '/tempo-producao', { ...body, idMaquina: 999 })).status, 400);
  assert.equal((await send('POST', '/tempo-producao', { ...body, idMaquina: 301, tempo: null })).status, 201);
  assert.deepEqual((await get('/tempo-producao/10030')).body.map((x) => x.idMaquina), [201, 202, 301]);
  assert.equal((await send('DELETE', `/tempo-producao/${created.body.codigo}`)).status, 200);
  assert.equal((await send('DELETE', `/tempo-producao/${created.body.codigo}`)).status, 404);
  assert.equal((await get('/tempo-producao/NAO-EXISTE')).status, 404);
});

test('subproduct types: create 201 with the code, duplicate 409, invalid 400', async () => {
  const r = await send('POST', '/tipo-subproduto', { codigo: 9, descricao: '  Enchimento  ' });
  assert.deepEqual([r.status, r.body], [201, { codigo: 9, descricao: 'Enchimento' }]);
  assert.ok((await get('/tipo-subproduto')).body.some((x) => x.codigo === 9));
  assert.equal((await send('POST', '/tipo-subproduto', { codigo: 9, descricao: 'Outro' })).status, 409);
  assert.equal((await send('POST', '/tipo-subproduto', { codigo: 10, descricao: '   ' })).status, 400);
  assert.equal((await send('POST', '/tipo-subproduto', { codigo: '10', descricao: 'X' })).status, 400);
});

test('technical sheets: list, create 201, update 200, delete 200, 404 for unknown keys', async () => {
  assert.deepEqual((await get('/ficha/10010')).body.map((f) => f.nrRevisao), [1, 2]);
  const ficha = { codigo: '', idEmpresa: null, acoes: 'Nova revisão', imagem: null, nrRevisao: 3, codigoFicha: 'FT-10010', data: '2025-03-20', idProduto: '10010' };
  const created = await send('POST', '/ficha', ficha);
  assert.equal(created.status, 201);
  const key = created.body.codigo;
  const upd = await send('PUT', `/ficha/${key}`, { ...ficha, codigo: key, acoes: 'Revisão corrigida' });
  assert.deepEqual([upd.status, upd.body.acoes], [200, 'Revisão corrigida']);
  assert.equal((await get('/ficha/10010')).body.length, 3);
  assert.equal((await send('PUT', '/ficha/9999', ficha)).status, 404);
  assert.equal((await send('POST', '/ficha', { ...ficha, data: '20/03/2025' })).status, 400);
  assert.equal((await send('DELETE', `/ficha/${key}`)).status, 200);
  assert.equal((await send('DELETE', `/ficha/${key}`)).status, 404);
  assert.equal((await get('/ficha/NAO-EXISTE')).status, 404);
});

test('demo records for the client: reserved characters in a code, no stock, an unknown unit, idEmpresa', async () => {
  const code = encodeURIComponent('CX/10 #2');
  const caixa = await get(`/produto/${code}`);
  assert.deepEqual([caixa.status, caixa.body.codigo], [200, 'CX/10 #2']);
  assert.deepEqual((await get(`/bom/${code}`)).body.map((b) => b.produtoComp), ['30007']);
  assert.equal((await get('/produto/CX')).status, 404); // the raw code is not one path segment

  const semEstoque = await get('/produto/30008');
  assert.equal(semEstoque.body.quantidadeEstoque, null);

  const antiga = (await get('/bom/10060')).body.find((b) => b.produtoComp === '30007');
  assert.deepEqual([antiga.idUnidadeMed, antiga.unidadeMedidaSigla], [9, null]);
  assert.ok(!(await get('/unidade-medida')).body.some((u) => u.codigo === 9));

  const completo = (await get('/produto-completo/10011')).body;
  assert.deepEqual([completo.complementos.idEmpresa, completo.complementos.prodImagem], ['01', 'produto_10011.pdf']);
  assert.equal(completo.molde.idEmpresa, '01');
});
