// The browser version's budgets, measured in Debian's chromium (headless) against
// the built site served from this machine:
//   - the whole download, gzip-compressed as a web server would send it;
//   - the first frame on screen after navigation (the first picture, and the
//     first picture of the menu), median of several fresh loads;
//   - the game's own work per frame in Chromium's WebAssembly (median), with the
//     native figure of the same seeded game beside it (bench/web/frame_work).
//
//   node bench/web/web_bench.js [SITE] [NATIVE frame_work program]
// (scripts/web --build-only and a native build first; tests/web/ holds the npm tools.)
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const h = require(path.join(root, 'tests', 'web', 'harness.js'));
const site = process.argv[2] || path.join(root, 'build-web', 'site');
const frameWork = process.argv[3] || path.join(root, 'build', 'bench', 'web', 'frame_work');
const script = path.join(root, 'tests', 'web', 'data', 'same_game.script');
const kSeed = 1234;
const kFrames = 900;
const kLoads = 5;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function main() {
  // Download: every file of the site, gzip at the level servers use by default.
  let raw = 0;
  let gzipped = 0;
  const lines = [];
  for (const name of fs.readdirSync(site).sort()) {
    const bytes = fs.readFileSync(path.join(site, name));
    const packed = zlib.gzipSync(bytes, { level: 6 }).length;
    raw += bytes.length;
    gzipped += packed;
    lines.push(`  ${name.padEnd(22)} ${String(bytes.length).padStart(9)} B  gzip ${String(packed).padStart(9)} B`);
  }
  console.log('download:');
  console.log(lines.join('\n'));
  console.log(`  total ${(raw / 1e6).toFixed(2)} MB, gzip ${(gzipped / 1e6).toFixed(2)} MB (budget 3 MB)`);

  const extra = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'plinkhaven-bench-'));
  fs.copyFileSync(script, path.join(extra, 'bench.script'));
  const { server, url } = await h.serve(site, extra);
  try {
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
        const menuAt = await page.evaluate(() => performance.now());
        const first = await page.evaluate(() => performance.getEntriesByName('plinkhaven-first-frame')[0].startTime);
        firsts.push(first);
        menus.push(menuAt);
      } finally {
        await browser.close();
      }
    }
    console.log(`first frame after navigation: median ${median(firsts).toFixed(0)} ms ` +
      `(the menu's first picture: ${median(menus).toFixed(0)} ms; budget 1500 ms) over ${kLoads} fresh loads: ` +
      firsts.map((v) => v.toFixed(0)).join(' '));

    const browser = await h.launch();
    try {
      const page = await browser.context.newPage();
      await page.goto(url + `?seed=${kSeed}&frames=${kFrames}&script=extra/bench.script`);
      await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.ended, null, { timeout: 300000 });
      const work = await page.evaluate(() => window.plinkhaven.frameWork());
      const sorted = [...work].sort((a, b) => a - b);
      console.log(`wasm frame work: median ${median(work).toFixed(3)} ms, 90th percentile ` +
        `${sorted[Math.floor(sorted.length * 0.9)].toFixed(3)} ms over ${work.length} frames (budget 2 ms)`);
    } finally {
      await browser.close();
    }
  } finally {
    server.close();
    fs.rmSync(extra, { recursive: true, force: true });
  }
  if (fs.existsSync(frameWork)) {
    process.stdout.write(execFileSync(frameWork, [script, String(kSeed), String(kFrames)]));
  } else {
    console.log(`(no native figure: build ${frameWork})`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
