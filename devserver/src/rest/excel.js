// Batch lookup of the OPs opened for customer order lines (order number, line, material).
// One result per request item, in request order.

import { HttpError } from '../http.js';
import { findProduto, subprodutosDoProduto } from '../domain.js';

const norm = (s) => String(s).trim().toUpperCase();

function validarItem(item, i) {
  if (item === null || typeof item !== 'object' || Array.isArray(item)) throw new HttpError(400, `Item ${i + 1}: precisa ser um objeto`);
  if (typeof item.pedido !== 'string' || item.pedido.trim() === '') throw new HttpError(400, `Item ${i + 1}: "pedido" precisa ser um texto não vazio`);
  if (!Number.isInteger(item.linha) || item.linha < 1) throw new HttpError(400, `Item ${i + 1}: "linha" precisa ser um inteiro maior que zero`);
  if (typeof item.material !== 'string' || item.material.trim() === '') throw new HttpError(400, `Item ${i + 1}: "material" precisa ser um texto não vazio`);
}

export function buscarLote(st, body) {
  if (body === null || typeof body !== 'object' || !Array.isArray(body.itens)) throw new HttpError(400, 'O corpo precisa do membro "itens" com a lista de linhas');
  if (body.itens.length > 10000) throw new HttpError(413, 'No máximo 10000 itens por lote');
  body.itens.forEach(validarItem);

  const principais = new Map();
  for (const op of st.ops) {
    if (op.codOpPai !== null || op.numeroPedido === null) continue;
    const k = `${norm(op.numeroPedido)}|${op.linhaPedido}|${norm(op.codProduto)}`;
    const atual = principais.get(k);
    if (!atual || op.codOp < atual.codOp) principais.set(k, op);
  }

  const resultados = body.itens.map((item) => {
    const op = principais.get(`${norm(item.pedido)}|${item.linha}|${norm(item.material)}`);
    const produto = findProduto(st, op ? op.codProduto : item.material.trim());
    const temSubproduto = produto ? subprodutosDoProduto(st, produto.codigo).length > 0 : false;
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
    const filhas = st.ops.filter((o) => o.codOpPai === op.codOp).sort((a, b) => a.codOp - b.codOp);
    return {
      pedido: item.pedido,
      linha: item.linha,
      material: item.material,
      codOp: op.codOp,
      codOpSubproduto: filhas[0]?.codOp ?? null,
      status: op.status,
      statusSubproduto: filhas[0]?.status ?? null,
      subOps: filhas.map((f) => ({ codOp: f.codOp, status: f.status })),
      dataEntrega: op.dataPrevista,
      encontrado: true,
      temSubproduto,
    };
  });
  return { resultados };
}
