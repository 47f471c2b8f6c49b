// The page around the program: the files of drive C: (dropped, chosen or
// named in the address), the canvas at 4:3 in whole steps, the keys, full
// screen, screenshots, the end of a run and a new start. Each run is a fresh
// instance of the module (vistrel.js); the instance reaches this page
// through Module.page (the page's side of host/web/web_host.cpp).
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const startPanel = document.getElementById('start');
  const endPanel = document.getElementById('end');
  const notice = document.getElementById('notice');
  const status = document.getElementById('status');
  const tools = document.getElementById('tools');
  const filesInput = document.getElementById('files');
  const folderInput = document.getElementById('folder');

  // Shown to the tests and the benchmark, read only.
  const page = {
    // 'waiting' for files, 'loading', 'running', 'ended'
    state: 'waiting',
    // frames drawn since the run began, when the first and the last were (ms
    // from the page's start)
    frames: 0,
    firstFrameMs: null,
    lastFrameMs: null,
    // the exit code and the notice's text of the last run that ended
    exitCode: null,
    notice: '',
    // screenshots saved
    screenshots: 0,
    // the longest time the program ran without handing the browser its turn,
    // and the time of all the browser's turns it waited for (ms)
    longestRunMs: 0,
    turnsMs: 0,
    // the last problem with files, as the page said it
    problem: '',
    // the program's build this page loaded (see programFile)
    program: '',
  };
  window.vistrelPage = page;

  // The files of drive C: for the next runs: [{ path, bytes, modified }].
  let driveFiles = [];
  // The program's arguments from the address (?args=@DEMO, ?args=/v ROSE),
  // words of the DOS command line; none opens the selection screen.
  const programArguments = (new URLSearchParams(location.search).get('args') || '')
    .split(' ').filter((word) => word !== '');
  // The running instance and its generation: callbacks of an older instance
  // (a run replaced by a new drop) are dropped.
  let instance = null;
  let generation = 0;
  // The sleeping instance's wake-up, called early by a key.
  let pendingWake = null;
  let pendingTimer = 0;

  // ---- The program -----------------------------------------------------------

  // Of the program's two builds a page loads one: where the browser switches
  // stacks for WebAssembly (suspending imports, promising exports), the
  // program sleeps on a suspended stack and runs as built; elsewhere its
  // Asyncify build unwinds and rewinds its stack to sleep, slower.
  const programFile = typeof WebAssembly === 'object' &&
    typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function'
    ? 'vistrel.js' : 'vistrel-asyncify.js';
  page.program = programFile;
  const programLoaded = new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = programFile;
    script.onload = resolve;
    script.onerror = () => reject(new Error(programFile + ' could not be loaded'));
    document.head.appendChild(script);
  });
  // Said when a run needs it; never an unhandled rejection before.
  programLoaded.catch(() => {});

  // ---- The canvas at 4:3 ---------------------------------------------------

  // The 4:3 area is the largest whole multiple of 640 x 480 device pixels that
  // the window holds (any size below that only when even one does not fit);
  // every mode fills it, drawn without smoothing.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const across = window.innerWidth * ratio;
    const down = window.innerHeight * ratio;
    let steps = Math.floor(Math.min(across / 640, down / 480));
    let width = 640 * steps;
    let height = 480 * steps;
    if (steps < 1) {
      const fit = Math.min(across / 640, down / 480);
      width = Math.floor(640 * fit);
      height = Math.floor(480 * fit);
    }
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = Math.floor((across - width) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((down - height) / 2) / ratio + 'px';
  }
  window.addEventListener('resize', layout);

  function show(memory, pointer, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const bytes = new Uint8ClampedArray(memory.buffer, pointer, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
    page.frames += 1;
    page.lastFrameMs = performance.now();
    if (page.firstFrameMs === null) page.firstFrameMs = page.lastFrameMs;
  }

  // ---- Runs ------------------------------------------------------------------

  // The browser's turn: a message on a channel is the next task, without the
  // clamping that nested timers get.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => {
    const wake = turns.shift();
    if (wake) wake();
  };

  function wakeNow() {
    if (pendingWake === null) return;
    const wake = pendingWake;
    pendingWake = null;
    clearTimeout(pendingTimer);
    turns.push(wake);
    channel.port2.postMessage(0);
  }

  // The page's side of one instance; its callbacks do nothing once the
  // instance is replaced.
  function hostFor(own, onEnd) {
    const current = () => own === generation;
    // how long the program ran without handing the browser its turn
    let resumedAt = performance.now();
    let pausedAt = resumedAt;
    const paused = () => {
      pausedAt = performance.now();
      const ran = pausedAt - resumedAt;
      if (ran > page.longestRunMs) page.longestRunMs = ran;
    };
    const resume = (wakeUp) => () => {
      if (!current()) return;
      resumedAt = performance.now();
      page.turnsMs += resumedAt - pausedAt;
      wakeUp();
    };
    return {
      // the program's first instruction is near (the instance is made)
      starting() {
        resumedAt = performance.now();
      },
      yieldThen(wakeUp) {
        if (!current()) return;
        paused();
        turns.push(resume(wakeUp));
        channel.port2.postMessage(0);
      },
      sleepThen(ms, wakeUp) {
        if (!current()) return;
        paused();
        pendingWake = resume(wakeUp);
        pendingTimer = setTimeout(wakeNow, ms);
      },
      show(memory, pointer, width, height) {
        if (current()) show(memory, pointer, width, height);
      },
      ended(code, text) {
        if (current()) onEnd(code, text);
      },
      title(text) {
        if (current()) document.title = text;
      },
    };
  }

  function writeDrive(module, files) {
    module.FS.mkdir('/drop');
    for (const file of files) {
      const parts = file.path.split('/');
      let folder = '/drop';
      for (const part of parts.slice(0, -1)) {
        folder += '/' + part;
        if (!module.FS.analyzePath(folder).exists) module.FS.mkdir(folder);
      }
      const path = folder + '/' + parts[parts.length - 1];
      module.FS.writeFile(path, file.bytes);
      module.FS.utime(path, file.modified, file.modified);
    }
  }

  // A fresh instance on the files of drive C:; resolves with the module once
  // it is ready (before the program's first instruction when run is true).
  function newInstance(files, run, onEnd) {
    generation += 1;
    pendingWake = null;
    turns.length = 0;
    const own = generation;
    return programLoaded.then(() => createVistrel({
      page: hostFor(own, onEnd),
      noInitialRun: !run,
      arguments: programArguments,
      preRun: [(module) => {
        // the program's first frames and keys come before the promise resolves
        if (own === generation) instance = module;
        writeDrive(module, files);
        module.page.starting();
      }],
      print: () => {},
      printErr: (line) => console.warn(line),
      // a fault in the program (it should have none): said, never a blank page
      onAbort: (what) => {
        if (own === generation) onEnd(-1, 'The program stopped: ' + what);
      },
    })).then((module) => {
      if (own === generation) instance = module;
      return module;
    }, (error) => {
      // a browser without WebAssembly or its SIMD: said, never a blank page
      if (own === generation) onEnd(-1, 'This browser cannot run the program: ' + error);
      throw error;
    });
  }

  function runProgram() {
    startPanel.hidden = true;
    endPanel.hidden = true;
    canvas.style.display = 'block';
    layout();
    page.state = 'running';
    page.frames = 0;
    page.exitCode = null;
    page.notice = '';
    canvas.focus();
    instance = null;
    newInstance(driveFiles, true, (code, text) => {
      page.state = 'ended';
      page.exitCode = code;
      page.notice = text;
      notice.textContent = text;
      canvas.style.display = 'none';
      endPanel.hidden = false;
      document.getElementById('again').focus();
    }).catch((error) => console.warn(error));
  }

  // ---- Files -----------------------------------------------------------------

  // A name the memory file system takes as one component of a path.
  function goodName(name) {
    return name !== '' && name !== '.' && name !== '..' && !/[/\0]/.test(name);
  }

  async function fileRecord(path, file) {
    return { path, bytes: new Uint8Array(await file.arrayBuffer()), modified: file.lastModified };
  }

  function entryFile(entry) {
    return new Promise((resolve, reject) => entry.file(resolve, reject));
  }

  async function folderEntries(entry) {
    const reader = entry.createReader();
    const all = [];
    for (;;) {
      const some = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (some.length === 0) return all;
      all.push(...some);
    }
  }

  async function collectEntry(entry, prefix, out) {
    if (!goodName(entry.name)) return;
    const path = prefix + entry.name;
    if (entry.isFile) {
      out.push(await fileRecord(path, await entryFile(entry)));
    } else if (entry.isDirectory) {
      for (const inner of await folderEntries(entry)) await collectEntry(inner, path + '/', out);
    }
  }

  // One folder dropped alone becomes drive C: itself; anything else lands in
  // its root, folders as folders.
  async function dropFiles(transfer) {
    const entries = [];
    const loose = [];
    for (const item of transfer.items || []) {
      if (item.kind !== 'file') continue;
      const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      if (entry) entries.push(entry);
      else loose.push(item.getAsFile());
    }
    if (entries.length === 0 && loose.length === 0) loose.push(...transfer.files);
    const out = [];
    if (entries.length === 1 && loose.length === 0 && entries[0].isDirectory) {
      for (const inner of await folderEntries(entries[0])) await collectEntry(inner, '', out);
    } else {
      for (const entry of entries) await collectEntry(entry, '', out);
    }
    for (const file of loose) {
      if (file && goodName(file.name)) out.push(await fileRecord(file.name, file));
    }
    return out;
  }

  // From the file chooser: a folder's files name their path from the chosen
  // folder on; that folder is drive C:.
  async function chosenFiles(list) {
    const out = [];
    for (const file of list) {
      const parts = (file.webkitRelativePath || file.name).split('/');
      const path = parts.length > 1 ? parts.slice(1) : parts;
      if (path.every(goodName)) out.push(await fileRecord(path.join('/'), file));
    }
    return out;
  }

  function say(text) {
    page.problem = text;
    status.textContent = text;
  }

  function startOn(files) {
    if (files.length === 0) {
      say('No files came with that: drop GIF files or a folder holding them.');
      showStart();
      return;
    }
    driveFiles = files;
    say('');
    runProgram();
  }

  function showStart() {
    generation += 1;
    instance = null;
    page.state = 'waiting';
    canvas.style.display = 'none';
    endPanel.hidden = true;
    startPanel.hidden = false;
  }

  async function loading(work) {
    page.state = 'loading';
    try {
      startOn(await work);
    } catch (error) {
      say('The files could not be read: ' + error.message);
      showStart();
    }
  }

  // ---- Pictures the site serves: index.html?gif=demo/ or ?gif=demo/ROSE.GIF -----

  // Only addresses of this site, and only the names directly in a folder:
  // a link cannot make the page fetch from elsewhere or write outside drive C:.
  function siteAddress(text) {
    const url = new URL(text, location.href);
    if (url.origin !== location.origin) throw new Error(text + ' is not on this site');
    url.search = '';
    url.hash = '';
    return url;
  }

  function lastName(url) {
    const parts = url.pathname.split('/');
    return decodeURIComponent(parts[parts.length - 1]);
  }

  async function fetched(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url.pathname + ': ' + response.status);
    return response;
  }

  // A folder's names: its files.json (a list of names, as scripts/web.sh
  // writes for the demo), else the server's own listing of the folder.
  async function folderNames(folder) {
    const manifest = new URL('files.json', folder);
    const listed = await fetch(manifest).catch(() => null);
    if (listed && listed.ok) return (await listed.json()).filter((name) => typeof name === 'string');
    const listing = await (await fetched(folder)).text();
    const links = new DOMParser().parseFromString(listing, 'text/html').querySelectorAll('a[href]');
    const names = [];
    for (const link of links) {
      const url = new URL(link.getAttribute('href'), folder);
      url.search = '';
      url.hash = '';
      const inside = url.href.startsWith(folder.href) && !url.href.slice(folder.href.length).includes('/');
      if (inside && url.href !== folder.href) names.push(lastName(url));
    }
    return names;
  }

  async function siteFiles(values) {
    const out = [];
    for (const value of values) {
      const url = siteAddress(value);
      const urls = [];
      if (url.pathname.endsWith('/')) {
        for (const name of await folderNames(url)) {
          if (goodName(name) && name !== 'files.json') urls.push(new URL(encodeURIComponent(name), url));
        }
      } else {
        urls.push(url);
      }
      // all at once: the page starts once the last has come
      out.push(...await Promise.all(urls.filter((one) => goodName(lastName(one))).map(async (one) => {
        const response = await fetched(one);
        const modified = Date.parse(response.headers.get('Last-Modified') || '') || Date.now();
        return { path: lastName(one), bytes: new Uint8Array(await response.arrayBuffer()), modified };
      })));
    }
    return out;
  }

  // ---- Keys ------------------------------------------------------------------

  function modifiers(event) {
    return (event.shiftKey ? 0x01 : 0) | (event.ctrlKey ? 0x02 : 0) | (event.altKey ? 0x04 : 0) |
      (event.getModifierState('AltGraph') ? 0x08 : 0) |
      (event.getModifierState('CapsLock') ? 0x10 : 0) |
      (event.getModifierState('NumLock') ? 0x20 : 0) | (event.metaKey ? 0x40 : 0);
  }

  document.addEventListener('keydown', (event) => {
    if (event.code === 'F12' || event.key === 'F12') {
      event.preventDefault();
      if (!event.repeat) saveScreenshot();
      return;
    }
    if ((event.code === 'Enter' || event.code === 'NumpadEnter') && event.altKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    if (page.state !== 'running' || instance === null) return;
    const known = instance.ccall('vistrelKeyDown', 'number', ['string', 'string', 'number'],
      [event.code, event.key, modifiers(event)]);
    // Browser shortcuts with Ctrl or the system key stay the browser's.
    if (known && !event.ctrlKey && !event.metaKey) event.preventDefault();
    wakeNow();
  });

  document.addEventListener('keyup', (event) => {
    if (page.state === 'running' && instance !== null) {
      instance.ccall('vistrelKeyUp', null, ['string'], [event.code]);
      wakeNow();
    }
  });

  window.addEventListener('blur', () => {
    if (page.state === 'running' && instance !== null) instance._vistrelFocusLost();
  });

  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && instance !== null && page.state === 'running') instance._vistrelRedraw();
  });

  // A click or touch on the screen gives it the keyboard.
  canvas.addEventListener('pointerdown', () => canvas.focus());

  // ---- Full screen, screenshots, the tools ----------------------------------

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    const root = document.documentElement;
    if (!root.requestFullscreen) return;
    root.requestFullscreen({ navigationUI: 'hide' }).then(() => {
      // In full screen the browser lets a page have ESC and the function
      // keys (holding ESC still leaves full screen).
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
      canvas.focus();
    }).catch(() => {});
  }
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) {
      navigator.keyboard.unlock();
    }
    layout();
  });

  function saveScreenshot() {
    if (instance === null || page.state === 'waiting' || page.state === 'loading') return;
    const pointer = instance._vistrelScreenshot();
    const size = instance._vistrelScreenshotSize();
    const blob = new Blob([instance.HEAPU8.slice(pointer, pointer + size)], { type: 'image/png' });
    page.screenshots += 1;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'vistrel-' + String(page.screenshots).padStart(4, '0') + '.png';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // The tools show while the pointer moves, and never take the keyboard.
  let toolsTimer = 0;
  function showTools() {
    tools.classList.add('shown');
    clearTimeout(toolsTimer);
    toolsTimer = setTimeout(() => tools.classList.remove('shown'), 2500);
  }
  document.addEventListener('pointermove', showTools);
  document.addEventListener('pointerdown', showTools);
  for (const button of tools.querySelectorAll('button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
  }
  function tool(id, action) {
    document.getElementById(id).addEventListener('click', () => {
      action();
      if (page.state === 'running') canvas.focus();
    });
  }
  tool('tool-files', () => filesInput.click());
  tool('tool-folder', () => folderInput.click());
  tool('tool-save', saveScreenshot);
  tool('tool-full', toggleFullScreen);
  tool('pick-files', () => filesInput.click());
  tool('pick-folder', () => folderInput.click());
  tool('end-files', showStart);
  tool('again', runProgram);

  // The list is taken before the chooser is emptied for the next choice.
  for (const input of [filesInput, folderInput]) {
    input.addEventListener('change', () => {
      const chosen = [...input.files];
      input.value = '';
      loading(chosenFiles(chosen));
    });
  }

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    loading(dropFiles(event.dataTransfer));
  });

  // ---- The benchmark's own timing of decodePicture ---------------------------

  // The files decoded in one instance that runs no program, each as the
  // native benchmark does: decoded twice first (the faster time judging how
  // many decodes make a sample of sampleMs), then the samples. Before any of
  // them, every file is decoded for a sample's time unmeasured: the engine
  // compiles a function first quickly and only later, in the background, as
  // it should run, and the better code comes in at the function's next call
  // (the first rounds of a fresh instance were up to five times slower),
  // where the native program runs its final code from the start. For each
  // file the microseconds per decode (-1 when it does not decode) and how
  // many of them were the browser's turns, which the decode's polls wait for
  // as they do in the program.
  window.vistrelBenchmark = async (files, sampleMs = 50, hostPolls = true, samples = 1) => {
    const module = await newInstance(files, false, () => {});
    if (!module._vistrelBenchPrepare(hostPolls ? 1 : 0)) throw new Error('no buffers for the benchmark');
    const repeatsOf = {};
    for (const file of files) {
      const path = '/drop/' + file.path;
      const once = Math.min(await benchDecode(module, path, 1), await benchDecode(module, path, 1));
      if (once < 0) continue;
      repeatsOf[file.path] = Math.max(1, Math.ceil(sampleMs * 1000 / Math.max(once, 1)));
      await benchDecode(module, path, repeatsOf[file.path]);
    }
    const times = {};
    for (const file of files) {
      const path = '/drop/' + file.path;
      const repeats = repeatsOf[file.path];
      if (repeats === undefined) {
        times[file.path] = { us: -1, turnsUs: 0 };
        continue;
      }
      const turnsBefore = page.turnsMs;
      const each = [];
      for (let i = 0; i < samples; ++i) each.push(await benchDecode(module, path, repeats));
      const us = each.reduce((sum, t) => sum + t, 0) / samples;
      times[file.path] = { us, turnsUs: (page.turnsMs - turnsBefore) * 1000 / (repeats * samples),
        samples: each };
    }
    return times;
  };

  // A decode may sleep. With stack switching the export returns a promise,
  // and its path lives on the heap: ccall's copy on the program's stack
  // would be given back, and written over, while the decode sleeps.
  async function benchDecode(module, path, repeats) {
    if (!module.stackSwitching) {
      return module.ccall('vistrelBenchDecode', 'number', ['string', 'number'], [path, repeats],
        { async: true });
    }
    const bytes = new TextEncoder().encode(path + '\0');
    const pointer = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, pointer);
    try {
      return await module._vistrelBenchDecode(pointer, repeats);
    } finally {
      module._free(pointer);
    }
  }

  const named = new URLSearchParams(location.search).getAll('gif');
  if (named.length > 0 && location.protocol === 'file:') {
    // a browser fetches no file beside a page opened from the disk
    say('Pictures named in the address need the page served (python3 -m http.server); ' +
      'drop them here instead.');
  } else if (named.length > 0) {
    say('Loading the pictures…');
    loading(siteFiles(named));
  }
})();
