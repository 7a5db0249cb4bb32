// The browser build in Debian's chromium, headless, against the site served from
// this machine: first frame, mouse, touch, the home menu, the card in the
// browser's storage, and the same pictures as the native program.
//
//   node --test tests/platform/backends/web/browser_test.js    (PLINKHAVEN_WEB_SITE: the built site,
//   PLINKHAVEN_NATIVE: the native program, for the comparison)
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('./harness');

const root = path.resolve(__dirname, '..', '..', '..', '..');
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
  await h.withBrowser(async (context) => {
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

async function tapAt(page, x, y) {
  const p = await h.pageCoordinates(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
}

async function tapControl(page, name) {
  const box = await page.locator(`[data-control="${name}"]`).boundingBox();
  assert.ok(box, `no on-screen ${name}`);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

// A phone held sideways: the picture fills the height, the controls sit beside it.
const kPhone = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };

test('a touch tap starts a game and hits a target; the on-screen PLUS ends it', async () => {
  await h.withBrowser(async (context) => {
    const page = await h.openGame(context, server.url + '?seed=11', 5);
    await hitATarget(page, (x, y) => tapAt(page, x, y));
    await tapControl(page, 'PLUS');
    await settle(page, 10);
    await page.waitForFunction(() => !window.plinkhaven.syncing);
    const table = await readScores(page);
    assert.ok(table, 'no high-score table written');
    assert.equal(table[0], 1);
    // The controls sit in the bands beside the picture, not over it.
    const picture = await page.evaluate(() => window.plinkhaven.pictureRect().toJSON());
    for (const name of ['A', 'PLUS', 'HOME', 'LEFT']) {
      const box = await page.locator(`[data-control="${name}"]`).boundingBox();
      const inside = box.x < picture.right && box.x + box.width > picture.left;
      assert.ok(!inside, `${name} covers the picture`);
    }
    await page.close();
  }, kPhone);
});

test('the on-screen HOME opens the home menu, and a tap on its loader button ends the game in the page', async () => {
  await h.withBrowser(async (context) => {
    const page = await h.openGame(context, server.url + '?seed=3', 5);
    await startGame(page, (x, y) => tapAt(page, x, y));
    const inGame = await h.picture(page);
    await tapControl(page, 'HOME');
    await settle(page, 10);
    const { count } = h.differingPixels(inGame, await h.picture(page));
    assert.ok(count > 640 * 480 / 4, 'the home menu did not open');
    await tapAt(page, 62, 252); // "return to the loader"
    await page.waitForFunction(() => window.plinkhaven.ended, null, { timeout: 20000 });
    assert.ok(await page.locator('#again').isVisible(), 'no Play again button');
    assert.ok(!(await page.locator('#screen').isVisible()), 'the game still shows');
    // Play again starts anew.
    await page.locator('#again').tap();
    await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.framesShown > 5 && !window.plinkhaven.ended);
    await page.close();
  }, kPhone);
});

test('the high score survives a page reload, and the browser is asked to keep it', async () => {
  await h.withBrowser(async (context) => {
    // Counts the page's requests to keep the storage.
    await context.addInitScript(() => {
      window.persistAsked = 0;
      const persist = navigator.storage.persist.bind(navigator.storage);
      navigator.storage.persist = () => {
        ++window.persistAsked;
        return persist();
      };
    });
    const page = await h.openGame(context, server.url + '?seed=5', 5);
    await hitATarget(page, (x, y) => clickAt(page, x, y));
    assert.equal(await page.evaluate(() => window.persistAsked), 0, 'asked before any score was saved');
    await endGameWithPlus(page);
    await page.waitForFunction(() => !window.plinkhaven.syncing);
    assert.equal((await readScores(page))[0], 1);
    await page.waitForFunction(() => window.plinkhaven.storageKept !== null);
    assert.equal(await page.evaluate(() => window.persistAsked), 1, 'not asked once after the first save');
    await page.reload();
    await h.waitFrames(page, 5);
    const table = await readScores(page);
    assert.ok(table, 'the scores were not kept');
    assert.equal(table[0], 1);
    assert.ok(await page.evaluate(() => window.plinkhaven.storageWorks));
    assert.ok(await page.locator('#notice').isHidden());
    await page.close();
  });
});

test('two tabs keep each other\'s high scores: a save takes in what the other tab saved', async () => {
  await h.withBrowser(async (context) => {
    const first = await h.openGame(context, server.url + '?seed=5', 5);
    // Open before the first tab saves, so its own table in memory knows nothing of it.
    const second = await h.openGame(context, server.url + '?seed=6', 5);
    await first.bringToFront();
    const press = (x, y) => clickAt(first, x, y);
    const targets = await startGame(first, press);
    assert.ok(targets.length >= 2, 'fewer than two targets to hit');
    for (const t of targets.slice(0, 2)) {
      const at = h.drawingOf(t.x, t.y);
      await press(at.x, at.y);
      await settle(first);
    }
    await endGameWithPlus(first);
    await first.waitForFunction(() => !window.plinkhaven.syncing);
    const best = (await readScores(first))[0];
    assert.ok(best >= 2, `two hits scored ${best}`);

    // The second tab's lower score in the same mode must not replace it.
    await second.bringToFront();
    await hitATarget(second, (x, y) => clickAt(second, x, y));
    await endGameWithPlus(second);
    await second.waitForFunction(() => !window.plinkhaven.syncing);
    assert.equal((await readScores(second))[0], best, 'the second tab saved over the first tab\'s score');
    await second.reload();
    await h.waitFrames(second, 5);
    assert.equal((await readScores(second))[0], best, 'after a reload');
  });
});

// A tab copies its card out whole: one that ends must not put its own older card
// (here without any table) back over what another tab saved meanwhile.
test('a tab that ends keeps the table another tab saved meanwhile, whichever way it ends', async () => {
  const openHomeMenu = async (page) => {
    await page.keyboard.press('Escape');
    await settle(page, 10);
  };
  const endings = [
    ['PLUS in the front menu', (page) => page.keyboard.press('NumpadAdd')],
    ['the home menu\'s Reset', async (page) => { await openHomeMenu(page); await clickAt(page, 412, 252); }],
    ['the home menu\'s loader button', async (page) => { await openHomeMenu(page); await clickAt(page, 62, 252); }],
  ];
  await h.withBrowser(async (context) => {
    const others = [];
    for (let i = 0; i < endings.length; ++i) others.push(await h.openGame(context, server.url + '?seed=6', 5));
    const saver = await h.openGame(context, server.url + '?seed=5', 5);
    await saver.bringToFront();
    await hitATarget(saver, (x, y) => clickAt(saver, x, y));
    await endGameWithPlus(saver);
    await saver.waitForFunction(() => !window.plinkhaven.syncing);
    const saved = await readScores(saver);
    assert.ok(saved && saved[0] >= 1, 'the first tab saved no score');
    for (const [i, [how, end]] of endings.entries()) {
      const page = others[i];
      await page.bringToFront();
      await page.evaluate(() => { window.beforeEnd = true; });
      await end(page);
      // Ended in the page, or (Reset) a new page with a new program.
      await page.waitForFunction(() => window.plinkhaven &&
        (window.plinkhaven.ended || (window.beforeEnd === undefined && window.plinkhaven.framesShown > 5)) &&
        !window.plinkhaven.syncing, null, { timeout: 30000, polling: 100 });
      const fresh = await h.openGame(context, server.url + '?seed=7', 5);
      assert.deepEqual(await readScores(fresh), saved, `after a tab ended by ${how}`);
      await fresh.close();
    }
  });
});

// Refused outright, or full: the site's quota (here one byte) takes no card, and
// the write aborts when it is committed.
const kRefusedStorage = [
  ['refused', /does not let the game keep data.*this visit only/, (context) => context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('blocked', 'SecurityError'); } });
  })],
  ['full', /storage for this site is full.*this visit only/, async (context) => {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(server.url).origin, quotaSize: 1 });
    return page;
  }],
];
for (const [how, says, refuse] of kRefusedStorage) test(`where storage is ${how} the game plays on and says so once`, async () => {
  await h.withBrowser(async (context) => {
    // The quota holds for the page whose session set it: the game plays in that page.
    const page = (await refuse(context)) || (await context.newPage());
    await page.goto(server.url + '?seed=5');
    await h.waitFrames(page, 5);
    // The first copy out of the card fails (at once, or when the storage stops answering).
    await page.waitForFunction(() => !window.plinkhaven.storageWorks, null, { timeout: 15000, polling: 100 });
    const notice = page.locator('#notice');
    assert.ok(await notice.isVisible());
    assert.match(await notice.textContent(), says);
    const box = await notice.boundingBox();
    const picture = await page.evaluate(() => window.plinkhaven.pictureRect().toJSON());
    assert.ok(box.y + box.height <= picture.top + 0.5, 'the notice covers the picture');
    for (const button of ['#fullscreen', '#mute', '#power']) {
      const b = await page.locator(button).boundingBox();
      assert.ok(b.y >= box.y + box.height - 0.5, `the notice covers ${button}`);
    }
    await hitATarget(page, (x, y) => clickAt(page, x, y));
    await endGameWithPlus(page);
    assert.equal((await readScores(page))[0], 1, 'no scores for this visit');
    // The save did not wait for the storage: the menu is back and plays on.
    const now = await page.evaluate(() => window.plinkhaven.framesShown);
    await h.waitFrames(page, now + 30, 5000);
    await page.close();
  });
});

