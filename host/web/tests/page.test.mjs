// The page in a real browser against the native program: each case drives
// the page with the same files and keys as a headless run and compares the
// canvas with the headless capture, pixel for pixel at the screen's own size.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import {
  canvasMatches, canvasPicture, demo, differingPixels, dropFolderFiles, headlessCaptures,
  launchBrowser, makeFolder, missing, openPage, readPng, removeScratch, scratchFolder, serveSite,
  settled, site, typeKeys,
} from './support.mjs';

const why = missing();
const gif = (name) => path.join(demo, name);

describe('the page', { skip: why ?? false }, () => {
  let browser;
  let server;
  before(async () => {
    server = await serveSite();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    server?.close();
    removeScratch();
  });

  // Both builds of the program: the one this browser loads, which sleeps on
  // a suspended stack, and the Asyncify build that a browser without stack
  // switching loads. The Asyncify build can
  // sleep only inside the functions it was built to unwind: the tests of each
  // kind of wait (keys, the decoder's polls, scrolling, slide shows, line
  // input, the end) run on both.
  const builds = [['vistrel.js', true], ['vistrel-asyncify.js', false]];

  // Opens the page (with an address query), drops the folder's files on it
  // and waits for the first screen.
  async function pageOn(folder, query = '', viewport, options) {
    const opened = await openPage(browser, server.base, query, viewport, options);
    await dropFolderFiles(opened.page, folder);
    await settled(opened.page);
    return opened;
  }

  async function expectScreen(page, capture, label) {
    assert.equal(await canvasMatches(page, readPng(capture), label), 0,
      label + ': the canvas differs from the headless capture');
  }

  test('a folder with long names, chosen as a folder, lists under its aliases', async () => {
    const folder = makeFolder('long-names', {
      'A rose by any other name.gif': gif('ROSE.GIF'),
      'holiday photo 2024.gif': gif('WIZARD.GIF'),
      'sunset-beach.GIF': gif('LOGO.GIF'),
      'TALL.GIF': gif('TALL.GIF'),
      'notes about the pictures.txt': Buffer.from('not a picture\n'),
    });
    const expected = headlessCaptures(folder, 'idle\ncapture list.png\n');
    const { page, context, problems } = await openPage(browser, server.base);
    await page.setInputFiles('#folder', folder);
    await settled(page);
    await expectScreen(page, expected['list.png'], 'long-names');
    // the page's title names the host file under the cursor, as a window's does
    assert.equal(await page.title(), 'Vistrel - A rose by any other name.gif');
    await page.keyboard.press('ArrowDown');
    await settled(page);
    assert.equal(await page.title(), 'Vistrel - holiday photo 2024.gif');
    assert.deepEqual(problems, []);
    await context.close();
  });

  // [what, files, keys in the page, the headless script's keys, hold a shift key]
  const pictures = [
    ['a 640 x 480 picture in mode 16', { 'LOGO.GIF': gif('LOGO.GIF'), 'ROSE.GIF': gif('ROSE.GIF') },
      ['Enter'], 'key ENTER'],
    ['a small picture dithered in a sequence', { 'ROSE.GIF': gif('ROSE.GIF') },
      ['Space', 'Enter'], 'key SPACE\nidle\nkey ENTER'],
    ['an interlaced picture', { 'NETSCAPE.GIF': gif('NETSCAPE.GIF') }, ['Enter'], 'key ENTER'],
    ['several images in one file', { 'ROSES.GIF': gif('ROSES.GIF') }, ['Enter'], 'key ENTER'],
  ];
  for (const [what, files, keys, script] of pictures) {
    test(what + ', in both builds', async () => {
      const folder = makeFolder(what.replace(/\W+/g, '-'), files);
      const expected = headlessCaptures(folder, script + '\nidle\ncapture shown.png\n');
      for (const [build, stackSwitching] of builds) {
        const { page, context } = await pageOn(folder, '', undefined, { stackSwitching });
        assert.equal((await settled(page)).program, build);
        for (const key of keys) {
          await page.keyboard.press(key);
          await settled(page);
        }
        await expectScreen(page, expected['shown.png'], what.replace(/\W+/g, '-') + '-' + build);
        assert.equal(await page.title(), 'Vistrel - ' + Object.keys(files)[0]);
        await context.close();
      }
    });
  }

  let tall = null;
  for (const [build, stackSwitching] of builds) {
    test(`a tall picture scrolls with a shift key held and back with the other (${build})`, async () => {
      if (tall === null) {
        const folder = makeFolder('tall', { 'TALL.GIF': gif('TALL.GIF') });
        const expected = headlessCaptures(folder,
          'key ENTER\nidle\ncapture top.png\nhold lshift 200\nidle\ncapture scrolled.png\n' +
          'hold rshift 200\nidle\ncapture back.png\n');
        assert.notEqual(differingPixels(readPng(expected['top.png']), readPng(expected['scrolled.png'])), 0);
        tall = { folder, expected };
      }
      const { folder, expected } = tall;
      const { page, context } = await pageOn(folder, '', undefined, { stackSwitching });
      assert.equal((await settled(page)).program, build);
      await page.keyboard.press('Enter');
      await settled(page);
      await expectScreen(page, expected['top.png'], 'tall-top-' + build);
      for (const [shift, capture] of [['ShiftLeft', 'scrolled.png'], ['ShiftRight', 'back.png']]) {
        await page.keyboard.down(shift);
        await settled(page, 600);
        await page.keyboard.up(shift);
        await expectScreen(page, expected[capture], 'tall-' + shift + '-' + build);
      }
      await context.close();
    });
  }

  test('a 480-line screen (address arguments /v LOGO) is the canvas exactly at scale 1', async () => {
    const folder = makeFolder('vga', { 'LOGO.GIF': gif('LOGO.GIF') });
    const expected = readPng(headlessCaptures(folder, 'idle\ncapture v.png\n', ['/v', 'LOGO'])['v.png']);
    assert.equal(expected.height, 480);
    const { page, context } = await pageOn(folder, '?args=/v%20LOGO', { width: 640, height: 480 });
    assert.equal(differingPixels(await canvasPicture(page), expected, 'vga-canvas'), 0);
    // what the page shows, not only what the canvas holds: sharp, no border
    const shot = readPng(await page.screenshot());
    assert.equal(differingPixels(shot, expected, 'vga-screenshot'), 0);
    await context.close();
  });

  let slides = null;
  for (const [build, stackSwitching] of builds) {
    test(`a slide file (address argument @SHOW) advances on keys (${build})`, async () => {
      if (slides === null) {
        const folder = makeFolder('slides', {
          'ROSE.GIF': gif('ROSE.GIF'),
          'WIZARD.GIF': gif('WIZARD.GIF'),
          'SHOW.SLD': Buffer.from('-d-1\r\nWIZARD.GIF\r\nROSE.GIF\r\n'),
        });
        const expected = headlessCaptures(folder,
          'idle\ncapture first.png\nkey SPACE\nidle\ncapture second.png\nkey ESC\nidle\n' +
          'capture end.json\n', ['@SHOW']);
        slides = { folder, expected };
      }
      const { folder, expected } = slides;
      const { page, context } = await pageOn(folder, '?args=@SHOW', undefined, { stackSwitching });
      assert.equal((await settled(page)).program, build);
      await expectScreen(page, expected['first.png'], 'slides-first-' + build);
      await page.keyboard.press('Space');
      await settled(page);
      await expectScreen(page, expected['second.png'], 'slides-second-' + build);
      await page.keyboard.press('Escape');
      const state = await settled(page);
      assert.equal(state.state, 'ended');
      await context.close();
    });
  }

  test('F12 and the Save PNG button download the screen as a PNG with its pHYs', async () => {
    const folder = makeFolder('screenshot', { 'ROSE.GIF': gif('ROSE.GIF'), 'LOGO.GIF': gif('LOGO.GIF') });
    const expected = headlessCaptures(folder, 'idle\ncapture list.png\nkey ENTER\nidle\ncapture logo.png\n');
    const { page, context } = await pageOn(folder);
    const saves = [
      ['list.png', () => page.keyboard.press('F12'), 'vistrel-0001.png', [6, 5, 0]],
      ['logo.png', async () => {
        await page.mouse.move(400, 300);
        await page.click('#tool-save');
      }, 'vistrel-0002.png', [48, 35, 0]],
    ];
    for (const [capture, save, name, phys] of saves) {
      if (capture === 'logo.png') {
        await page.keyboard.press('Enter');
        await settled(page);
      }
      const [download] = await Promise.all([page.waitForEvent('download'), save()]);
      assert.equal(download.suggestedFilename(), name);
      const saved = readPng(fs.readFileSync(await download.path()));
      const wanted = readPng(expected[capture]);
      assert.deepEqual(saved.phys, phys);
      assert.deepEqual(saved.phys, wanted.phys);
      assert.equal(differingPixels(saved, wanted, 'download-' + capture), 0);
      // the button left the keyboard with the screen
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    }
    await context.close();
  });

  for (const [build, stackSwitching] of builds) {
    test(`a French layout types its own characters into the F2 prompt (${build})`, async () => {
      const folder = makeFolder('french-' + build, { 'ROSE.GIF': gif('ROSE.GIF') });
      const expected = headlessCaptures(folder,
        'key F2\nidle\ntype -3\nidle\ncapture prompt.png\nkey ENTER\nidle\ncapture after.png\n');
      const { page, context } = await pageOn(folder, '', undefined, { stackSwitching });
      assert.equal((await settled(page)).program, build);
      await page.keyboard.press('F2');
      await page.waitForTimeout(300);
      // What Chromium delivers for AZERTY keys: the 6 key types '-', and the 3
      // key types '3' only with shift (alone it types '"').
      const cdp = await context.newCDPSession(page);
      const key = (type, code, key, modifiers = 0, text) => cdp.send('Input.dispatchKeyEvent',
        { type, code, key, modifiers, ...(text ? { text, unmodifiedText: text } : {}) });
      await key('keyDown', 'Digit6', '-', 0, '-');
      await key('keyUp', 'Digit6', '-');
      await key('rawKeyDown', 'ShiftLeft', 'Shift', 8);
      await key('keyDown', 'Digit3', '3', 8, '3');
      await key('keyUp', 'Digit3', '3', 8);
      await key('keyUp', 'ShiftLeft', 'Shift');
      await expectScreen(page, expected['prompt.png'], 'french-prompt-' + build);
      await page.keyboard.press('Enter');
      await settled(page);
      await expectScreen(page, expected['after.png'], 'french-after-' + build);
      await context.close();
    });
  }

  test('function keys reach the program rather than the browser', async () => {
    const folder = makeFolder('function-keys', {
      'ROSE.GIF': gif('ROSE.GIF'), 'LOGO.GIF': gif('LOGO.GIF'), 'WIZARD.GIF': gif('WIZARD.GIF'),
    });
    // F5 would reload the page, F3 find, F1 open help, F6 and F10 move the focus
    const expected = headlessCaptures(folder,
      'key F5\nidle\ncapture f5.png\nkey F1\nidle\ncapture f1.png\nkey ESC\nidle\nkey F3\nidle\n' +
      'key F6\nidle\nkey F10\nidle\ncapture f10.png\n');
    const { page, context } = await pageOn(folder);
    await page.evaluate(() => { window.stillThisPage = true; });
    await page.keyboard.press('F5');
    await settled(page);
    await expectScreen(page, expected['f5.png'], 'keys-f5');
    await page.keyboard.press('F1');
    await settled(page);
    await expectScreen(page, expected['f1.png'], 'keys-f1');
    await typeKeys(page, ['Escape']);
    await settled(page);
    for (const name of ['F3', 'F6', 'F10']) {
      await page.keyboard.press(name);
      await settled(page);
    }
    await expectScreen(page, expected['f10.png'], 'keys-f10');
    assert.equal(await page.evaluate(() => window.stillThisPage), true);
    await context.close();
  });

  for (const [build, stackSwitching] of builds) {
    test(`ESC ends the program with the notice, and the program starts again (${build})`, async () => {
      const folder = makeFolder('again-' + build, { 'ROSE.GIF': gif('ROSE.GIF') });
      const expected = headlessCaptures(folder, 'idle\ncapture list.png\nkey ESC\nidle\ncapture end.json\n');
      const { page, context } = await pageOn(folder, '', undefined, { stackSwitching });
      assert.equal((await settled(page)).program, build);
      await page.keyboard.press('Escape');
      const state = await settled(page);
      assert.equal(state.state, 'ended');
      assert.equal(state.exitCode, 0);
      const rows = JSON.parse(expected['end.json']).text.map((row) => row.trimEnd());
      while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
      assert.equal(state.notice, rows.join('\n'));
      assert.equal(await page.locator('#notice').textContent(), rows.join('\n'));
      await page.click('#again');
      await settled(page);
      await expectScreen(page, expected['list.png'], 'again-list-' + build);
      await context.close();
    });
  }

  test('a later drop restarts the program on the new files', async () => {
    const first = makeFolder('first-drop', { 'ROSE.GIF': gif('ROSE.GIF') });
    const second = makeFolder('second-drop', {
      'WIZARD.GIF': gif('WIZARD.GIF'), 'holiday photo.gif': gif('LOGO.GIF'),
    });
    const expected = headlessCaptures(second, 'idle\ncapture list.png\n');
    const { page, context } = await pageOn(first);
    await page.keyboard.press('Enter');
    await settled(page);
    await dropFolderFiles(page, second);
    await settled(page);
    await expectScreen(page, expected['list.png'], 'second-drop');
    await context.close();
  });

  test('the demo pictures the site serves, named in the address', async () => {
    const expected = headlessCaptures(demo, 'idle\ncapture list.png\n');
    const { page, context } = await openPage(browser, server.base, '?gif=demo/');
    await settled(page);
    await expectScreen(page, expected['list.png'], 'demo');
    await context.close();
  });

  test('the screen fills the largest whole multiple of 640 x 480, sharp, black around', async () => {
    const folder = makeFolder('scale', { 'ROSE.GIF': gif('ROSE.GIF') });
    const { page, context } = await pageOn(folder);
    const frame = await canvasPicture(page);
    const colours = new Set();
    for (let i = 0; i < frame.rgb.length; i += 3) colours.add(frame.rgb.readUIntBE(i, 3));
    for (const [width, height, box] of [
      [800, 600, { x: 80, y: 60, width: 640, height: 480 }],
      [1400, 1000, { x: 60, y: 20, width: 1280, height: 960 }],
      [1300, 2000, { x: 10, y: 520, width: 1280, height: 960 }],
    ]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(100);
      assert.deepEqual(await page.locator('#screen').boundingBox(), box);
      const shot = readPng(await page.screenshot());
      for (let y = 0; y < shot.height; ++y) {
        for (let x = 0; x < shot.width; ++x) {
          const colour = shot.rgb.readUIntBE((y * shot.width + x) * 3, 3);
          const inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
          assert.ok(inside ? colours.has(colour) : colour === 0,
            `pixel ${x},${y} of ${width} x ${height} is ${colour.toString(16)}`);
        }
      }
    }
    await context.close();
  });


  test('each build shows the list and a picture as the headless host does, the Asyncify one ' +
    'where the browser cannot switch stacks', async () => {
    const folder = makeFolder('asyncify', { 'LOGO.GIF': gif('LOGO.GIF'), 'ROSE.GIF': gif('ROSE.GIF') });
    const expected = headlessCaptures(folder, 'idle\ncapture list.png\nkey ENTER\nidle\ncapture logo.png\n');
    for (const [build, stackSwitching] of builds) {
      const { page, context, problems } = await pageOn(folder, '', undefined, { stackSwitching });
      assert.equal((await settled(page)).program, build);
      await expectScreen(page, expected['list.png'], 'build-list-' + build);
      await page.keyboard.press('Enter');
      await settled(page);
      await expectScreen(page, expected['logo.png'], 'build-logo-' + build);
      assert.deepEqual(problems, []);
      await context.close();
    }
  });

  test('a fault in the program after it first slept is said, not left as a page that stopped', async () => {
    const folder = makeFolder('fault', { 'ROSE.GIF': gif('ROSE.GIF') });
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, timezoneId: 'UTC' });
    // The host's sleeps as the program meets them, made to fail on demand: the
    // failure comes out of a suspended stack, where no caller of the program
    // would see it.
    await context.addInitScript(() => {
      const Suspending = WebAssembly.Suspending;
      WebAssembly.Suspending = function (sleep) {
        return new Suspending(function (...args) {
          if (window.failNextSleep) throw new Error('a sleep that failed');
          return sleep.apply(this, args);
        });
      };
    });
    const page = await context.newPage();
    await page.goto(server.base + 'index.html');
    await dropFolderFiles(page, folder);
    assert.equal((await settled(page)).program, 'vistrel.js');
    await page.evaluate(() => { window.failNextSleep = true; });
    await page.waitForFunction(() => window.vistrelPage.state === 'ended', null, { timeout: 10000 });
    assert.match(await page.locator('#notice').textContent(), /^The program stopped: .*a sleep that failed/);
    await context.close();
  });

  // A large interlaced picture, and the processor slowed down fortyfold, so
  // that the decode lasts a few seconds (at twentyfold, once the decoder had
  // got faster, a loaded run decoded it in about a second and drew two
  // frames). As wide as 4.5 x 1920 and only as tall as the screen, so that
  // every line is drawn: a 1920 x 1080 picture spent two thirds of its data
  // below the screen, where nothing changes and no frame is drawn, and once
  // that read-through had got faster too, now and then none of its 4-11
  // frames fell between the passes; at 3 x 1920 a loaded run drew as few as
  // four.
  let bigInterlaced = null;
  function bigInterlacedFolder() {
    if (bigInterlaced === null) {
      const made = path.join(scratchFolder('made'), 'BIGLACE.GIF');
      execFileSync('convert', ['-seed', '1', '-size', '8640x350', 'plasma:fractal', '-colors', '16',
        '-interlace', 'GIF', made]);
      const folder = makeFolder('interlaced', { 'BIGLACE.GIF': made });
      bigInterlaced = { folder, expected: headlessCaptures(folder, 'key ENTER\nidle\ncapture shown.png\n') };
    }
    return bigInterlaced;
  }

  for (const [build, stackSwitching] of builds) {
    test(`a long decode (${build}) shows the picture in its passes and never holds the page up`, async () => {
      const { folder, expected } = bigInterlacedFolder();
      const opened = await openPage(browser, server.base, '', undefined, { stackSwitching });
      const { page, context } = opened;
      // every frame drawn, as a signature of each line, and the longest time
      // between two of the browser's own frames
      await page.evaluate(() => {
        window.frameLines = [];
        const draw = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
          const lines = [];
          for (let y = 0; y < image.height; ++y) {
            let sum = 0;
            for (let i = y * image.width * 4; i < (y + 1) * image.width * 4; i += 4) {
              sum = (sum * 31 + image.data[i] * 7 + image.data[i + 1] * 3 + image.data[i + 2]) >>> 0;
            }
            lines.push(sum);
          }
          window.frameLines.push(lines);
          return draw.call(this, image, ...rest);
        };
        window.longestGap = 0;
        let last = performance.now();
        const paint = (now) => {
          window.longestGap = Math.max(window.longestGap, now - last);
          last = now;
          requestAnimationFrame(paint);
        };
        requestAnimationFrame(paint);
      });
      await dropFolderFiles(page, folder);
      assert.equal((await settled(page)).program, build);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 40 });
      const before = await page.evaluate(() => {
        window.vistrelPage.longestRunMs = 0;
        window.longestGap = 0;
        return window.frameLines.length;
      });
      const started = Date.now();
      await page.keyboard.press('Enter');
      // Slowed down, the page draws a frame as seldom as once a second (the
      // gaps printed below reach 1.0-1.4 s): a second without one was taken
      // for the decode's end now and then, on main as here ("1 frames in a
      // decode of 1950 ms"), so the quiet that ends it is longer.
      await settled(page, 2500, 60000);
      const took = Date.now() - started;
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      await expectScreen(page, expected['shown.png'], 'interlaced-big-' + build);
      const frames = await page.evaluate((from) => window.frameLines.slice(from), before);
      const final = frames[frames.length - 1];
      // a frame in which the first pass's lines (every eighth) are all there
      // and most of the others still are not
      const inPasses = frames.slice(0, -1).some((lines) => {
        let first = 0;
        let odd = 0;
        for (let y = 0; y < lines.length; ++y) {
          if (y % 8 === 0 && lines[y] === final[y]) first += 1;
          if (y % 2 === 1 && lines[y] === final[y]) odd += 1;
        }
        return first === Math.ceil(final.length / 8) && odd < final.length / 4;
      });
      assert.ok(frames.length >= 3, `${frames.length} frames in a decode of ${took} ms`);
      assert.ok(inPasses, 'no frame showed the picture between its passes');
      // Frames drawn between the passes already show that the page yields
      // while it decodes. How long its longest stretches are is a speed, which
      // moves with the machine's load (clean CI runs at twentyfold slowing saw
      // 347 ms of program and 450 ms without a frame, others far less): it is
      // printed for the record, not judged here.
      const { gap, ran } = await page.evaluate(() => ({ gap: window.longestGap,
        ran: window.vistrelPage.longestRunMs }));
      console.log(`long decode (${build}) of ${took} ms, ${frames.length} frames: ` +
        `longest run ${ran} ms, longest frame gap ${gap} ms`);
      await context.close();
    });
  }

  test('a click gives the screen the keyboard, and Alt+Enter goes full screen', async () => {
    const folder = makeFolder('focus', { 'ROSE.GIF': gif('ROSE.GIF'), 'LOGO.GIF': gif('LOGO.GIF') });
    const expected = headlessCaptures(folder, 'key DOWN\nidle\ncapture down.png\n');
    const { page, context } = await pageOn(folder);
    await page.evaluate(() => document.getElementById('screen').blur());
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.click('#screen');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('ArrowDown');
    await settled(page);
    await expectScreen(page, expected['down.png'], 'focus-down');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    // Alt+Enter reached no key of the program: the screen is as it was
    await settled(page);
    await expectScreen(page, expected['down.png'], 'focus-after-full-screen');
    await context.close();
  });

  test('the page opens from file:// and takes a drop there', async () => {
    const folder = makeFolder('from-disk', { 'ROSE.GIF': gif('ROSE.GIF'), 'LOGO.GIF': gif('LOGO.GIF') });
    const expected = headlessCaptures(folder, 'idle\ncapture list.png\n');
    const context = await browser.newContext({ viewport: { width: 800, height: 600 },
      timezoneId: 'UTC' });
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(site, 'index.html')).href + '?gif=demo/');
    assert.match(await page.locator('#status').textContent(), /served/);
    await dropFolderFiles(page, folder);
    await settled(page);
    await expectScreen(page, expected['list.png'], 'from-disk');
    await context.close();
  });
});
