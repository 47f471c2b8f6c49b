// The page's figures, for scripts/web-bench.sh: the size of what a browser
// loads, the time from the page's start to the selection screen, and the
// page's own timing of decodePicture into the buffer against the native
// benchmark's buffer road on the same files. Benchmarks, never tests.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, repository, serveSite, settled, site } from '../tests/support.mjs';

const rounds = Number(process.env.VISTREL_WEB_BENCH_ROUNDS || 5);
// VISTREL_WEB_BENCH_POLLS=0: the decodes without the host's polls (the
// decoder's own checks stay), to see what the polls cost.
const hostPolls = process.env.VISTREL_WEB_BENCH_POLLS !== '0';
const files = process.argv.slice(2);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const loaded = ['vistrel.js', 'page.js', 'index.html'].map((name) =>
  [name, fs.statSync(path.join(site, name)).size]);
const script = fs.readFileSync(path.join(site, 'vistrel.js'), 'utf8');
const embedded = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(script);
console.log('# size in bytes, uncompressed');
for (const [name, size] of loaded) console.log(name, size);
if (embedded) console.log('  of which the WebAssembly (base64 inside vistrel.js):',
  Buffer.from(embedded[1], 'base64').length, 'decoded,', embedded[1].length, 'as text');
console.log('JavaScript and WebAssembly together',
  loaded[0][1] + loaded[1][1], '(limit 1048576)');

const server = await serveSite();
const browser = await launchBrowser();
try {
  const starts = [];
  for (let i = 0; i < rounds; ++i) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    await page.goto(server.base + 'index.html?gif=demo/');
    const state = await settled(page);
    starts.push([state.firstFrameMs, state.lastFrameMs]);
    await context.close();
  }
  console.log('# from the page\'s start to the selection screen (ms): first frame, list complete');
  console.log('median', median(starts.map((s) => s[0])).toFixed(1), median(starts.map((s) => s[1])).toFixed(1),
    '(limit 300); rounds', JSON.stringify(starts.map((s) => s.map((ms) => Math.round(ms)))));

  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.base + 'index.html');
  const records = files.map((file) => ({ path: path.basename(file),
    bytes: fs.readFileSync(file).toString('base64'), modified: 0 }));
  await page.evaluate((records) => {
    window.benchFiles = records.map((r) => ({ path: r.path, modified: r.modified,
      bytes: Uint8Array.from(atob(r.bytes), (c) => c.charCodeAt(0)) }));
  }, records);
  // Round by round, the page and then the native benchmark, so that both
  // meet the same load of this shared machine; the ratio of each round.
  const ratios = {};
  const pageTimes = {};
  const nativeTimes = {};
  for (let round = 0; round < rounds; ++round) {
    const web = await page.evaluate(async (hostPolls) => {
      const times = {};
      for (const file of window.benchFiles) {
        // a sample lasts 50 ms at least (the native one 2 ms: the page's
        // clock is coarser)
        const once = (await window.vistrelBenchmark([file], 1, hostPolls))[file.path];
        const repeats = Math.max(1, Math.ceil(50000 / Math.max(once, 1)));
        times[file.path] = (await window.vistrelBenchmark([file], repeats, hostPolls))[file.path];
      }
      return times;
    }, hostPolls);
    const native = spawnSync(path.join(repository, 'build-bench/vistrel-bench'), ['--rounds', '1', ...files],
      { encoding: 'utf8' });
    for (const line of native.stdout.split('\n')) {
      const fields = line.split(' ');
      if (fields.length > 3 && files.includes(fields[0])) {
        const name = path.basename(fields[0]);
        (nativeTimes[name] ||= []).push(Number(fields[2]));
        (pageTimes[name] ||= []).push(web[name]);
        (ratios[name] ||= []).push(web[name] / Number(fields[2]));
      }
    }
  }
  console.log('# decodePicture into the buffer, median microseconds: page, native buffer road,',
    'median ratio of the rounds (limit 2)' + (hostPolls ? '' : '; the page without its host polls'));
  const medians = [];
  for (const file of files) {
    const name = path.basename(file);
    const ratio = median(ratios[name]);
    medians.push(ratio);
    console.log(name.padEnd(28), median(pageTimes[name]).toFixed(1).padStart(10),
      median(nativeTimes[name]).toFixed(1).padStart(10), ratio.toFixed(2).padStart(6));
  }
  const geomean = Math.exp(medians.reduce((sum, r) => sum + Math.log(r), 0) / medians.length);
  console.log('geomean ratio', geomean.toFixed(2), 'worst', Math.max(...medians).toFixed(2));
} finally {
  await browser.close();
  server.close();
}
