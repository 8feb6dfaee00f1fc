// Product models: the factory's products (read only) and the records attached to them
// (BOM, complementary data, mould, production times, quality, shipping, technical sheets)
// plus the lookup lists. Creating writes answer 201, create-or-update writes 200.

import { HttpError, readJson } from '../http.js';
import { findProduto, isAtivo, findDepto } from '../domain.js';
import { isoUtc } from '../util.js';

const R = '/api/produto-modelo';

// ---- output shapes (members in the client's order) -----------------------------------

export function produtoOut(p) {
  return {
    codigo: p.codigo,
    descricao: p.descricao,
    descricaoNf: p.descricaoNf ?? null,
    situacao: p.situacao ?? 'A',
    unidadeMedida: p.unidadeMedida ?? null,
    quantidadeEstoque: p.quantidadeEstoque ?? null,
    quantidadeProgramada: p.quantidadeProgramada ?? null,
    estoqueMinimo: p.estoqueMinimo ?? null,
    pesoBruto: p.pesoBruto ?? null,
    pesoLiquido: p.pesoLiquido ?? null,
    referenciaFabricante: p.referenciaFabricante ?? null,
    codigoBarras: p.codigoBarras ?? null,
    grupo: p.grupo ?? null,
  };
}

function bomOut(st, b) {
  return {
    produtoPai: b.produtoPai,
    produtoComp: b.produtoComp,
    quantidade: b.quantidade,
    perdaPercentual: b.perdaPercentual ?? '0.00',
    observacao: b.observacao ?? null,
    criadoEm: b.criadoEm,
    atualizadoEm: b.atualizadoEm,
    idUnidadeMed: b.idUnidadeMed,
    produtoCompDescricao: findProduto(st, b.produtoComp)?.descricao ?? null,
    unidadeMedidaSigla: st.unidadesMedida.find((u) => u.codigo === b.idUnidadeMed)?.sigla ?? null,
  };
}

const pick = (obj, keys) => Object.fromEntries(keys.map((k) => [k, obj[k] ?? null]));
const COMPLEMENTO = ['codigo', 'idProduto', 'deposito', 'prodImagem', 'tipoMaterial', 'idEmpresa', 'idCiclo', 'tipoSubproduto', 'idCor'];
const MOLDE = ['codigo', 'idEmpresa', 'tempInferior', 'tempSuperior', 'molde', 'qtdProdMolde', 'idProduto'];
const TEMPO = ['codigo', 'idMaquina', 'tempo', 'idProduto', 'idEmpresa'];
const QUALIDADE = ['codigo', 'idEmpresa', 'cotaControlada', 'idProduto'];
const EXPEDICAO = ['codigo', 'idEmpresa', 'qtdPcCx', 'tamCx', 'altura', 'largura', 'espessura', 'pesoLiquido', 'idProduto'];
const FICHA = ['codigo', 'idEmpresa', 'acoes', 'imagem', 'nrRevisao', 'codigoFicha', 'data', 'idProduto'];

// ---- body checking ------------------------------------------------------------------

const TYPES = {
  text: (v) => typeof v === 'string',
  int: (v) => Number.isInteger(v),
  number: (v) => typeof v === 'number' && Number.isFinite(v),
};

/**
 * Checks the members of a body: each rule is "type" (required, non-null) or "type?" (optional).
 * @returns {object} the body
 */
function check(body, rules) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(400, 'O corpo precisa ser um objeto JSON');
  for (const [name, rule] of Object.entries(rules)) {
    const optional = rule.endsWith('?');
    const type = rule.replace('?', '');
    const v = body[name];
    if (v === undefined || v === null) {
      if (!optional) throw new HttpError(400, `Campo obrigatório ausente: ${name}`);
      continue;
    }
    if (!TYPES[type](v)) throw new HttpError(400, `Campo ${name} com tipo inválido (esperado ${type === 'text' ? 'texto' : type === 'int' ? 'inteiro' : 'número'})`);
  }
  return body;
}

function requireProduto(st, codigo) {
  const p = findProduto(st, codigo);
  if (!p) throw new HttpError(404, `Produto ${codigo} não encontrado`);
  return p;
}

function produtoDoCorpo(st, codigo) {
  if (typeof codigo !== 'string' || codigo.trim() === '') throw new HttpError(400, 'Campo obrigatório ausente: idProduto');
  const p = findProduto(st, codigo);
  if (!p) throw new HttpError(400, `Produto ${codigo} não encontrado`);
  return p;
}