test('a script from another site, or a larger one than the program reads, is not played', async () => {
  // Another site that would let the page read its script.
  const other = http.createServer((request, response) => {
    response.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' });
    response.end('10 press HOME\n');
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  fs.writeFileSync(path.join(extraDir, 'huge.script'), '# a comment line of filler\n'.repeat(200000)); // 5.4 MB
  try {
    const foreign = `http://localhost:${other.address().port}/demo.script`;
    const cases = [
      { script: foreign, says: /is not on this site/ },
      { script: 'extra/huge.script', says: /huge\.script is larger than 4 MiB/ },
    ];
    await h.withBrowser(async (context) => {
      for (const c of cases) {
        const page = await context.newPage();
        await page.goto(server.url + '?seed=1&script=' + encodeURIComponent(c.script));
        await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.ended, null, { timeout: 60000 });
        const detail = await page.locator('#ended-detail').textContent();
        assert.match(detail, c.says, c.script);
        assert.equal(await page.evaluate(() => window.plinkhaven.framesShown), 0, 'the game ran without its script');
        await page.close();
      }
    });
  } finally {
    other.close();
    fs.rmSync(path.join(extraDir, 'huge.script'), { force: true });
  }
});

test('an option given twice in the address takes its last value, as on the command line', async () => {
  await h.withBrowser(async (context) => {
    const shown = {};
    for (const query of ['?frames=12', '?frames=400&frames=12', '?frames=12&frames=30']) {
      const page = await context.newPage();
      await page.goto(server.url + query);
      await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.ended, null, { timeout: 60000 });
      shown[query] = await page.evaluate(() => window.plinkhaven.framesShown);
      await page.close();
    }
    assert.equal(shown['?frames=400&frames=12'], shown['?frames=12'], JSON.stringify(shown));
    assert.ok(shown['?frames=12&frames=30'] > shown['?frames=12'] + 10, JSON.stringify(shown));
  });
});

