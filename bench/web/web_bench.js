// The browser version's figures, measured in Debian's chromium (headless) against
// the built site served from this machine, in one run:
//   - the whole download, gzip-compressed as a web server would send it;
//   - the first frame on screen after navigation, median of fresh loads;
//   - the game's own work per frame in WebAssembly and natively (bench/web/frame_work)
//     on the same seeded game and on each mode's own script (frames in play rather
//     than the menu's), both kept to the same fast CPUs, with the frames back to back
//     and at the console's rate, and each pair's ratio;
//   - frame rates with the CPU throttled 4x (the usual stand-in for a cheap phone) in a
//     target mode, the alley, the space mode and the front menu (the scripts keep each
//     game going well past the measured frames), on a 1024x768 page at device pixel
//     ratio 1 and 2 and on an 844x390 phone page at ratio 3, each with where a
//     frame's time went: the game's work, Asyncify's unwinding and rewinding, the
//     picture's hand-over to the canvas, the canvas's drawing and the browser's own
//     work (from the DevTools protocol's sampling profiler and the page's clocks).
// The machine's load average stands beside every figure: other work on the machine
// makes them worse, never better.
//
//   bench/web/run                 (builds what is needed, then runs this)
//   node bench/web/web_bench.js [SITE] [NATIVE frame_work program]
//   node bench/web/web_bench.js --only=rates    (or download, first, work, rates; comma-separated)
//   node bench/web/web_bench.js --modes=alley,space --pages=1    (a subset of the rates: modes, pages 1 to 3)
// Needs scripts/web --build-only, a native build of frame_work and the npm tools of tests/platform/backends/web.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const h = require(path.join(root, 'tests', 'platform', 'backends', 'web', 'harness.js'));
const options = process.argv.slice(2).filter((a) => a.startsWith('--'));
const positional = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const site = positional[0] || path.join(root, 'build-web', 'site');
const frameWork = positional[1] || path.join(root, 'build', 'bench', 'web', 'frame_work');
const onlyOption = options.find((o) => o.startsWith('--only='));
const parts = new Set(onlyOption ? onlyOption.slice('--only='.length).split(',') : ['download', 'first', 'work', 'rates']);
for (const part of parts) {
  if (!['download', 'first', 'work', 'rates'].includes(part)) {
    console.error(`web_bench: unknown part '${part}' (download, first, work, rates)`);
    process.exit(2);
  }
}

const sameGame = path.join(root, 'tests', 'platform', 'backends', 'web', 'data', 'same_game.script');
const kSeed = 1234;
const kFrames = 900;
const kLoads = 5;
const kThrottle = 4;
const kRateSeconds = 5;
const kProfileSeconds = 3;

const allPages = [
  { name: '1024x768 ratio 1', options: { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 1 } },
  { name: '1024x768 ratio 2', options: { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2 } },
  {
    name: 'phone 844x390 ratio 3',
    options: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  },
];
const allModes = ['targets', 'alley', 'space', 'menu'];
const listOption = (name, all) => {
  const option = options.find((o) => o.startsWith(`--${name}=`));
  return option ? option.slice(name.length + 3).split(',') : all;
};
const modes = listOption('modes', allModes);
const pages = listOption('pages', allPages.map((_, i) => String(i + 1))).map((n) => allPages[Number(n) - 1]);
if (modes.some((m) => !allModes.includes(m)) || pages.some((p) => !p)) {
  console.error(`web_bench: --modes takes ${allModes.join(', ')}; --pages takes 1 to ${allPages.length}`);
  process.exit(2);
}

const median = (values) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const mean = (values) => (values.length ? values.reduce((a, b) => a + b, 0) / values.length : NaN);
const load = () => `[load ${os.loadavg().map((v) => v.toFixed(2)).join(' ')}]`;