function decimalText(v, campo) {
  const s = typeof v === 'number' ? String(v) : typeof v === 'string' ? v.trim().replace(',', '.') : null;
  if (s === null || s === '' || !Number.isFinite(Number(s))) throw new HttpError(400, `Campo ${campo} precisa ser um número decimal`);
  return s;
}

function refExiste(list, key, value, nome) {
  if (value === null || value === undefined) return;
  if (!list.some((x) => x[key] === value)) throw new HttpError(400, `${nome} ${value} não encontrado`);
}

/** Finds the single record of a product: by the key sent when it names one, else by product. */
function registroUnico(list, body) {
  if (typeof body.codigo === 'string' && body.codigo !== '') {
    const porCodigo = list.find((x) => x.codigo === body.codigo && x.idProduto === body.idProduto);
    if (porCodigo) return porCodigo;
  }
  return list.find((x) => x.idProduto === body.idProduto) ?? null;
}

function nextCodigo(st, seqName) {
  const n = st.seq[seqName] ?? 1;
  st.seq[seqName] = n + 1;
  return String(n);
}

function normalizarTexto(s) {
  return s
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

function intParam(raw, nome) {
  if (!/^\d+$/.test(raw)) throw new HttpError(400, `${nome} inválido: ${raw}`);
  return Number(raw);
}

// ---- routes -------------------------------------------------------------------------

export function registerProdutoModeloRoutes(router, files) {
  const ok = (body) => ({ status: 200, body });
  const created = (body) => ({ status: 201, body });

  router.add('GET', `${R}/produto/search`, ({ st, query }) => {
    const q = normalizarTexto(query.get('q') ?? '').trim();
    const limitRaw = query.get('limit');
    const limit = limitRaw === null ? 20 : Number(limitRaw);
    if (!Number.isInteger(limit) || limit < 1) throw new HttpError(400, 'Parâmetro limit inválido');
    const found = st.produtos.filter((p) => q === '' || normalizarTexto(p.codigo).includes(q) || normalizarTexto(p.descricao).includes(q));
    return ok(found.slice(0, Math.min(limit, 200)).map(produtoOut));
  });

  router.add('GET', `${R}/produto/:codigo`, ({ st, params }) => ok(produtoOut(requireProduto(st, params.codigo))));

  router.add('GET', `${R}/produto-completo/:codigo`, ({ st, params }) => {
    const p = requireProduto(st, params.codigo);
    const um = (list, keys) => {
      const r = list.find((x) => x.idProduto === p.codigo);
      return r ? pick(r, keys) : null;
    };
    return ok({
      produto: produtoOut(p),
      bom: st.bom.filter((b) => b.produtoPai === p.codigo).map((b) => bomOut(st, b)),
      temposProducao: st.temposProducao.filter((t) => t.idProduto === p.codigo).map((t) => pick(t, TEMPO)),
      qualidade: um(st.qualidades, QUALIDADE),
      expedicao: um(st.expedicoes, EXPEDICAO),
      molde: um(st.moldes, MOLDE),
      complementos: um(st.complementos, COMPLEMENTO),
      fichaTecnica: st.fichas.filter((f) => f.idProduto === p.codigo).map((f) => pick(f, FICHA)),
    });
  });

  // BOM
  router.add('GET', `${R}/bom/:codigo`, ({ st, params }) => {
    const p = requireProduto(st, params.codigo);
    return ok(st.bom.filter((b) => b.produtoPai === p.codigo).map((b) => bomOut(st, b)));
  });

  router.add('POST', `${R}/bom`, async ({ st, store, req, now }) => {
    const body = check(await readJson(req), {
      produtoPai: 'text',
      produtoComp: 'text',
      idUnidadeMed: 'int',
      observacao: 'text?',
    });
    produtoDoCorpo(st, body.produtoPai);
    produtoDoCorpo(st, body.produtoComp);
    if (body.produtoPai === body.produtoComp) throw new HttpError(400, 'Um produto não pode ser componente de si mesmo');
    refExiste(st.unidadesMedida, 'codigo', body.idUnidadeMed, 'Unidade de medida');
    if (st.bom.some((b) => b.produtoPai === body.produtoPai && b.produtoComp === body.produtoComp)) {
      throw new HttpError(409, `O componente ${body.produtoComp} já está na BOM do produto ${body.produtoPai}`);
    }
    const stamp = isoUtc(now());
    const linha = {
      produtoPai: body.produtoPai,
      produtoComp: body.produtoComp,
      quantidade: decimalText(body.quantidade, 'quantidade'),
      perdaPercentual: body.perdaPercentual === undefined || body.perdaPercentual === null ? '0.00' : decimalText(body.perdaPercentual, 'perdaPercentual'),
      observacao: body.observacao ?? null,
      criadoEm: stamp,
      atualizadoEm: stamp,
      idUnidadeMed: body.idUnidadeMed,
    };
    st.bom.push(linha);
    store.changed();
    return created(bomOut(st, linha));
  });

  router.add('PUT', `${R}/bom/:pai/:comp`, async ({ st, store, req, params, now }) => {
    const body = check(await readJson(req), { idUnidadeMed: 'int', observacao: 'text?' });
    const linha = st.bom.find((b) => b.produtoPai === params.pai && b.produtoComp === params.comp);
    if (!linha) throw new HttpError(404, `Componente ${params.comp} não está na BOM do produto ${params.pai}`);
    refExiste(st.unidadesMedida, 'codigo', body.idUnidadeMed, 'Unidade de medida');
    linha.quantidade = decimalText(body.quantidade, 'quantidade');
    if (body.perdaPercentual !== undefined && body.perdaPercentual !== null) linha.perdaPercentual = decimalText(body.perdaPercentual, 'perdaPercentual');
    linha.observacao = body.observacao ?? null;
    linha.idUnidadeMed = body.idUnidadeMed;
    linha.atualizadoEm = isoUtc(now());
    store.changed();
    return ok(bomOut(st, linha));
  });

  router.add('DELETE', `${R}/bom/:pai/:comp`, ({ st, store, params }) => {
    const i = st.bom.findIndex((b) => b.produtoPai === params.pai && b.produtoComp === params.comp);
    if (i < 0) throw new HttpError(404, `Componente ${params.comp} não está na BOM do produto ${params.pai}`);
    st.bom.splice(i, 1);
    store.changed();
    return ok({ success: true });
  });

  // Lookup lists
  router.add('GET', `${R}/unidade-medida`, ({ st }) => ok(st.unidadesMedida));
  router.add('GET', `${R}/tipo-material`, ({ st }) => ok(st.tiposMaterial));
  router.add('GET', `${R}/ciclos`, ({ st }) => ok(st.ciclos.map((c) => ({ codCiclo: c.codCiclo, descricao: c.descricao }))));
  router.add('GET', `${R}/tipo-subproduto`, ({ st }) => ok(st.tiposSubproduto));
  router.add('GET', `${R}/cores`, ({ st }) => ok(st.cores.map((c) => ({ codigo: c.codigo, descricao: c.descricao, hexColor: c.hexColor ?? null }))));
  router.add('GET', `${R}/maquinas`, ({ st }) =>
    ok(
      st.maquinas.map((m) => ({
        codigo: m.codMaq,
        nome: m.descMaq,
        descricao: `Departamento ${findDepto(st, m.codDepto)?.descDepto ?? m.codDepto}`,
        ativo: isAtivo(m.ativo),
      })),
    ),
  );

  router.add('POST', `${R}/tipo-subproduto`, async ({ st, store, req }) => {
    const body = check(await readJson(req), { codigo: 'int', descricao: 'text' });
    const descricao = body.descricao.trim();
    if (body.codigo < 1) throw new HttpError(400, 'O código precisa ser um inteiro maior que zero');
    if (descricao === '') throw new HttpError(400, 'A descrição é obrigatória');
    if (st.tiposSubproduto.some((t) => t.codigo === body.codigo)) throw new HttpError(409, `Já existe o tipo de subproduto ${body.codigo}`);
    const tipo = { codigo: body.codigo, descricao };
    st.tiposSubproduto.push(tipo);
    st.tiposSubproduto.sort((a, b) => a.codigo - b.codigo);
    store.changed();
    return created(tipo);
  });

  // Single records of a product: complementary data, mould, quality, shipping.
  const single = (path, list, keys) =>
    router.add('GET', `${R}/${path}/:codigo`, ({ st, params }) => {
      const r = st[list].find((x) => x.idProduto === params.codigo);
      if (!r) throw new HttpError(404, `Nenhum registro de ${path} para o produto ${params.codigo}`);
      return ok(pick(r, keys));
    });
  single('complementos', 'complementos', COMPLEMENTO);
  single('molde', 'moldes', MOLDE);
  single('qualidade', 'qualidades', QUALIDADE);
  single('expedicao', 'expedicoes', EXPEDICAO);

  /** Create-or-update of a single record; answers 200 with the stored record. */
  const upsert = (list, seq, keys, fill) => async ({ st, store, req }) => {
    const body = await readJson(req);
    if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new HttpError(400, 'O corpo precisa ser um objeto JSON');
    produtoDoCorpo(st, body.idProduto);
    const novo = fill(st, body);
    let r = registroUnico(st[list], body);
    if (r) Object.assign(r, novo, { codigo: r.codigo, idProduto: r.idProduto });
    else {
      r = { codigo: nextCodigo(st, seq), idProduto: body.idProduto, ...novo };
      st[list].push(r);
    }
    store.changed();
    return ok(pick(r, keys));
  };

  router.add(
    'POST',
    `${R}/complementos`,
    upsert('complementos', 'complemento', COMPLEMENTO, (st, body) => {
      check(body, { codigo: 'text?', deposito: 'text?', prodImagem: 'text?', tipoMaterial: 'int?', idEmpresa: 'text?', idCiclo: 'int?', tipoSubproduto: 'int?', idCor: 'int?' });
      refExiste(st.tiposMaterial, 'codigo', body.tipoMaterial, 'Tipo de material');
      refExiste(st.ciclos, 'codCiclo', body.idCiclo, 'Ciclo');
      refExiste(st.tiposSubproduto, 'codigo', body.tipoSubproduto, 'Tipo de subproduto');
      refExiste(st.cores, 'codigo', body.idCor, 'Cor');
      return {
        deposito: body.deposito ?? null,
        prodImagem: body.prodImagem || null,
        tipoMaterial: body.tipoMaterial ?? null,
        idEmpresa: body.idEmpresa ?? null,
        idCiclo: body.idCiclo ?? null,
        tipoSubproduto: body.tipoSubproduto ?? null,
        idCor: body.idCor ?? null,
      };
    }),
  );

  router.add(
    'POST',
    `${R}/molde`,
    upsert('moldes', 'molde', MOLDE, (st, body) => {
      check(body, { codigo: 'text?', idEmpresa: 'text?', tempInferior: 'text?', tempSuperior: 'text?', molde: 'int?', qtdProdMolde: 'int?' });
      if (body.qtdProdMolde !== undefined && body.qtdProdMolde !== null && body.qtdProdMolde < 1) throw new HttpError(400, 'qtdProdMolde precisa ser maior que zero');
      return {
        idEmpresa: body.idEmpresa ?? null,
        tempInferior: body.tempInferior ?? null,
        tempSuperior: body.tempSuperior ?? null,
        molde: body.molde ?? null,
        qtdProdMolde: body.qtdProdMolde ?? 1,
      };
    }),
  );

  router.add(
    'POST',
    `${R}/qualidade`,
    upsert('qualidades', 'qualidade', QUALIDADE, (st, body) => {
      check(body, { codigo: 'text?', idEmpresa: 'text?', cotaControlada: 'text?' });
      return { idEmpresa: body.idEmpresa ?? null, cotaControlada: body.cotaControlada ?? null };
    }),
  );

  router.add(
    'POST',
    `${R}/expedicao`,
    upsert('expedicoes', 'expedicao', EXPEDICAO, (st, body) => {
      check(body, { codigo: 'text?', idEmpresa: 'text?', qtdPcCx: 'int?', tamCx: 'int?', altura: 'number?', largura: 'number?', espessura: 'number?', pesoLiquido: 'text?' });
      return {
        idEmpresa: body.idEmpresa ?? null,
        qtdPcCx: body.qtdPcCx ?? null,
        tamCx: body.tamCx ?? null,
        altura: body.altura ?? null,
        largura: body.largura ?? null,
        espessura: body.espessura ?? null,
        pesoLiquido: body.pesoLiquido ?? null,
      };
    }),
  );

  // Production time per machine
  router.add('GET', `${R}/tempo-producao/:codigo`, ({ st, params }) => {
    const p = requireProduto(st, params.codigo);
    return ok(st.temposProducao.filter((t) => t.idProduto === p.codigo).map((t) => pick(t, TEMPO)));
  });

  router.add('POST', `${R}/tempo-producao`, async ({ st, store, req }) => {
    const body = check(await readJson(req), { idMaquina: 'int', tempo: 'text?', idProduto: 'text', idEmpresa: 'text?' });
    produtoDoCorpo(st, body.idProduto);
    refExiste(st.maquinas, 'codMaq', body.idMaquina, 'Máquina');
    if (body.tempo != null && !/^\d{1,3}:[0-5]\d:[0-5]\d$/.test(body.tempo)) throw new HttpError(400, 'O tempo precisa estar no formato HH:MM:SS');
    if (st.temposProducao.some((t) => t.idProduto === body.idProduto && t.idMaquina === body.idMaquina)) {
      throw new HttpError(409, `Já existe tempo de produção do produto ${body.idProduto} na máquina ${body.idMaquina}`);
    }
    const t = { codigo: nextCodigo(st, 'tempo'), idMaquina: body.idMaquina, tempo: body.tempo ?? null, idProduto: body.idProduto, idEmpresa: body.idEmpresa ?? null };
    st.temposProducao.push(t);
    store.changed();
    return created(pick(t, TEMPO));
  });

  router.add('DELETE', `${R}/tempo-producao/:codigo`, ({ st, store, params }) => {
    const i = st.temposProducao.findIndex((t) => t.codigo === params.codigo);
    if (i < 0) throw new HttpError(404, `Tempo de produção ${params.codigo} não encontrado`);
    st.temposProducao.splice(i, 1);
    store.changed();
    return ok({ success: true });
  });

  // Technical sheets
  const fichaRules = { idEmpresa: 'text?', acoes: 'text?', imagem: 'text?', nrRevisao: 'int?', codigoFicha: 'text?', data: 'text?' };
  const fichaCampos = (body) => {
    if (body.data != null && body.data !== '' && !/^\d{4}-\d{2}-\d{2}/.test(body.data)) throw new HttpError(400, 'A data precisa estar no formato AAAA-MM-DD');
    return {
      idEmpresa: body.idEmpresa ?? null,
      acoes: body.acoes ?? null,
      imagem: body.imagem || null,
      nrRevisao: body.nrRevisao ?? null,
      codigoFicha: body.codigoFicha || null,
      data: body.data || null,
    };
  };

  router.add('GET', `${R}/ficha/:codigo`, ({ st, params }) => {
    const p = requireProduto(st, params.codigo);
    return ok(
      st.fichas
        .filter((f) => f.idProduto === p.codigo)
        .sort((a, b) => (a.codigoFicha ?? '').localeCompare(b.codigoFicha ?? '') || (a.nrRevisao ?? 0) - (b.nrRevisao ?? 0))
        .map((f) => pick(f, FICHA)),
    );
  });

  router.add('POST', `${R}/ficha`, async ({ st, store, req }) => {
    const body = check(await readJson(req), { ...fichaRules, idProduto: 'text' });
    produtoDoCorpo(st, body.idProduto);
    const f = { codigo: nextCodigo(st, 'ficha'), idProduto: body.idProduto, ...fichaCampos(body) };
    st.fichas.push(f);
    store.changed();
    return created(pick(f, FICHA));
  });

  router.add('PUT', `${R}/ficha/:codigo`, async ({ st, store, req, params }) => {
    const body = check(await readJson(req), fichaRules);
    const f = st.fichas.find((x) => x.codigo === params.codigo);
    if (!f) throw new HttpError(404, `Ficha técnica ${params.codigo} não encontrada`);
    Object.assign(f, fichaCampos(body));
    store.changed();
    return ok(pick(f, FICHA));
  });

  router.add('DELETE', `${R}/ficha/:codigo`, ({ st, store, params }) => {
    const i = st.fichas.findIndex((x) => x.codigo === params.codigo);
    if (i < 0) throw new HttpError(404, `Ficha técnica ${params.codigo} não encontrada`);
    st.fichas.splice(i, 1);
    store.changed();
    return ok({ success: true });
  });

  // Linking a stored PDF to a record (an empty name unlinks it).
  const nomeArquivo = async (req) => {
    const body = check(await readJson(req), { fileName: 'text' });
    const name = body.fileName.trim();
    if (name === '') return null;
    if (!files.pathOf(name)) throw new HttpError(400, `Nome de arquivo inválido: ${name}`);
    if (!files.exists(name)) throw new HttpError(400, `Arquivo ${name} não existe no repositório de PDFs`);
    return name;
  };

  router.add('PUT', `${R}/ficha/:codigo/imagem`, async ({ st, store, req, params }) => {
    const f = st.fichas.find((x) => x.codigo === params.codigo);
    if (!f) throw new HttpError(404, `Ficha técnica ${params.codigo} não encontrada`);
    f.imagem = await nomeArquivo(req);
    store.changed();
    return ok({ success: true, codigo: f.codigo, imagem: f.imagem });
  });

  router.add('PUT', `${R}/complementos/:codigo/imagem`, async ({ st, store, req, params }) => {
    const p = requireProduto(st, params.codigo);
    const name = await nomeArquivo(req);
    let c = st.complementos.find((x) => x.idProduto === p.codigo);
    if (!c) {
      c = { codigo: nextCodigo(st, 'complemento'), idProduto: p.codigo, deposito: null, prodImagem: null, tipoMaterial: null, idEmpresa: null, idCiclo: null, tipoSubproduto: null, idCor: null };
      st.complementos.push(c);
    }
    c.prodImagem = name;
    store.changed();
    return ok({ success: true, codigo: c.codigo, prodImagem: c.prodImagem });
  });
}