test('the fullscreen button, F11 and Alt+Enter enter and leave fullscreen while the game runs', async () => {
  await h.withBrowser(async (context) => {
    await context.addInitScript(() => {
      window.keyboardLocks = [];
      if (navigator.keyboard) navigator.keyboard.lock = async (keys) => { window.keyboardLocks.push(keys); };
    });
    const page = await h.openGame(context, server.url + '?seed=2', 5);
    const isFullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
    const toggles = [
      ['the button', () => page.locator('#fullscreen').click()],
      ['F11', () => page.keyboard.press('F11')],
      ['Alt+Enter', () => page.keyboard.press('Alt+Enter')],
    ];
    for (const [name, toggle] of toggles) {
      await toggle();
      await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
      await settle(page, 5); // the game goes on in fullscreen
      await toggle();
      await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
      assert.equal(await isFullscreen(), false, name);
    }
    const locksBefore = await page.evaluate(() => window.keyboardLocks.length);
    // The button gives the keyboard back to the game: Escape opens the home menu.
    await page.locator('#fullscreen').click();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.notEqual(await page.evaluate(() => document.activeElement && document.activeElement.id), 'fullscreen');
    // In fullscreen the page asks to keep Escape (headless Chromium never leaves
    // fullscreen by Escape, so the ask is what can be seen here).
    await page.waitForFunction((n) => window.keyboardLocks.length > n, locksBefore);
    assert.deepEqual(await page.evaluate((n) => window.keyboardLocks.slice(n), locksBefore), [['Escape']]);
    await page.close();
  });
});

