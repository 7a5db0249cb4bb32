// The behaviour table (tests/behaviour/cases) in the browser: each case's script
// played through the page (?script=, ?seed=, ?frames=, ?sound-log) must give the
// same sounds at the same frames, the same score file and the same end as
// headless and in the window; every end is a normal end with "Play again".
// Then what only the page has: keys the game does not use reach the browser,
// a failed download says so and "Try again" works, loading shows progress.
//
//   node --test tests/platform/backends/web/behaviour_test.js    (PLINKHAVEN_WEB_SITE: the built site)
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const root = path.resolve(__dirname, '..', '..', '..', '..');
const site = process.env.PLINKHAVEN_WEB_SITE || path.join(root, 'build-web', 'site');
const casesDir = path.join(root, 'tests', 'behaviour', 'cases');
const kSeed = 7; // as tests/behaviour/behaviour.py
const scoresFile = '/card/apps/Plinkhaven/data/scores.highscores';

let server;
test.before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'plinkhaven.wasm')), `no web build in ${site}: run scripts/web --build-only`);
  server = await h.serve(site, casesDir);
});
test.after(() => server.server.close());

// The outcome lines of a case file, as behaviour.py reads them.
function readCase(name) {
  const expected = { frames: null, exit: null, sounds: [], scores: null };
  for (const line of fs.readFileSync(path.join(casesDir, name + '.script'), 'utf8').split('\n')) {
    if (!line.startsWith('#>')) continue;
    const [key, ...rest] = line.slice(2).trim().split(/\s+/);
    if (key === 'frames') expected.frames = rest[0];
    else if (key === 'exit') expected.exit = Number(rest[0]);
    else if (key === 'sound') expected.sounds.push(rest.join(' '));
    else if (key === 'scores') expected.scores = rest.join(' ');
    else throw new Error(`${name}: not an outcome line: ${line}`);
  }
  return expected;
}

const cases = fs.readdirSync(casesDir).filter((f) => f.endsWith('.script')).map((f) => f.slice(0, -7)).sort();

// Plays one case in its own browser (the card lives in the browser's storage);
// what went wrong goes to failures. `prepare` may set up the browser first.
async function playCase(name, failures, prepare = async () => {}) {
  await h.withBrowser(async (context) => {
    await prepare(context);
    const expected = readCase(name);
    const page = await context.newPage();
    page.on('pageerror', (error) => failures.push(`${name}: page error ${error.message}`));
    let address = `${server.url}?seed=${kSeed}&script=/extra/${name}.script&sound-log`;
    if (expected.frames !== null) address += `&frames=${expected.frames}`;
    await page.goto(address);
    try {
      await page.waitForFunction(() => window.plinkhaven && window.plinkhaven.ended, null, { timeout: 60000 });
    } catch (error) {
      failures.push(`${name}: the page never showed that the game ended`);
      return;
    }
    const got = await page.evaluate((file) => {
      const read = (f) => {
        try {
          return FS.readFile(f);
        } catch (error) {
          return null;
        }
      };
      const log = read('/sounds.log');
      const scores = read(file);
      return {
        exit: window.plinkhaven.exitStatus,
        sounds: log ? new TextDecoder().decode(log).split('\n').filter((l) => l) : [],
        scores: scores ? Array.from(scores) : null,
        text: document.getElementById('ended-text').textContent,
        detail: document.getElementById('ended-detail').hidden ? '' : document.getElementById('ended-detail').textContent,
        again: !document.getElementById('again').closest('[hidden]') && !document.getElementById('ended').hidden,
      };
    }, scoresFile);
    let scores = 'none';
    if (got.scores) {
      const words = [];
      for (let i = 0; i + 3 < got.scores.length; i += 4) {
        words.push(((got.scores[i] << 24) | (got.scores[i + 1] << 16) | (got.scores[i + 2] << 8) | got.scores[i + 3]) >>> 0);
      }
      scores = words.join(' ');
    }
    const problems = [];
    if (got.exit !== expected.exit) problems.push(`ended with ${got.exit}, not ${expected.exit}`);
    if (JSON.stringify(got.sounds) !== JSON.stringify(expected.sounds)) {
      problems.push(`sounds ${JSON.stringify(got.sounds)}, expected ${JSON.stringify(expected.sounds)}`);
    }
    if (scores !== expected.scores) problems.push(`score file ${scores}, not ${expected.scores}`);
    if (got.text !== 'Plinkhaven has ended.' || got.detail) problems.push(`the end says "${got.text}" ${got.detail}`);
    if (!got.again) problems.push('no "Play again"');
    for (const problem of problems) failures.push(`${name}: ${problem}`);
    console.log(`${name}: ${problems.length ? 'FAILED' : 'ok'}`);
  });
}

test('the behaviour table: the same sounds, scores and ends as headless and in the window', async () => {
  assert.ok(cases.length >= 16, 'the table is missing');
  const failures = [];
  for (const name of cases) await playCase(name, failures);
  assert.deepEqual(failures, []);
});

// A browser set to keep no site data throws at every use of the tab's storage as
// well as the card's; a Reset loads the page again all the same.
test('where the browser keeps no site data, the cases with a Reset play as everywhere else', async () => {
  const withReset = cases.filter((name) => name.includes('reset'));
  assert.ok(withReset.includes('home-reset'), `cases with a Reset: ${withReset}`);
  const failures = [];
  for (const name of withReset) {
    await playCase(name, failures, h.blockSiteData);
  }
  assert.deepEqual(failures, []);
});

