// Builds tiny, valid one-page PDF documents: a technical drawing sheet with a frame,
// a title block and a dimensioned outline of the part. Used for the seed's product
// pictures and technical drawings, so the client's PDF viewer has real files to show.

/** Escapes a text for a PDF string literal; non-Latin-1 characters become "?". */
function pdfString(text) {
  let out = '';
  for (const ch of String(text)) {
    const code = ch.codePointAt(0);
    if (ch === '(' || ch === ')' || ch === '\\') out += `\\${ch}`;
    else if (code < 32) out += ' ';
    else if (code > 255) out += '?';
    else out += ch;
  }
  return `(${out})`;
}

function fmt(n) {
  return Number.isInteger(n) ? String(n) : n.toFixed(2);
}

/** Path of an ellipse centred on (cx, cy) drawn with four Bézier curves. */
function ellipse(cx, cy, rx, ry) {
  const k = 0.5523;
  const ox = rx * k;
  const oy = ry * k;
  return [
    `${fmt(cx - rx)} ${fmt(cy)} m`,
    `${fmt(cx - rx)} ${fmt(cy + oy)} ${fmt(cx - ox)} ${fmt(cy + ry)} ${fmt(cx)} ${fmt(cy + ry)} c`,
    `${fmt(cx + ox)} ${fmt(cy + ry)} ${fmt(cx + rx)} ${fmt(cy + oy)} ${fmt(cx + rx)} ${fmt(cy)} c`,
    `${fmt(cx + rx)} ${fmt(cy - oy)} ${fmt(cx + ox)} ${fmt(cy - ry)} ${fmt(cx)} ${fmt(cy - ry)} c`,
    `${fmt(cx - ox)} ${fmt(cy - ry)} ${fmt(cx - rx)} ${fmt(cy - oy)} ${fmt(cx - rx)} ${fmt(cy)} c`,
  ].join('\n');
}

function text(x, y, size, bold, value) {
  return `BT /${bold ? 'F2' : 'F1'} ${size} Tf ${fmt(x)} ${fmt(y)} Td ${pdfString(value)} Tj ET`;
}

/**
 * Makes the drawing sheet.
 * @param {object} o
 * @param {string} o.title        main title (product name)
 * @param {string} o.code         drawing or product code shown in the title block
 * @param {string} [o.revision]   revision text
 * @param {number} [o.altura]     height in mm (for the dimension labels)
 * @param {number} [o.largura]    width in mm
 * @param {number} [o.espessura]  thickness in mm
 * @param {string[]} [o.notes]    lines of notes
 * @returns {Buffer}
 */