// What pauses the game the way a hidden tab does. Headless Chromium never hides
// a page nor takes the focus from it (another tab in front or a minimised window
// leave it visible and focused), so the test sends what a browser sends then.
const kPauses = [
  ['a hidden tab', true,
    (page, isHidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, isHidden)],
  ['the window losing the focus', true,
    (page, isAway) => page.evaluate((away) => window.dispatchEvent(new Event(away ? 'blur' : 'focus')), isAway)],
  // The question covers the picture instead of "Paused"; Keep playing goes on.
  ['the power button asking first', false,
    (page, isAsking) => (isAsking ? page.locator('#power').click() : page.locator('#asking-no').click())],
];
for (const [name, showsPaused, setAway] of kPauses) {
  test(`the game pauses while: ${name}: dimmed, no frames until it is back`, async () => {
    await h.withBrowser(async (context) => {
      const page = await h.openGame(context, server.url + '?seed=2', 5);
      await setAway(page, true);
      await page.waitForTimeout(100); // the frame under way
      const frozenAt = await page.evaluate(() => window.plinkhaven.framesShown);
      await page.waitForTimeout(1500); // 90 frames' time
      assert.equal(await page.evaluate(() => window.plinkhaven.framesShown), frozenAt, 'frames went on');
      assert.equal(await page.locator('#paused').isVisible(), showsPaused, '"Paused" notice');
      assert.ok(await page.evaluate(() => document.getElementById('stage').classList.contains('dimmed')), 'not dimmed');
      await setAway(page, false);
      await h.waitFrames(page, frozenAt + 30, 10000);
      assert.ok(await page.locator('#paused').isHidden());
      assert.ok(!(await page.evaluate(() => document.getElementById('stage').classList.contains('dimmed'))));
      assert.ok(!(await page.evaluate(() => window.plinkhaven.ended)), 'the game ended');
      await page.close();
    });
  });
}

// Where the space game's ship is across the picture: the middle of its red.
function shipX(rgba) {
  let sum = 0;
  let count = 0;
  for (let y = 380; y < 440; ++y) {
    for (let x = 0; x < 640; ++x) {
      const i = (y * 640 + x) * 4;
      if (rgba[i] > 170 && rgba[i + 1] < 80 && rgba[i + 2] < 80) {
        sum += x;
        ++count;
      }
    }
  }
  return count ? sum / count : null;
}

// A key let go of in another window or tab sends no release to the page, nor
// one let go of while the power button's question has the keys: what was held
// when the page lost the focus, was hidden or asked, is let go of then, as the
// window does.
for (const [name, , setAway] of kPauses) {
  test(`a key held while ${name} is let go of: the space ship stops`, async () => {
    await h.withBrowser(async (context) => {
      const page = await h.openGame(context, server.url + '?seed=1', 5);
      for (let i = 0; i < 7; ++i) { // the mode forward to the space game, a step a click
        await clickAt(page, 536, 110);
        await settle(page, 3);
      }
      await clickAt(page, 320, 55);
      await settle(page, 15);
      const start = shipX(await h.picture(page));
      assert.ok(start !== null, 'no ship found');
      await page.keyboard.down('ArrowRight');
      await settle(page, 3);
      await setAway(page, true);
      await page.waitForTimeout(200);
      await setAway(page, false);
      await settle(page, 3);
      const back = shipX(await h.picture(page));
      assert.ok(back > start + 5, `the held key did not move the ship (${start} to ${back})`);
      await settle(page, 10);
      assert.equal(shipX(await h.picture(page)), back, 'the ship still moves: the key stayed held');
      await page.keyboard.up('ArrowRight');
      await page.close();
    });
  });
}

