// The page's figures, for scripts/web-bench.sh: the size of what a browser
// loads, the time from the page's start to the selection screen, and the
// page's own timing of decodePicture into the buffer against the native
// benchmark's buffer road on the same files. Benchmarks, never tests.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {
  launchBrowser, repository, serveSite, settled, site, withoutStackSwitching,
} from '../tests/support.mjs';

const rounds = Number(process.env.VISTREL_WEB_BENCH_ROUNDS || 9);
// VISTREL_WEB_BENCH_POLLS=0: the decodes without the host's polls (the
// decoder's own checks stay), to see what the polls cost.
const hostPolls = process.env.VISTREL_WEB_BENCH_POLLS !== '0';
// VISTREL_WEB_BENCH_BUILD=asyncify: the decodes in the build that a browser
// without stack switching loads.
const asyncify = process.env.VISTREL_WEB_BENCH_BUILD === 'asyncify';
const files = process.argv.slice(2);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// A page loads page.js, index.html and one of the program's builds.
const sizeOf = (name) => fs.statSync(path.join(site, name)).size;
console.log('# size in bytes, uncompressed');
for (const name of ['index.html', 'page.js']) console.log(name, sizeOf(name));
for (const name of ['vistrel.js', 'vistrel-asyncify.js']) {
  const script = fs.readFileSync(path.join(site, name), 'utf8');
  const embedded = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(script);
  console.log(name, sizeOf(name), embedded ? '(the WebAssembly inside: ' +
    Buffer.from(embedded[1], 'base64').length + ' bytes, ' + embedded[1].length + ' as base64)' : '');
  console.log('  JavaScript and WebAssembly of a page that loads it', sizeOf(name) + sizeOf('page.js'),
    '(limit 1048576)');
}
console.log('both builds and page.js together',
  sizeOf('vistrel.js') + sizeOf('vistrel-asyncify.js') + sizeOf('page.js'));

const server = await serveSite();
const browser = await launchBrowser();
try {
  // The start of each build: stack switching, and where the browser has none.
  for (const hidden of [false, true]) {
    const starts = [];
    let program = '';
    for (let i = 0; i < rounds; ++i) {
      const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
      if (hidden) await context.addInitScript(withoutStackSwitching);
      const page = await context.newPage();
      await page.goto(server.base + 'index.html?gif=demo/');
      const state = await settled(page);
      program = state.program;
      starts.push([state.firstFrameMs, state.lastFrameMs]);
      await context.close();
    }
    console.log('# from the page\'s start to the selection screen (ms) with ' + program + ':',
      'first frame, list complete');
    console.log('median', median(starts.map((s) => s[0])).toFixed(1), median(starts.map((s) => s[1])).toFixed(1),
      '(limit 300); rounds', JSON.stringify(starts.map((s) => s.map((ms) => Math.round(ms)))));
  }

  const context = await browser.newContext();
  if (asyncify) await context.addInitScript(withoutStackSwitching);
  const page = await context.newPage();
  await page.goto(server.base + 'index.html');
  const program = await page.evaluate(() => window.vistrelPage.program);
  const records = files.map((file) => ({ path: path.basename(file),
    bytes: fs.readFileSync(file).toString('base64'), modified: 0 }));
  await page.evaluate((records) => {
    window.benchFiles = records.map((r) => ({ path: r.path, modified: r.modified,
      bytes: Uint8Array.from(atob(r.bytes), (c) => c.charCodeAt(0)) }));
  }, records);
  // Round by round, the page and then the native benchmark, so that both
  // meet the same load of this shared machine; the ratio of each round. The
  // native side is the median of three samples of 2 ms (one alone was as
  // often as not cut into by another process).
  const ratios = {};
  const pageTimes = {};
  const turnTimes = {};
  const nativeTimes = {};
  for (let round = 0; round < rounds; ++round) {
    // a sample lasts 50 ms at least (the native one 2 ms: the page's clock
    // is coarser)
    const web = await page.evaluate(([hostPolls]) =>
      window.vistrelBenchmark(window.benchFiles, 50, hostPolls), [hostPolls]);
    const native = spawnSync(path.join(repository, 'build-bench/vistrel-bench'), ['--rounds', '3', ...files],
      { encoding: 'utf8' });
    for (const line of native.stdout.split('\n')) {
      const fields = line.split(' ');
      if (fields.length > 3 && files.includes(fields[0])) {
        const name = path.basename(fields[0]);
        (nativeTimes[name] ||= []).push(Number(fields[2]));
        (pageTimes[name] ||= []).push(web[name].us);
        (turnTimes[name] ||= []).push(web[name].turnsUs / web[name].us);
        (ratios[name] ||= []).push(web[name].us / Number(fields[2]));
      }
    }
  }
  console.log('# decodePicture into the buffer, median microseconds: page, native buffer road,',
    'median ratio of the rounds (limit 2), and the share of the page\'s time that was the',
    'browser\'s turns; ' + program + (hostPolls ? '' : ', without its host polls'));
  const medians = [];
  for (const file of files) {
    const name = path.basename(file);
    const ratio = median(ratios[name]);
    medians.push(ratio);
    console.log(name.padEnd(28), median(pageTimes[name]).toFixed(1).padStart(10),
      median(nativeTimes[name]).toFixed(1).padStart(10), ratio.toFixed(2).padStart(6),
      (100 * median(turnTimes[name])).toFixed(1).padStart(5) + ' %',
      ' rounds ' + ratios[name].map((r) => r.toFixed(2)).join(' '));
  }
  const geomean = Math.exp(medians.reduce((sum, r) => sum + Math.log(r), 0) / medians.length);
  console.log('geomean ratio', geomean.toFixed(2), 'worst', Math.max(...medians).toFixed(2));
} finally {
  await browser.close();
  server.close();
}
