// The browser build in Debian's chromium, headless, against the site served from
// this machine: first frame, mouse, touch, the home menu, the card in the
// browser's storage, and the same pictures as the native program.
//
//   node --test tests/web/browser_test.js    (PLINKHAVEN_WEB_SITE: the built site,
//   PLINKHAVEN_NATIVE: the native program, for the comparison)
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('./harness');

const root = path.resolve(__dirname, '..', '..');
const site = process.env.PLINKHAVEN_WEB_SITE || path.join(root, 'build-web', 'site');
const native = process.env.PLINKHAVEN_NATIVE || path.join(root, 'build', 'plinkhaven');
const scores = '/card/apps/Plinkhaven/data/scores.highscores';

let server;
let extraDir;
test.before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'plinkhaven.wasm')), `no web build in ${site}: run scripts/web --build-only`);
  extraDir = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-web-test-'));
  server = await h.serve(site, extraDir);
});
test.after(() => {
  server.server.close();
  fs.rmSync(extraDir, { recursive: true, force: true });
});

async function withBrowser(body) {
  const browser = await h.launch();
  try {
    await body(browser.context);
  } finally {
    await browser.close();
  }
}

// The high-score table on the page's card: 14 big-endian slots, or null.
async function readScores(page) {
  const bytes = await page.evaluate((file) => {
    try {
      return Array.from(FS.readFile(file));
    } catch (error) {
      return null;
    }
  }, scores);
  if (!bytes) return null;
  const table = [];
  for (let i = 0; i + 3 < bytes.length; i += 4) {
    table.push(((bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3]) >> 0);
  }
  return table;
}

async function clickAt(page, x, y, button = 'left') {
  const p = await h.pageCoordinates(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.click(p.x, p.y, { button });
}

// Frames pass between input and its effect; wait a few of them.
async function settle(page, frames = 6) {
  const now = await page.evaluate(() => window.plinkhaven.framesShown);
  await h.waitFrames(page, now + frames);
}

// Starts a game of the menu's current mode by clicking START, and waits until targets show.
async function startGame(page, press) {
  await press(320, 55);
  let targets = [];
  for (let tries = 0; tries < 100 && targets.length < 5; ++tries) {
    await settle(page, 2);
    targets = h.findTargets(await h.picture(page));
  }
  assert.ok(targets.length >= 1, 'no target appeared after START');
  return targets;
}

async function hitATarget(page, press) {
  const targets = await startGame(page, press);
  const t = targets[0];
  const at = h.drawingOf(t.x, t.y);
  await press(at.x, at.y);
  await settle(page);
}

async function endGameWithPlus(page) {
  // Keypad + is PLUS on every keyboard layout.
  await page.keyboard.press('NumpadAdd');
  await settle(page, 10);
}

test('first frame, then a mouse game: START, a hit, the score in the menu', async () => {
  await withBrowser(async (context) => {
    const page = await h.openGame(context, server.url + '?seed=7', 5);
    const menuBefore = await h.picture(page);
    assert.ok(menuBefore.some((v, i) => i % 4 !== 3 && v > 40), 'the first frames are blank');
    await hitATarget(page, (x, y) => clickAt(page, x, y));
    await endGameWithPlus(page);
    await page.waitForFunction(() => !window.plinkhaven.syncing);
    const table = await readScores(page);
    assert.ok(table, 'no high-score table written');
    assert.equal(table[0], 1, 'one hit in Still Targets is a high score of 1');
    // The menu shows the score line again, now with the points.
    const menuAfter = await h.picture(page);
    const { count } = h.differingPixels(menuBefore, menuAfter);
    assert.ok(count > 50, 'the menu looks the same after a scoring game');
    await page.close();
  });
});