// Tab reaches the page's buttons (the keyboard's way to them); a click on the
// picture gives the keyboard back to the game, so that Space (A) and Enter no
// longer press the button that had the focus.
for (const [button, tabs] of [['fullscreen', 1], ['mute', 2], ['power', 3]]) {
  test(`after Tab to the ${button} button, a click on the picture gives Space and Enter to the game`, async () => {
    await h.withBrowser(async (context) => {
      const page = await h.openGame(context, server.url + '?seed=2', 5);
      for (let i = 0; i < tabs; ++i) await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), button, 'Tab did not reach the button');
      await clickAt(page, 20, 470); // nothing of the menu there
      for (const key of [' ', 'Enter']) {
        await page.keyboard.press(key === ' ' ? 'Space' : key);
        await settle(page, 3);
      }
      assert.deepEqual(await page.evaluate(() => ({
        focus: document.activeElement.tagName,
        fullscreen: document.fullscreenElement !== null,
        muted: window.plinkhaven.muted,
        asking: !document.getElementById('asking').hidden,
        paused: window.plinkhaven.paused,
      })), { focus: 'BODY', fullscreen: false, muted: false, asking: false, paused: false });
      await page.close();
    });
  });
}

test('the power button asks first: Escape keeps playing, Switch off ends the game', async () => {
  await h.withBrowser(async (context) => {
    const page = await h.openGame(context, server.url + '?seed=2', 5);
    await page.locator('#power').click();
    assert.ok(await page.locator('#asking').isVisible(), 'no question');
    // Keys answer the question, they do not reach the game: Escape (HOME) keeps playing.
    await page.keyboard.press('Escape');
    assert.ok(await page.locator('#asking').isHidden(), 'Escape left the question open');
    const before = await h.picture(page);
    await settle(page, 10);
    assert.ok(h.differingPixels(before, await h.picture(page)).count < 640 * 480 / 4, 'Escape reached the game');
    assert.ok(!(await page.evaluate(() => window.plinkhaven.ended)));
    await page.locator('#power').click();
    await page.locator('#asking-yes').click();
    await page.waitForFunction(() => window.plinkhaven.ended, null, { timeout: 20000 });
    assert.ok(await page.locator('#again').isVisible(), 'no Play again button');
    await page.close();
  });
});

test('mute shows on the page, by M or by its button, and is kept across Reset', async () => {
  // Also where the browser keeps no site data, whose every use then throws.
  for (const isDataKept of [true, false]) await h.withBrowser(async (context) => {
    if (!isDataKept) {
      await h.blockSiteData(context);
    }
    const page = await h.openGame(context, server.url + '?seed=8', 5);
    const shown = () => page.evaluate(() => ({
      pressed: document.getElementById('mute').getAttribute('aria-pressed'), muted: window.plinkhaven.muted,
    }));
    assert.deepEqual(await shown(), { pressed: 'false', muted: false });
    await page.keyboard.press('m');
    await settle(page, 3);
    assert.deepEqual(await shown(), { pressed: 'true', muted: true }, 'M');
    await page.locator('#mute').click();
    await settle(page, 3);
    assert.deepEqual(await shown(), { pressed: 'false', muted: false }, 'the button');
    await page.locator('#mute').click();
    await settle(page, 3);
    assert.deepEqual(await shown(), { pressed: 'true', muted: true }, 'the button again');
    // Reset loads the page anew; the program starts muted (it says so itself
    // once its first frame is out), and M turns the sound on again.
    await page.evaluate(() => { window.beforeReset = true; });
    await page.keyboard.press('Escape'); // HOME
    await settle(page, 10);
    await clickAt(page, 412, 252); // Reset
    await page.waitForFunction(() => window.beforeReset === undefined && window.plinkhaven && window.plinkhaven.framesShown > 5,
      null, { timeout: 30000, polling: 100 });
    assert.deepEqual(await shown(), { pressed: 'true', muted: true }, `after Reset (site data kept: ${isDataKept})`);
    await page.keyboard.press('m');
    await settle(page, 3);
    assert.deepEqual(await shown(), { pressed: 'false', muted: false }, 'M after Reset');
    // Another tab starts with the sound on.
    const other = await h.openGame(context, server.url + '?seed=8', 5);
    assert.equal(await other.evaluate(() => window.plinkhaven.muted), false, 'a new tab');
    await page.close();
  });
});