test('keys the game does not use reach the browser; its own keys do not', async () => {
  await h.withBrowser(async (context) => {
    const page = await h.openGame(context, `${server.url}?seed=${kSeed}`, 5);
    // Records, after the page's own handler ran, whether it kept the browser from acting.
    await page.evaluate(() => {
      window.keysCancelled = {};
      window.addEventListener('keydown', (e) => { window.keysCancelled[e.key] = e.defaultPrevented; });
    });
    const passed = ['Tab', 'F5', 'F12', 'KeyL', 'PageDown'];
    const kept = ['Escape', 'ArrowLeft', 'Space', 'Equal'];
    for (const key of passed.concat(kept)) {
      // Dispatched in the page: a real F5 would reload it, which is not what is looked at.
      await page.evaluate((code) => {
        const names = { KeyL: 'l', Space: ' ', Equal: '=' };
        const key = names[code] || code;
        window.dispatchEvent(new KeyboardEvent('keydown', { key, code, bubbles: true, cancelable: true }));
        window.dispatchEvent(new KeyboardEvent('keyup', { key, code, bubbles: true, cancelable: true }));
      }, key);
      // The game waits between frames: the answer must not depend on it.
      await h.waitFrames(page, (await page.evaluate(() => window.plinkhaven.framesShown)) + 1);
    }
    const cancelled = await page.evaluate(() => window.keysCancelled);
    for (const key of ['Tab', 'F5', 'F12', 'l', 'PageDown']) assert.equal(cancelled[key], false, `${key} was cancelled`);
    for (const key of ['Escape', 'ArrowLeft', ' ', '=']) assert.equal(cancelled[key], true, `${key} reached the browser`);
    // Alt+Left (back) is the browser's even though Left is the game's.
    const altLeft = await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true, bubbles: true, cancelable: true });
      window.dispatchEvent(event);
      window.dispatchEvent(new KeyboardEvent('keyup', { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true, bubbles: true }));
      return event.defaultPrevented;
    });
    assert.equal(altLeft, false, 'Alt+Left was cancelled');
  });
});

// Each file the page needs, the page's own script included (before it runs, only
// the page itself can say anything).
for (const file of ['plinkhaven-page.js', 'plinkhaven.wasm', 'plinkhaven.data', 'plinkhaven.js']) {
  test(`a blocked download of ${file} says so, and "Try again" loads the game once it is allowed`, async () => {
    await h.withBrowser(async (context) => {
      let isBlocked = true;
      await context.route(`**/${file}`, (route) => (isBlocked ? route.abort('blockedbyclient') : route.continue()));
      const page = await context.newPage();
      await page.goto(server.url);
      const retry = page.locator('#retry');
      await retry.waitFor({ state: 'visible', timeout: 30000 });
      const text = await page.locator('#loading-text').textContent();
      assert.match(text, /could not be loaded/);
      assert.equal(await page.evaluate(() => (window.plinkhaven ? window.plinkhaven.framesShown : 0)), 0);
      isBlocked = false;
      await retry.click();
      await h.waitFrames(page, 5);
      assert.ok(await page.locator('#loading').isHidden(), 'the loading screen stayed');
    });
  });
}

test('a download that stops sending says so after a while, and "Try again" loads the game', async () => {
  await h.withBrowser(async (context) => {
    // The page's time without a byte before it gives up, short for the test.
    await context.addInitScript(() => { window.plinkhavenStallMs = 1500; });
    let isHeld = true;
    // Held: the answer never comes (the connection stays open and silent).
    await context.route('**/plinkhaven.data', (route) => (isHeld ? undefined : route.continue()));
    const page = await context.newPage();
    await page.goto(server.url);
    const retry = page.locator('#retry');
    await retry.waitFor({ state: 'visible', timeout: 30000 });
    assert.match(await page.locator('#loading-text').textContent(), /download of plinkhaven\.data stalled/);
    isHeld = false;
    await retry.click();
    await h.waitFrames(page, 5);
    assert.ok(await page.locator('#loading').isHidden(), 'the loading screen stayed');
  });
});

test('the site opened as a file says that it needs a web server, with no "Try again"', async () => {
  await h.withBrowser(async (context) => {
    const page = await context.newPage();
    await page.goto('file://' + path.join(site, 'index.html'));
    await page.waitForFunction(() => /web server/.test(document.getElementById('loading-text').textContent),
      null, { timeout: 30000 });
    assert.ok(await page.locator('#loading').isVisible());
    assert.ok(await page.locator('#retry').isHidden(), 'a "Try again" that cannot work');
  });
});

test('loading on a slow network shows its progress', async () => {
  await h.withBrowser(async (context) => {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    // About 2 Mbit/s: the download takes seconds, as on a slow link.
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 40, downloadThroughput: 256 * 1024, uploadThroughput: 64 * 1024 });
    await page.goto(server.url, { waitUntil: 'commit' });
    const seen = new Set();
    const texts = new Set();
    const deadline = Date.now() + 120000;
    let now = null;
    while (Date.now() < deadline) {
      now = await page.evaluate(() => ({
        progress: window.plinkhaven && window.plinkhaven.loadProgress ? window.plinkhaven.loadProgress() : 0,
        frames: window.plinkhaven ? window.plinkhaven.framesShown : 0,
        text: document.getElementById('loading-text') ? document.getElementById('loading-text').textContent : '',
      }));
      if (now.frames > 0) break;
      seen.add(Math.round(now.progress * 100));
      texts.add(now.text);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.ok(now && now.frames > 0, `no frame after two minutes: progress seen ${[...seen].join(', ')}; ` +
      `texts shown: ${[...texts].join(' | ')}; at the end: ${JSON.stringify(now)}`);
    const between = [...seen].filter((p) => p > 0 && p < 100);
    assert.ok(between.length >= 3, `too few steps of progress seen: ${[...seen].join(', ')}`);
    assert.ok([...texts].some((t) => /\d+ %/.test(t)), `no percentage shown: ${[...texts].join(' | ')}`);
  });
});
