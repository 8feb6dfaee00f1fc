// Batch lookup of the OPs opened for customer order lines (order number, line, material).
// One result per request item, in request order.

import { HttpError } from '../http.js';
import { findProduto, subprodutosDoProduto } from '../domain.js';

const norm = (s) => String(s).trim().toUpperCase();

/** A sheet has at most 1 048 576 rows, one of them the titles: that many order lines per batch. */
export const MAX_ITENS_LOTE = 1048575;
/** Body limit of the batch route: room for the largest batch with long order and material codes. */
export const LIMITE_CORPO_LOTE = 192 * 1024 * 1024;

function validarItem(item, i) {
  if (item === null || typeof item !== 'object' || Array.isArray(item)) throw new HttpError(400, `Item ${i + 1}: precisa ser um objeto`);
  if (typeof item.pedido !== 'string' || item.pedido.trim() === '') throw new HttpError(400, `Item ${i + 1}: "pedido" precisa ser um texto não vazio`);
  if (!Number.isInteger(item.linha) || item.linha < 1) throw new HttpError(400, `Item ${i + 1}: "linha" precisa ser um inteiro maior que zero`);
  if (typeof item.material !== 'string' || item.material.trim() === '') throw new HttpError(400, `Item ${i + 1}: "material" precisa ser um texto não vazio`);
}

export function buscarLote(st, body) {
  if (body === null || typeof body !== 'object' || !Array.isArray(body.itens)) throw new HttpError(400, 'O corpo precisa do membro "itens" com a lista de linhas');
  if (body.itens.length > MAX_ITENS_LOTE) throw new HttpError(413, `No máximo ${MAX_ITENS_LOTE} itens por lote`);
  body.itens.forEach(validarItem);

  const principais = new Map();
  for (const op of st.ops) {
    if (op.codOpPai !== null || op.numeroPedido === null) continue;
    const k = `${norm(op.numeroPedido)}|${op.linhaPedido}|${norm(op.codProduto)}`;
    const atual = principais.get(k);
    if (!atual || op.codOp < atual.codOp) principais.set(k, op);
  }

  // Child OPs by parent and the sub-product rule by product, computed once per batch (a batch
  // may hold a whole sheet of order lines).
  const filhasPorPai = new Map();
  for (const o of st.ops) {
    if (o.codOpPai === null) continue;
    if (!filhasPorPai.has(o.codOpPai)) filhasPorPai.set(o.codOpPai, []);
    filhasPorPai.get(o.codOpPai).push(o);
  }
  for (const lista of filhasPorPai.values()) lista.sort((a, b) => a.codOp - b.codOp);
  const subprodutoPorCodigo = new Map();
  const temSubprodutoDe = (codigo) => {
    if (!subprodutoPorCodigo.has(codigo)) {
      const produto = findProduto(st, codigo);
      subprodutoPorCodigo.set(codigo, produto ? subprodutosDoProduto(st, produto.codigo).length > 0 : false);
    }
    return subprodutoPorCodigo.get(codigo);
  };

  const resultados = body.itens.map((item) => {
    const op = principais.get(`${norm(item.pedido)}|${item.linha}|${norm(item.material)}`);
    const temSubproduto = temSubprodutoDe(op ? op.codProduto : item.material.trim());
    if (!op) {
      return {
        pedido: item.pedido,
        linha: item.linha,
        material: item.material,
        codOp: null,
        codOpSubproduto: null,
        status: null,
        statusSubproduto: null,
        subOps: [],
        dataEntrega: null,
        encontrado: false,
        temSubproduto,
      };
    }
    const filhas = filhasPorPai.get(op.codOp) ?? [];
    return {
      pedido: item.pedido,
      linha: item.linha,
      material: item.material,
      codOp: op.codOp,
      codOpSubproduto: filhas[0]?.codOp ?? null,
      status: op.status,
      statusSubproduto: filhas[0]?.status ?? null,
      subOps: filhas.map((f) => ({ codOp: f.codOp, status: f.status })),
      // An OP may carry its own delivery time stamp (or none); otherwise its planned date.
      dataEntrega: op.dataEntrega !== undefined ? op.dataEntrega : op.dataPrevista,
      encontrado: true,
      temSubproduto,
    };
  });
  return { resultados };
}