test('the home menu\'s Reset starts the game anew in the page', async () => {
  await h.withBrowser(async (context) => {
    const page = await h.openGame(context, server.url + '?seed=8', 5);
    await page.evaluate(() => { window.beforeReset = true; });
    const menu = await h.picture(page);
    await page.keyboard.press('Escape'); // HOME
    await settle(page, 10);
    assert.ok(h.differingPixels(menu, await h.picture(page)).count > 640 * 480 / 4, 'the home menu did not open');
    await clickAt(page, 412, 252); // Reset
    // A new program in a new page: the old page's state is gone, the game starts from its menu.
    await page.waitForFunction(() => window.beforeReset === undefined && window.plinkhaven && window.plinkhaven.framesShown > 5,
      null, { timeout: 30000, polling: 100 });
    assert.ok(!(await page.evaluate(() => window.plinkhaven.ended)));
    assert.ok(await page.locator('#ended').isHidden(), 'the end screen shows');
    await page.close();
  });
});

// Plays `scriptName` (tests/platform/backends/web/data) for `frames` frames with seed 1234 in the
// native program, headless, and in the page; the last picture and every shot
// must be the same, byte for byte.
async function expectSameAsNative(scriptName, frames, shotNames) {
  assert.ok(fs.existsSync(native), `no native program at ${native}`);
  const script = path.join(__dirname, 'data', scriptName);
  fs.copyFileSync(script, path.join(extraDir, scriptName));
  // The native program, headless, on an empty card.
  const card = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-native-card-'));
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-native-shots-'));
  try {
    fs.mkdirSync(path.join(card, 'apps', 'Plinkhaven', 'data'), { recursive: true });
    execFileSync(native, ['--headless', '--sd', card, '--seed', '1234', '--frames', String(frames), '--script', script,
      '--screenshot-dir', shots], { stdio: 'inherit' });
    await h.withBrowser(async (context) => {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(server.url + `?seed=1234&frames=${frames}&script=extra/${scriptName}`);
      await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.ended, null, { timeout: 120000 });
      assert.deepEqual(errors, []);
      assert.equal(await page.evaluate(() => window.plinkhaven.framesShown), frames);
      // The last picture on the canvas, and every shot the page's program saved.
      const last = await h.picture(page);
      const expectedLast = await h.decodePng(page, path.join(shots, 'last.png'));
      assert.deepEqual(h.differingPixels(last, expectedLast), { count: 0, maxLevel: 0 }, 'last picture');
      for (const name of shotNames) {
        const bytes = await page.evaluate((file) => Array.from(FS.readFile('/' + file)), name);
        const webShot = path.join(extraDir, 'web-' + name);
        fs.writeFileSync(webShot, Buffer.from(bytes));
        const ours = await h.decodePng(page, webShot);
        const theirs = await h.decodePng(page, path.join(shots, name));
        assert.equal(ours.length, 640 * 480 * 4, name);
        assert.deepEqual(h.differingPixels(ours, theirs), { count: 0, maxLevel: 0 }, name);
      }
      await page.close();
    });
  } finally {
    fs.rmSync(card, { recursive: true, force: true });
    fs.rmSync(shots, { recursive: true, force: true });
  }
}

