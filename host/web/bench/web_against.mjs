// Two builds of the page side by side, for scripts/web-bench.sh with
// VISTREL_WEB_BENCH_AGAINST=DIR: the site just built against another built
// site in DIR (a copy of build-web from another checkout), each in its own
// page of one browser, the same file decoded in turn by one and then the
// other, many short samples each. A run of web_bench.mjs moves by about
// 0.2 on this shared machine, too much to show a change of 5 %; taken in
// turns, both builds meet the same load. A benchmark, never a test.
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, serveSite, site, withoutStackSwitching } from '../tests/support.mjs';

const rounds = Number(process.env.VISTREL_WEB_BENCH_ROUNDS || 10);
const asyncify = process.env.VISTREL_WEB_BENCH_BUILD === 'asyncify';
const against = path.resolve(process.env.VISTREL_WEB_BENCH_AGAINST);
const files = process.argv.slice(2);
// a sample of 5 ms, ten of them a turn: short enough that the two pages
// take turns often, long enough for the page's clock
const sampleMs = 5;
const samplesATurn = 10;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const records = files.map((file) => ({ path: path.basename(file),
  bytes: fs.readFileSync(file).toString('base64') }));
const browser = await launchBrowser();
const sides = [];
try {
  for (const root of [against, site]) {
    const server = await serveSite(root);
    const context = await browser.newContext();
    if (asyncify) await context.addInitScript(withoutStackSwitching);
    const page = await context.newPage();
    await page.goto(server.base + 'index.html');
    await page.evaluate((records) => {
      window.benchFiles = records.map((r) => ({ path: r.path, modified: 0,
        bytes: Uint8Array.from(atob(r.bytes), (c) => c.charCodeAt(0)) }));
    }, records);
    const program = await page.evaluate(() => window.vistrelPage.program);
    sides.push({ root, server, page, program, times: {} });
  }
  for (let round = 0; round < rounds; ++round) {
    for (let f = 0; f < files.length; ++f) {
      // which side goes first alternates, so that neither always meets
      // the other's after-effects
      for (const side of (round + f) % 2 ? [sides[1], sides[0]] : sides) {
        const times = await side.page.evaluate(([f, sampleMs, samples]) =>
          window.vistrelBenchmark([window.benchFiles[f]], sampleMs, true, samples), [f, sampleMs, samplesATurn]);
        // (a page.js from before the samples argument gives one a turn)
        for (const [name, time] of Object.entries(times)) {
          (side.times[name] ||= []).push(...(time.samples ?? [time.us]));
        }
      }
    }
  }
  const counts = sides.map((side) => Object.values(side.times)[0].length);
  console.log('# decodePicture into the buffer, median microseconds of ' + counts.join(' and ') +
    ' samples: ' + sides[0].root + ' (' + sides[0].program + '), this site (' + sides[1].program +
    '), and this one\'s time against it');
  let logs = 0;
  for (const { path: name } of records) {
    const [before, after] = sides.map((side) => median(side.times[name]));
    logs += Math.log(after / before);
    console.log(name.padEnd(28), before.toFixed(1).padStart(10), after.toFixed(1).padStart(10),
      (after / before).toFixed(3).padStart(7));
  }
  console.log('geomean', Math.exp(logs / records.length).toFixed(3));
} finally {
  await browser.close();
  for (const side of sides) side.server.close();
}