function printDownload() {
  // Every file of the site, gzip at the level servers use by default.
  let raw = 0;
  let gzipped = 0;
  const lines = [];
  for (const name of fs.readdirSync(site).sort()) {
    const file = path.join(site, name);
    // The .gz copies are what a server may send instead of the file, not more to download.
    if (!fs.statSync(file).isFile() || name.endsWith('.gz')) continue;
    const bytes = fs.readFileSync(file);
    const packed = zlib.gzipSync(bytes, { level: 6 }).length;
    raw += bytes.length;
    gzipped += packed;
    lines.push(`  ${name.padEnd(22)} ${String(bytes.length).padStart(9)} B  gzip ${String(packed).padStart(9)} B`);
  }
  console.log('download:');
  console.log(lines.join('\n'));
  console.log(`  total ${(raw / 1e6).toFixed(2)} MB, gzip ${(gzipped / 1e6).toFixed(2)} MB (budget 3 MB)`);
}

async function measureFirstFrame(url) {
  const firsts = [];
  const menus = [];
  for (let i = 0; i < kLoads; ++i) {
    const browser = await h.launch(); // a fresh profile: nothing cached
    try {
      const page = await browser.context.newPage();
      await page.goto(url + '?seed=4');
      await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.framesShown >= 1, null, { polling: 'raf' });
      // The menu's first picture: the first one that is not black.
      await page.waitForFunction(() => window.plinkhaven.picture().some((v, i) => i % 4 !== 3 && v > 0), null,
        { polling: 'raf' });
      menus.push(await page.evaluate(() => performance.now()));
      firsts.push(await page.evaluate(() => performance.getEntriesByName('plinkhaven-first-frame')[0].startTime));
    } finally {
      await browser.close();
    }
  }
  console.log(`first frame after navigation: median ${median(firsts).toFixed(0)} ms ` +
    `(the menu's first picture: ${median(menus).toFixed(0)} ms) over ${kLoads} fresh loads: ` +
    `${firsts.map((v) => v.toFixed(0)).join(' ')} ${load()}`);
}

// The CPUs this process may run on, from the kernel's own list (e.g. "0-3,8").
function allowedCpus() {
  const line = /^Cpus_allowed_list:\s*(.+)$/m.exec(fs.readFileSync('/proc/self/status', 'utf8'));
  const cpus = [];
  for (const range of (line ? line[1] : '').trim().split(',').filter(Boolean)) {
    const [first, last = first] = range.split('-').map(Number);
    for (let cpu = first; cpu <= last; ++cpu) cpus.push(cpu);
  }
  return cpus;
}

// The native program's run of the same game, kept to cpus when they are given;
// paced: at the console's rate, waiting between frames as the window does.
const runNative = (cpus, frames, script = sameGame, isPaced = false) => {
  const game = [frameWork, ...(isPaced ? ['--paced'] : []), script, String(kSeed), String(frames)];
  const text = (cpus ? execFileSync('taskset', ['-c', cpus, ...game]) : execFileSync(game[0], game.slice(1))).toString();
  return { text, median: Number(/median ([0-9.]+) ms/.exec(text)[1]) };
};

// Where both programs of the ratio run. A virtual machine's CPUs are not alike (some
// share their core with other work; on the machine this was written on a few ran the
// same program 1.7 times slower than the rest), and a ratio of two programs that landed
// on different kinds is a ratio of CPUs. A short native run on each CPU finds the
// fastest few; both programs are then kept to those.
function pickCpus() {
  const cpus = allowedCpus();
  if (cpus.length === 0) return null;
  try {
    const speeds = cpus.map((cpu) => ({ cpu, ms: runNative(String(cpu), 300).median }));
    speeds.sort((a, b) => a.ms - b.ms);
    // Room for the browser's other processes beside the game's, on the fast ones.
    const chosen = speeds.slice(0, Math.min(4, speeds.length));
    console.log(`CPUs for the frame work: ${chosen.map((s) => s.cpu).join(',')} (a short native run: ` +
      `${speeds[0].ms.toFixed(3)} to ${speeds[speeds.length - 1].ms.toFixed(3)} ms over the ${cpus.length} CPUs)`);
    return chosen.map((s) => s.cpu).join(',');
  } catch (error) {
    console.log(`(frame work not kept to chosen CPUs: ${error.message.split('\n')[0]})`);
    return null;
  }
}