test('a seeded script gives the same pictures as the native program', async () => {
  await expectSameAsNative('same_game.script', 180, ['menu.png', 'game.png', 'home.png']);
});

// Both games that are not target modes, reached through the menu and played in
// the page: the ship steered and firing, the alley's cut-outs shot at.
test('the space game and the alley play in the page as in the native program', async () => {
  await expectSameAsNative('alley_and_space.script', 291, ['space.png', 'alley.png']);
});

// Asyncify instruments only the functions listed in platform/backends/web/waiting_functions.txt.
// The checked build traps (Asyncify's assertions) as soon as a wait unwinds through
// a function left out of the list, so each game played there to its end, through
// the menu, the target modes, the alley, the space game, the HOME menu and the
// saves of the high scores, shows that no waiting path was missed.
const checkedSite = process.env.PLINKHAVEN_WEB_CHECKED_SITE || path.join(site, '..', 'site-checked');
test('every waiting path is in Asyncify\'s list (the checked build plays to the end)', async () => {
  assert.ok(fs.existsSync(path.join(checkedSite, 'plinkhaven.wasm')),
    `no checked build in ${checkedSite}: build the target plinkhaven_checked`);
  const checked = await h.serve(checkedSite, extraDir);
  try {
    const games = [['same_game.script', 180], ['alley_and_space.script', 291]];
    for (const [scriptName, frames] of games) {
      fs.copyFileSync(path.join(__dirname, 'data', scriptName), path.join(extraDir, scriptName));
      await h.withBrowser(async (context) => {
        const page = await context.newPage();
        const errors = [];
        // A trap stops the program where it stands, without ending it: the first error ends the wait.
        const failed = new Promise((resolve) => page.on('pageerror', (error) => {
          errors.push(error.message);
          resolve();
        }));
        await page.goto(checked.url + `?seed=1234&frames=${frames}&script=extra/${scriptName}`);
        await Promise.race([
          page.waitForFunction(() => window.plinkhaven && window.plinkhaven.ended, null, { timeout: 180000 }),
          failed,
        ]);
        assert.deepEqual(errors, [], scriptName);
        assert.equal(await page.evaluate(() => window.plinkhaven.framesShown), frames, scriptName);
        // The games saved their scores on the way (a save waits for the storage).
        assert.ok(await readScores(page), `${scriptName}: no high-score table saved`);
        await page.close();
      });
    }
  } finally {
    checked.server.close();
  }
});

// Chromium's DevTools protocol cannot plug in a gamepad, so the page gets a
// stand-in navigator.getGamepads with the Standard Gamepad layout: what is tested
// is the page's reading of it and the window's pad table behind it, not the
// browser's own gamepad support.
// A standard gamepad in every page of the context, as window.standInPad (its axes
// and buttons are the test's to set). It is plugged in while window.isPadPlugged
// holds (from the start unless isPlugged is false); window.padAsks counts the
// page's calls of navigator.getGamepads.
async function addStandInPad(context, { isPlugged = true } = {}) {
  await context.addInitScript((plugged) => {
    const pad = {
      id: 'stand-in pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
      axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    };
    window.standInPad = pad;
    window.isPadPlugged = plugged;
    window.padAsks = 0;
    navigator.getGamepads = () => {
      ++window.padAsks;
      return window.isPadPlugged ? [pad, null, null, null] : [null, null, null, null];
    };
  }, isPlugged);
}

test('a gamepad: the right stick aims, the right trigger shoots', async () => {
  await h.withBrowser(async (context) => {
    await addStandInPad(context);
    const page = await h.openGame(context, server.url + '?seed=9', 5);
    const setPad = (change) => page.evaluate(change);
    // The pointer starts at the middle (drawing y 240); START is straight above it,
    // at y 55. A light push up moves it 1.125 units a frame: 165 frames to get there.
    const first = await page.evaluate(() => window.plinkhaven.framesShown);
    await setPad(() => { window.standInPad.axes[3] = -0.3; });
    await h.waitFrames(page, first + 165);
    await setPad(() => { window.standInPad.axes[3] = 0; });
    await setPad(() => { window.standInPad.buttons[7] = { pressed: true, touched: true, value: 1 }; });
    await settle(page, 3);
    await setPad(() => { window.standInPad.buttons[7] = { pressed: false, touched: false, value: 0 }; });
    let targets = [];
    for (let tries = 0; tries < 60 && targets.length === 0; ++tries) {
      await settle(page, 2);
      targets = h.findTargets(await h.picture(page));
    }
    assert.ok(targets.length > 0, 'the trigger did not press START');
    await page.close();
  });
});

