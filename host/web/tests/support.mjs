// What the page's tests share: a static server for the built site on
// 127.0.0.1, Debian's chromium through playwright-core, the native program's
// headless captures of the same keys on the same files, and PNG reading.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const site = process.env.VISTREL_WEB_SITE || path.join(repository, 'build-web');
export const nativeProgram = process.env.VISTREL_NATIVE || path.join(repository, 'build/vistrel');
export const demo = path.join(site, 'demo');
const artifacts = path.join(repository, 'build-web-work/test-output');

// The chromium on PATH, or null (the tests then skip, saying why).
export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim() !== '') return found.stdout.trim();
  }
  return null;
}

// Why the page's tests cannot run here, or null.
export function missing() {
  if (!findChromium()) return 'chromium is not installed';
  if (!fs.existsSync(path.join(site, 'vistrel.js'))) return 'the site is not built (scripts/web.sh)';
  if (!fs.existsSync(nativeProgram)) return 'the native program is not built (' + nativeProgram + ')';
  return null;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json' };

// Serves the built site (or another, for the benchmark's comparisons) and
// nothing else (paths outside it are 404): the tests bring their own pictures
// through drops and choosers, as a person does.
export function serveSite(root = site) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const stat = fs.statSync(file);
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      // whole seconds, as a file system's time is cut (never rounded) for HTTP
      'Last-Modified': new Date(Math.floor(stat.mtimeMs / 1000) * 1000).toUTCString(),
    });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ base: 'http://127.0.0.1:' + server.address().port + '/', close: () => server.close() });
    });
  });
}

export async function launchBrowser() {
  // The sandbox needs an unprivileged user: as root chromium refuses to run with it.
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: !asRoot,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// An init script for a page as a browser without stack switching for
// WebAssembly sees it: the page then loads the program's Asyncify build.
export function withoutStackSwitching() {
  delete WebAssembly.Suspending;
  delete WebAssembly.promising;
}

// A page at scale 1 on the UTC clock (the native runs use TZ=UTC too: the
// list shows the files' dates and times).
// stackSwitching false: as a browser without it sees the page.
export async function openPage(browser, base, query = '', viewport = { width: 800, height: 600 },
  { stackSwitching = true } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1, timezoneId: 'UTC',
    acceptDownloads: true });
  if (!stackSwitching) await context.addInitScript(withoutStackSwitching);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(base + 'index.html' + query);
  return { page, context, problems };
}

// ---- Files -------------------------------------------------------------------

let scratch = null;
export function scratchFolder(name) {
  if (scratch === null) scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vistrel-web-'));
  const folder = path.join(scratch, name);
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

export function removeScratch() {
  if (scratch !== null) fs.rmSync(scratch, { recursive: true, force: true });
  scratch = null;
}

// Fixed dates, so that the list shows the same in every run.
const FixedTime = new Date('2024-05-17T14:30:00Z');

// A folder of files: { name: bytes or the path of a file to copy }.
export function makeFolder(name, files) {
  const folder = scratchFolder(name);
  for (const [file, content] of Object.entries(files)) {
    const target = path.join(folder, file);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, typeof content === 'string' ? fs.readFileSync(content) : content);
    fs.utimesSync(target, FixedTime, FixedTime);
  }
  return folder;
}

// Every file under a folder: [{ path: 'sub/NAME.GIF', bytes, modified }].
function filesUnder(folder, prefix = '') {
  const out = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) out.push(...filesUnder(full, prefix + entry.name + '/'));
    else out.push({ path: prefix + entry.name, bytes: fs.readFileSync(full).toString('base64'),
      modified: fs.statSync(full).mtimeMs });
  }
  return out;
}

// Drops the folder's files on the page as a DataTransfer of real File
// objects, each with its bytes and date.
export async function dropFolderFiles(page, folder) {
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const file of files) {
      const bytes = Uint8Array.from(atob(file.bytes), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.path, { lastModified: file.modified }));
    }
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
      cancelable: true }));
  }, filesUnder(folder));
}