// The browser's launch options that keep all its processes on cpus (through taskset,
// which they inherit); the CPU list and the browser reach the wrapper, written in
// `folder` (not one the bench serves), as its environment.
function pinnedChromium(folder, cpus) {
  const wrapper = path.join(folder, 'chromium-pinned');
  fs.writeFileSync(wrapper, '#!/bin/sh\nexec taskset -c "$PLINKHAVEN_PIN_CPUS" "$PLINKHAVEN_PIN_BROWSER" "$@"\n',
    { mode: 0o755 });
  const browser = process.env.PLINKHAVEN_CHROMIUM || '/usr/bin/chromium';
  return { executablePath: wrapper, env: { ...process.env, PLINKHAVEN_PIN_CPUS: cpus, PLINKHAVEN_PIN_BROWSER: browser } };
}

// Answers the page's every wait at once (a message to itself, which the browser
// does not hold back as it does a timer), so that its frames follow each other as
// the headless native program's do. Counts the waits it answered: none means the
// page no longer waits through Module.web.wait, and the figure would be paced.
function answerWaitsAtOnce() {
  let module;
  window.plinkhavenBenchTurns = 0;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(value) {
      if (value && value.web && !value.web.isAnsweredAtOnce) {
        const channel = new MessageChannel();
        let waiting = null;
        channel.port1.onmessage = () => {
          const resolve = waiting;
          waiting = null;
          ++window.plinkhavenBenchTurns;
          resolve(0);
        };
        value.web.wait = () => new Promise((resolve) => {
          waiting = resolve;
          channel.port2.postMessage(0);
        });
        value.web.isAnsweredAtOnce = true;
      }
      module = value;
    },
  });
}