// The browser is asked for its pads every frame only once one is seen: before
// that, once a second, so that a pad plugged in while the game runs still takes
// over within a second (or at once, when the browser tells of it).
test('a gamepad plugged in later is found, and no pad is asked for every frame', async () => {
  await h.withBrowser(async (context) => {
    await addStandInPad(context, { isPlugged: false });
    const page = await h.openGame(context, server.url + '?seed=9&sound-log', 5);
    const count = () => page.evaluate(() => ({ asks: window.padAsks, frames: window.plinkhaven.framesShown }));
    const before = await count();
    await page.waitForTimeout(2500);
    const idle = await count();
    const frames = idle.frames - before.frames;
    assert.ok(frames > 30, `only ${frames} frames in 2.5 s`);
    assert.ok(idle.asks - before.asks <= 4, `asked for pads ${idle.asks - before.asks} times over ${frames} frames`);
    // Plugged in without an event: found by the next look, within a second; its
    // Start then opens the home menu.
    await page.evaluate(() => { window.isPadPlugged = true; });
    await page.waitForTimeout(1200);
    await page.evaluate(() => { window.standInPad.buttons[9] = { pressed: true, touched: true, value: 1 }; });
    await settle(page, 3);
    await page.evaluate(() => { window.standInPad.buttons[9] = { pressed: false, touched: false, value: 0 }; });
    await settle(page, 3);
    const sounds = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/sounds.log')));
    assert.match(sounds, / home-open/, `the plugged-in pad's Start did nothing: ${sounds}`);
    const found = await count();
    await settle(page, 30);
    const after = await count();
    assert.ok(after.asks - found.asks >= after.frames - found.frames - 1, 'a pad once found is not read every frame');
    await page.close();
  });
});

// A Classic Controller on the remote (?attachment=classic) changes what the pad's
// buttons are, but Start still opens and closes the home menu and Back still ends a
// target game, as without it: the home menu and the target games read only the
// remote's own HOME and PLUS.
for (const attachment of ['none', 'classic']) {
  test(`a gamepad with attachment ${attachment}: Start opens and closes the home menu, Back ends a game`, async () => {
    await h.withBrowser(async (context) => {
      await addStandInPad(context);
      const page = await h.openGame(context, server.url + `?seed=9&sound-log&attachment=${attachment}`, 5);
      const sounds = () => page.evaluate(() => {
        try {
          return new TextDecoder().decode(FS.readFile('/sounds.log')).split('\n').filter((l) => l).map((l) => l.split(' ')[1]);
        } catch (error) {
          return [];
        }
      });
      const press = async (button) => {
        await page.evaluate((b) => { window.standInPad.buttons[b] = { pressed: true, touched: true, value: 1 }; }, button);
        await settle(page, 3);
        await page.evaluate((b) => { window.standInPad.buttons[b] = { pressed: false, touched: false, value: 0 }; }, button);
        await settle(page, 3);
      };
      const kStart = 9;
      const kBack = 8;
      await press(kStart);
      await press(kStart);
      assert.deepEqual((await sounds()).filter((s) => s.startsWith('home')), ['home-open', 'home-close'], 'the home menu');
      await startGame(page, (x, y) => clickAt(page, x, y));
      const before = (await sounds()).length;
      await press(kBack);
      const after = (await sounds()).slice(before);
      assert.ok(after.some((s) => s.startsWith('end')), `Back did not end the game: ${after.join(', ')}`);
      assert.equal(await page.evaluate(() => window.plinkhaven.ended), false, 'Back left the program');
      await page.close();
    });
  });
}