// ---- The native program's captures -------------------------------------------

// Runs the native program headless on the folder as drive C: and working
// directory, with a script; returns the captures' bytes by name.
export function headlessCaptures(folder, script, args = []) {
  const out = scratchFolder('captures-' + Math.random().toString(36).slice(2));
  const scriptFile = path.join(out, 'script');
  fs.writeFileSync(scriptFile, script.replace(/capture (\S+)/g, (_, name) =>
    'capture ' + path.join(out, name)));
  const run = spawnSync(nativeProgram, args, {
    cwd: folder,
    env: { ...process.env, VISTREL_HOST: 'headless', VISTREL_ROOT: folder,
      VISTREL_SCRIPT: scriptFile, TZ: 'UTC' },
    encoding: 'utf8',
  });
  // 3: the script ran out while the program waited for a key, as planned
  if (run.status !== 0 && run.status !== 3) {
    throw new Error('headless run failed (' + run.status + '): ' + run.stderr);
  }
  const captures = {};
  for (const name of fs.readdirSync(out)) if (name !== 'script') captures[name] = fs.readFileSync(path.join(out, name));
  return captures;
}

// ---- PNG ---------------------------------------------------------------------

// An 8-bit RGB or RGBA PNG as { width, height, rgb, phys: [x, y, unit] | null }.
export function readPng(bytes) {
  if (bytes.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') throw new Error('not a PNG');
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  let phys = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString('latin1');
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('colour type ' + body[9]);
    } else if (type === 'pHYs') {
      phys = [body.readUInt32BE(0), body.readUInt32BE(4), body[8]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * channels, i * channels + 3);
  return { width, height, rgb, phys };
}

// Differing pixels of two pictures (every pixel when the sizes differ); on
// a difference both are kept in build-web-work/test-output for a look.
export function differingPixels(actual, expected, label) {
  let count = actual.width * actual.height;
  if (actual.width === expected.width && actual.height === expected.height) {
    count = 0;
    for (let i = 0; i < actual.rgb.length; i += 3) {
      if (actual.rgb[i] !== expected.rgb[i] || actual.rgb[i + 1] !== expected.rgb[i + 1] ||
        actual.rgb[i + 2] !== expected.rgb[i + 2]) count += 1;
    }
  }
  if (count !== 0 && label) {
    fs.mkdirSync(artifacts, { recursive: true });
    fs.writeFileSync(path.join(artifacts, label + '.json'), JSON.stringify({
      actual: [actual.width, actual.height], expected: [expected.width, expected.height], count }));
    fs.writeFileSync(path.join(artifacts, label + '-actual.rgb'), actual.rgb);
    fs.writeFileSync(path.join(artifacts, label + '-expected.rgb'), expected.rgb);
  }
  return count;
}

// ---- The page ------------------------------------------------------------------

export async function canvasPicture(page) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  return readPng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

// Waits until the program runs and no frame has been drawn for quietMs.
export async function settled(page, quietMs = 400, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = -1;
  for (;;) {
    const state = await page.evaluate(() => ({ ...window.vistrelPage }));
    if (state.state === 'running' && state.frames > 0 && state.frames === last) return state;
    if (state.state === 'ended') return state;
    if (Date.now() > end) throw new Error('the page never settled: ' + JSON.stringify(state));
    last = state.frames;
    await page.waitForTimeout(quietMs);
  }
}

// The canvas as the headless capture shows it, looked at for up to
// timeoutMs: a screen with a blinking cursor matches in its visible phase.
export async function canvasMatches(page, expected, label, timeoutMs = 1500) {
  const end = Date.now() + timeoutMs;
  let best = Infinity;
  for (;;) {
    const differing = differingPixels(await canvasPicture(page), expected, null);
    best = Math.min(best, differing);
    if (differing === 0) return 0;
    if (Date.now() > end) {
      differingPixels(await canvasPicture(page), expected, label);
      return best;
    }
    await page.waitForTimeout(20);
  }
}

// Keys as Chromium delivers them from a real keyboard (trusted events).
export async function typeKeys(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}