// The WebAssembly frame work of one seeded game (`script` in the served extra folder),
// paced as the page plays or back to back, in a browser of its own: a second page
// of the same profile would be answered by the service worker, without the headers
// that isolate it.
async function wasmWork(url, script, cpus, isPaced) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-bench-pin-'));
  const browser = await h.launch(cpus ? pinnedChromium(folder, cpus) : {});
  try {
    const page = await browser.context.newPage();
    if (!isPaced) await page.addInitScript(answerWaitsAtOnce);
    await page.goto(url + `?seed=${kSeed}&frames=${kFrames}&script=extra/${script}`);
    await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.ended, null, { timeout: 300000 });
    if (!(await page.evaluate(() => window.crossOriginIsolated))) console.log('(the page is not cross-origin isolated: its clock steps 100 µs)');
    if (!isPaced && (await page.evaluate(() => window.plinkhavenBenchTurns)) < kFrames / 2) {
      throw new Error('the page\'s waits were not answered at once: it no longer waits through Module.web.wait');
    }
    return (await page.evaluate(() => window.plinkhaven.frameTimes())).work;
  } finally {
    await browser.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The same work takes several times as long right after a wait as it does with
// the frames back to back (the processor's caches and clock cool down while it
// waits), natively as in the browser, so each ratio compares like with like: the
// frames back to back (the native program headless, the page with its waits
// answered at once), and at the console's rate (the native program waiting as the
// window does, the page as it plays). At the console's rate each side waits its
// own way, as it does for a player: the window sleeps and then watches the clock
// for the last moments, the page lets the browser have its turn in a timer (its
// Asyncify unwinding and rewinding lie outside the frame's work). So that
// ratio says how the two play, the back-to-back one how fast the two programs
// are. Each native run comes just before and just after the browser's, on the same
// CPUs, and the ratio takes their mean: a CPU whose speed changed meanwhile shows
// as two native figures far apart. The seeded game's median frame is the front
// menu's once its game is over; each mode's own script gives the ratio of frames
// in play.
async function measureFrameWork(url) {
  if (!fs.existsSync(frameWork)) {
    console.log(`(no frame work figures: build ${frameWork})`);
    return;
  }
  const cpus = pickCpus();
  console.log('frame work, median of each run\'s frames, native / wasm ms and their ratio (budget 1.5x):');
  console.log(`  ${'script'.padEnd(10)} ${'back to back'.padEnd(44)} at the console's rate`);
  const scripts = [{ name: 'same game', file: 'same_game.script', native: sameGame }].concat(
    modes.map((mode) => ({ name: mode, file: `${mode}.script`, native: path.join(__dirname, 'data', `${mode}.script`) })));
  const worst = { backToBack: 0, paced: 0 };
  const cell = (native, wasm) => `${native.toFixed(3)} / ${wasm.toFixed(3)} ${(wasm / native).toFixed(2)}x`;
  const natives = (first, second) => `(native ${first.toFixed(3)}, ${second.toFixed(3)})`;
  for (const script of scripts) {
    const before = runNative(cpus, kFrames, script.native).median;
    const wasmBackToBack = median(await wasmWork(url, script.file, cpus, false));
    const after = runNative(cpus, kFrames, script.native).median;
    const nativeBackToBack = mean([before, after]);
    const pacedBefore = runNative(cpus, kFrames, script.native, true).median;
    const wasmPaced = median(await wasmWork(url, script.file, cpus, true));
    const pacedAfter = runNative(cpus, kFrames, script.native, true).median;
    const nativePaced = mean([pacedBefore, pacedAfter]);
    worst.backToBack = Math.max(worst.backToBack, wasmBackToBack / nativeBackToBack);
    worst.paced = Math.max(worst.paced, wasmPaced / nativePaced);
    console.log(`  ${script.name.padEnd(10)} ${`${cell(nativeBackToBack, wasmBackToBack)} ${natives(before, after)}`.padEnd(44)} ` +
      `${cell(nativePaced, wasmPaced)} ${natives(pacedBefore, pacedAfter)} ${load()}`);
  }
  console.log(`  largest wasm / native ratio: ${worst.backToBack.toFixed(2)}x back to back, ` +
    `${worst.paced.toFixed(2)}x at the console's rate (budget 1.5x)`);
}

// Where the sampled time went, by the innermost frame that tells: the canvas's
// drawing and the picture's hand-over by the page's functions on the stack,
// Asyncify by its runtime functions and the module's asyncify_* exports, the game
// by WebAssembly code, the browser's own work (layout, painting, compositing,
// garbage collection) by the profiler's pseudo-functions.
const kAsyncifyFunctions = new Set([
  'handleSleep', 'handleAsync', 'doRewind', 'maybeStopUnwind', 'allocateData', 'setDataHeader', 'setDataRewindFunc',
  'getDataRewindFunc', 'getCallStackId', 'whenDone', 'runAndAbortIfError', '__asyncjs__web_wait', 'wakeUp',
]);
function splitProfile(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const categoryOf = new Map();
  const classify = (id) => {
    if (categoryOf.has(id)) return categoryOf.get(id);
    const leaf = byId.get(id).callFrame;
    let category = null;
    if (leaf.functionName === '(idle)') category = 'idle';
    else if (leaf.functionName === '(garbage collector)') category = 'gc';
    else if (leaf.functionName === '(program)') category = 'browser';
    else if (leaf.functionName === '(root)') category = 'browser';
    for (let at = id; category === null && at !== undefined; at = parent.get(at)) {
      const name = byId.get(at).callFrame.functionName;
      if (name === 'drawScreen') category = 'drawing';
      else if (name === 'showPicture') category = 'handOver';
    }
    if (category === null) {
      const isWasm = leaf.url.startsWith('wasm://') || /\.wasm$/.test(leaf.url);
      if (kAsyncifyFunctions.has(leaf.functionName) || /asyncify_/.test(leaf.functionName)) category = 'asyncify';
      else if (isWasm) category = 'game';
      else category = 'page';
    }
    categoryOf.set(id, category);
    return category;
  };
  const totals = { game: 0, asyncify: 0, handOver: 0, drawing: 0, browser: 0, gc: 0, page: 0, idle: 0 };
  const wasmSelf = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    const id = profile.samples[i];
    totals[classify(id)] += ms;
    const frame = byId.get(id).callFrame;
    if (classify(id) === 'game') wasmSelf.set(frame.functionName, (wasmSelf.get(frame.functionName) || 0) + ms);
  }
  const top = [...wasmSelf.entries()].sort((a, b) => b[1] - a[1]).slice(0, 5);
  return { totals, top };
}