export function makeDrawingPdf(o) {
  const W = 842;
  const H = 595; // A4 landscape
  const altura = o.altura ?? 100;
  const largura = o.largura ?? 80;
  const espessura = o.espessura ?? 3;
  const ops = [];
  ops.push('0.8 w 0 0 0 RG');
  ops.push(`20 20 ${W - 40} ${H - 40} re S`); // frame
  ops.push('0.5 w');
  ops.push(`${W - 320} 20 300 90 re S`); // title block
  ops.push(`${W - 320} 80 m ${W - 20} 80 l S`);
  ops.push(`${W - 320} 50 m ${W - 20} 50 l S`);
  ops.push(text(W - 312, 88, 12, true, o.title));
  ops.push(text(W - 312, 60, 9, false, `Desenho: ${o.code}`));
  ops.push(text(W - 150, 60, 9, false, `Revisão: ${o.revision ?? '1'}`));
  ops.push(text(W - 312, 32, 8, false, 'Orvanto - Moldagem Técnica   |   Medidas em mm   |   Escala 1:1'));

  // Front view: the part outline as an ellipse, scaled to fit.
  const scale = Math.min(220 / largura, 220 / altura, 2.2);
  const rx = (largura * scale) / 2;
  const ry = (altura * scale) / 2;
  const cx = 230;
  const cy = 320;
  ops.push('1.2 w 0.1 0.2 0.35 RG');
  ops.push(`${ellipse(cx, cy, rx, ry)} S`);
  ops.push('0.4 w [4 3] 0 d');
  ops.push(`${fmt(cx - rx - 10)} ${cy} m ${fmt(cx + rx + 10)} ${cy} l S`);
  ops.push(`${cx} ${fmt(cy - ry - 10)} m ${cx} ${fmt(cy + ry + 10)} l S`);
  ops.push('[] 0 d 0 0 0 RG 0.5 w');
  // Width dimension under the view.
  const yDim = cy - ry - 30;
  ops.push(`${fmt(cx - rx)} ${fmt(yDim)} m ${fmt(cx + rx)} ${fmt(yDim)} l S`);
  ops.push(`${fmt(cx - rx)} ${fmt(yDim - 5)} m ${fmt(cx - rx)} ${fmt(yDim + 5)} l S`);
  ops.push(`${fmt(cx + rx)} ${fmt(yDim - 5)} m ${fmt(cx + rx)} ${fmt(yDim + 5)} l S`);
  ops.push(text(cx - 25, yDim - 15, 9, false, `Largura ${fmt(largura)}`));
  // Height dimension at the left of the view.
  const xDim = cx - rx - 30;
  ops.push(`${fmt(xDim)} ${fmt(cy - ry)} m ${fmt(xDim)} ${fmt(cy + ry)} l S`);
  ops.push(`${fmt(xDim - 5)} ${fmt(cy - ry)} m ${fmt(xDim + 5)} ${fmt(cy - ry)} l S`);
  ops.push(`${fmt(xDim - 5)} ${fmt(cy + ry)} m ${fmt(xDim + 5)} ${fmt(cy + ry)} l S`);
  ops.push(text(Math.max(28, xDim - 50), cy, 9, false, `Altura ${fmt(altura)}`));

  // Side view: the thickness as a thin curved shell.
  const sx = 520;
  ops.push('1.2 w 0.1 0.2 0.35 RG');
  ops.push(`${sx} ${fmt(cy - ry)} m ${sx + 60} ${fmt(cy - ry / 2)} ${sx + 60} ${fmt(cy + ry / 2)} ${sx} ${fmt(cy + ry)} c S`);
  const t = Math.max(2, espessura * scale);
  ops.push(`${fmt(sx + t)} ${fmt(cy - ry)} m ${fmt(sx + 60 + t)} ${fmt(cy - ry / 2)} ${fmt(sx + 60 + t)} ${fmt(cy + ry / 2)} ${fmt(sx + t)} ${fmt(cy + ry)} c S`);
  ops.push('0 0 0 RG 0.5 w');
  ops.push(text(sx - 10, cy - ry - 25, 9, false, `Espessura ${fmt(espessura)}`));

  ops.push(text(40, H - 50, 16, true, 'DESENHO TÉCNICO'));
  let y = H - 70;
  for (const note of o.notes ?? []) {
    ops.push(text(40, y, 9, false, note));
    y -= 13;
  }
  const content = Buffer.from(ops.join('\n') + '\n', 'latin1');

  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${W} ${H}] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>',
    null, // content stream, below
    `<< /Title ${pdfString(o.title)} /Producer (Orvanto devserver) >>`,
  ];
  const parts = [];
  const offsets = [];
  let length = 0;
  const add = (buf) => {
    parts.push(buf);
    length += buf.length;
  };
  add(Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n', 'latin1'));
  objects.forEach((body, i) => {
    offsets.push(length);
    if (body === null) {
      add(Buffer.from(`${i + 1} 0 obj\n<< /Length ${content.length} >>\nstream\n`, 'latin1'));
      add(content);
      add(Buffer.from('endstream\nendobj\n', 'latin1'));
    } else {
      add(Buffer.from(`${i + 1} 0 obj\n${body}\nendobj\n`, 'latin1'));
    }
  });
  const xrefAt = length;
  let xref = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const off of offsets) xref += `${String(off).padStart(10, '0')} 00000 n \n`;
  xref += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R /Info 7 0 R >>\nstartxref\n${xrefAt}\n%%EOF\n`;
  add(Buffer.from(xref, 'latin1'));
  return Buffer.concat(parts);
}
