// The server's state: one plain object kept in memory, written atomically to the data
// file (temporary file + rename) shortly after every change, and a folder of PDF files.

import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';

/** Rules for names in the file store: a plain file name, nothing that leaves the folder. */
export function isSafeFileName(name) {
  if (typeof name !== 'string' || name.length === 0 || name.length > 200) return false;
  if (name === '.' || name === '..' || name.includes('..')) return false;
  if (/[/\\\0]/.test(name)) return false;
  if (/^[A-Za-z]:/.test(name)) return false;
  if (/[\x00-\x1f\x7f]/.test(name)) return false;
  return true;
}

export class FileStore {
  /** @param {string} dir folder of the stored files (created when missing) */
  constructor(dir) {
    this.dir = path.resolve(dir);
    fs.mkdirSync(this.dir, { recursive: true });
  }

  /** Absolute path of a stored name, or null when the name is not allowed. */
  pathOf(name) {
    if (!isSafeFileName(name)) return null;
    const full = path.resolve(this.dir, name);
    if (path.dirname(full) !== this.dir) return null;
    return full;
  }

  exists(name) {
    const p = this.pathOf(name);
    return p !== null && fs.existsSync(p) && fs.statSync(p).isFile();
  }

  read(name) {
    const p = this.pathOf(name);
    if (p === null) return null;
    try {
      return fs.readFileSync(p);
    } catch {
      return null;
    }
  }

  write(name, data) {
    const p = this.pathOf(name);
    if (p === null) throw new Error(`nome de arquivo inválido: ${name}`);
    const tmp = `${p}.${process.pid}.tmp`;
    fs.writeFileSync(tmp, data);
    fs.renameSync(tmp, p);
  }

  remove(name) {
    const p = this.pathOf(name);
    if (p === null || !fs.existsSync(p)) return false;
    fs.unlinkSync(p);
    return true;
  }

  clear() {
    for (const f of fs.readdirSync(this.dir)) {
      const p = path.join(this.dir, f);
      if (fs.statSync(p).isFile()) fs.unlinkSync(p);
    }
  }
}

export class Store {
  /**
   * @param {object} o
   * @param {() => {state: object, files: Array<{name: string, data: Buffer}>}} o.seed  builds the initial data
   * @param {string|null} o.dataFile  JSON file to persist to, or null for memory only
   * @param {string|null} o.filesDir  folder of the file store, or null for a temporary folder
   */
  constructor({ seed, dataFile = null, filesDir = null }) {
    this.seed = seed;
    this.dataFile = dataFile ? path.resolve(dataFile) : null;
    this.ownsFilesDir = !filesDir && !this.dataFile;
    const dir =
      filesDir ??
      (this.dataFile ? this.dataFile.replace(/\.json$/i, '') + '-pdfs' : fs.mkdtempSync(path.join(os.tmpdir(), 'orvanto-devserver-pdfs-')));
    this.files = new FileStore(dir);
    this.timer = null;
    this.state = null;

    if (this.dataFile && fs.existsSync(this.dataFile)) {
      try {
        this.state = JSON.parse(fs.readFileSync(this.dataFile, 'utf8'));
      } catch (e) {
        throw new Error(`não foi possível ler o arquivo de dados ${this.dataFile}: ${e.message} (apague-o para começar de novo)`);
      }
      // Files named by the seed that are missing (a new folder) are written again.
      for (const f of this.seed().files) if (!this.files.exists(f.name)) this.files.write(f.name, f.data);
    } else {
      this.reset();
    }
  }

  /** Back to the seed data and the seed files. */
  reset() {
    const { state, files } = this.seed();
    this.state = state;
    this.files.clear();
    for (const f of files) this.files.write(f.name, f.data);
    this.flush();
  }

  /** Marks the state as changed; it is written within 50 ms. */
  changed() {
    if (!this.dataFile || this.timer) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.flush();
    }, 50);
  }

  /** Writes the state now (atomically: a temporary file renamed over the data file). */
  flush() {
    if (this.timer) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    if (!this.dataFile) return;
    fs.mkdirSync(path.dirname(this.dataFile), { recursive: true });
    const tmp = `${this.dataFile}.tmp`;
    fs.writeFileSync(tmp, JSON.stringify(this.state));
    fs.renameSync(tmp, this.dataFile);
  }

  close() {
    this.flush();
    if (this.ownsFilesDir) fs.rmSync(this.files.dir, { recursive: true, force: true });
  }
}