async function measureRate(context, url, mode) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url + `?seed=${kSeed}&script=extra/${mode}.script`);
  // The game of that mode is running by then (the script starts it by frame 11).
  await h.waitFrames(page, 90, 120000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: kThrottle });
  await page.waitForTimeout(1000);
  const counts = () => page.evaluate(() => ({
    frames: window.plinkhaven.framesShown, at: performance.now(), times: window.plinkhaven.frameTimes(),
  }));
  const before = await counts();
  await page.waitForTimeout(kRateSeconds * 1000);
  const after = await counts();
  const rate = ((after.frames - before.frames) * 1000) / (after.at - before.at);
  const times = {};
  const framesIn = after.frames - before.frames;
  for (const kind in after.times) {
    const list = after.times[kind];
    times[kind] = list.slice(Math.max(0, list.length - framesIn));
  }
  // A separate window for the profile: sampling slows the page a little.
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  const profiledFrom = await counts();
  await cdp.send('Profiler.start');
  await page.waitForTimeout(kProfileSeconds * 1000);
  const { profile } = await cdp.send('Profiler.stop');
  const profiledTo = await counts();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const framesProfiled = Math.max(1, profiledTo.frames - profiledFrom.frames);
  const split = splitProfile(profile);
  const ended = await page.evaluate(() => window.plinkhaven.ended);
  await page.close();
  if (errors.length || ended) throw new Error(`the ${mode} game stopped: ${errors.join('; ')}`);
  return { rate, times, split, framesProfiled };
}

async function measureRates(url, verbose) {
  console.log(`frame rates with the CPU throttled ${kThrottle}x (frames a second; a frame's time in ms, ` +
    'measured by the page: game work / unwind / rewind / hand-over / drawing; ' +
    'sampled by the profiler: game / asyncify / hand-over / drawing / browser / garbage collection / page / idle):');
  for (const config of pages) {
    const browser = await h.launch(config.options);
    try {
      for (const mode of modes) {
        const r = await measureRate(browser.context, url, mode);
        const m = (kind) => (r.times[kind] ? mean(r.times[kind]).toFixed(2) : '-'); // the page no longer draws
        const per = (kind) => (r.split.totals[kind] / r.framesProfiled).toFixed(2);
        console.log(`  ${config.name.padEnd(22)} ${mode.padEnd(8)} ${r.rate.toFixed(1).padStart(5)} fps  ` +
          `page: ${m('work')} / ${m('unwind')} / ${m('rewind')} / ${m('handOver')} / ${m('drawing')}  ` +
          `profile: ${per('game')} / ${per('asyncify')} / ${per('handOver')} / ${per('drawing')} / ` +
          `${per('browser')} / ${per('gc')} / ${per('page')} / ${per('idle')} ${load()}`);
        if (verbose) {
          console.log('      busiest WebAssembly functions (ms a frame): ' +
            r.split.top.map(([name, ms]) => `${name || '?'} ${(ms / r.framesProfiled).toFixed(2)}`).join(', '));
        }
      }
    } finally {
      await browser.close();
    }
  }
}

async function main() {
  console.log(`load average at the start ${load()}, ${os.cpus().length} CPU cores`);
  if (parts.has('download')) printDownload();
  const extra = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-bench-'));
  fs.copyFileSync(sameGame, path.join(extra, 'same_game.script'));
  for (const mode of modes) fs.copyFileSync(path.join(__dirname, 'data', `${mode}.script`), path.join(extra, `${mode}.script`));
  // Isolated: a frame's work is a fraction of a millisecond, finer than the 100 µs
  // steps of an ordinary page's clock.
  const { server, url } = await h.serve(site, extra, { isIsolated: true });
  try {
    if (parts.has('first')) await measureFirstFrame(url);
    if (parts.has('work')) await measureFrameWork(url);
    if (parts.has('rates')) await measureRates(url, options.includes('--verbose'));
  } finally {
    server.close();
    fs.rmSync(extra, { recursive: true, force: true });
  }
  console.log(`load average at the end ${load()}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
