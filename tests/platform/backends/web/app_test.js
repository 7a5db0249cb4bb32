// The browser build as an installable app, in Debian's chromium, headless, with
// the site served by scripts/web-serve.py as a host would: Chromium finds
// nothing missing to install it, the site plays again with the network off,
// a new build replaces the old one's cache whole (a page still loading then
// starts nothing before it has loaded again), the download is compressed and
// holds only what the game needs, and no control covers the picture at
// any page size.
//
//   node --test tests/platform/backends/web/app_test.js    (PLINKHAVEN_WEB_SITE: the built site)
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const h = require('./harness');

const root = path.resolve(__dirname, '..', '..', '..', '..');
const site = process.env.PLINKHAVEN_WEB_SITE || path.join(root, 'build-web', 'site');
const python = process.env.PLINKHAVEN_PYTHON3 || 'python3';
const serveScript = path.join(root, 'scripts', 'web-serve.py');
const finishScript = path.join(root, 'platform', 'backends', 'web', 'finish_site.py');
const pageDir = path.join(root, 'platform', 'backends', 'web', 'page');

test.before(() => {
  assert.ok(fs.existsSync(path.join(site, 'plinkhaven.wasm')), `no web build in ${site}: run scripts/web --build-only`);
  assert.ok(fs.existsSync(path.join(site, 'sw.js')), `no service worker in ${site}: the site was not finished`);
});

// scripts/web-serve.py on a free port; `requests` lists what it was asked for.
async function startServer(dir) {
  const child = spawn(python, [serveScript, dir, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const requests = [];
  let errors = '';
  child.stderr.on('data', (chunk) => {
    for (const line of chunk.toString().split('\n')) {
      const m = / "(GET|HEAD) (\S+) HTTP/.exec(line);
      if (m) requests.push(m[2]);
      else if (line.trim()) errors += line + '\n';
    }
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk.toString();
      const m = /on (http:\/\/\S+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`web-serve.py ended (${code}): ${errors}`)));
  });
  return {
    url,
    requests,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const ended = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    },
  };
}

// A copy of the built site that a test may change as a new build would.
function copySite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-site-'));
  for (const name of fs.readdirSync(site)) fs.copyFileSync(path.join(site, name), path.join(dir, name));
  return dir;
}

// The site's files as the build lists them (what finish_site.py was given).
function siteFiles(dir) {
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const m = /const kBuild = (\{[\s\S]*?\n\});/.exec(worker);
  assert.ok(m, 'the service worker carries no build');
  return JSON.parse(m[1]);
}

// A new build of `dir`: the page's style changed, and the site finished again.
function rebuild(dir, marker) {
  fs.appendFileSync(path.join(dir, 'plinkhaven.css'), `\n/* ${marker} */\n`);
  const names = Object.keys(siteFiles(dir).files);
  execFileSync(python, [finishScript, path.join(pageDir, 'sw.js'), dir, ...names], { stdio: 'pipe' });
  return siteFiles(dir).version;
}

async function withChromium(body) {
  const browser = await chromium.launch({
    executablePath: process.env.PLINKHAVEN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: h.kChromiumFlags,
  });
  try {
    await body(browser);
  } finally {
    await browser.close();
  }
}

async function openGame(context, url, frames = 5) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await h.waitFrames(page, frames);
  return page;
}

// Polls an async check in the page (waitForFunction takes a promise for a yes).
async function waitInPage(page, check, arg, what, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await page.evaluate(check, arg)) return;
    assert.ok(Date.now() < end, `gave up waiting: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The name of the cache that keeps build `version` of the site in the folder of `url`.
function cacheName(url, version) {
  return `plinkhaven ${new URL('./', url).pathname} ${version}`;
}

// Waits until the service worker controls the page and the caches of the origin
// are `names` (by default the cache of build `version` of the page's own copy alone).
async function waitOffline(page, version, names = [cacheName(page.url(), version)]) {
  await waitInPage(page, async (wanted) => {
    const keys = (await caches.keys()).sort();
    return navigator.serviceWorker.controller !== null && JSON.stringify(keys) === JSON.stringify(wanted);
  }, [...names].sort(), `the caches ${names.join(', ')} alone`);
}

// The browser's check for a new build of the site. Asked from a page of the
// site that does not run the game: in headless Chromium an update asked while
// the game runs (by the page or by the browser after a navigation) waits and
// never starts.
async function checkForBuild(context, url) {
  const page = await context.newPage();
  try {
    await page.goto(url + 'manifest.webmanifest');
    const result = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      try {
        await registration.update();
      } catch (error) {
        return String(error);
      }
      return 'checked';
    });
    assert.equal(result, 'checked');
  } finally {
    await page.close();
  }
}

async function cachedText(page, name) {
  return page.evaluate(async (file) => {
    const response = await caches.match(new URL(file, location.href).href);
    return response ? response.text() : null;
  }, name);
}

// A game that plays: START clicked, targets on the picture.
async function startsAGame(page) {
  const p = await h.pageCoordinates(page, 320, 55);
  await page.mouse.click(p.x, p.y);
  let targets = [];
  for (let tries = 0; tries < 100 && targets.length < 1; ++tries) {
    const now = await page.evaluate(() => window.plinkhaven.framesShown);
    await h.waitFrames(page, now + 2);
    targets = h.findTargets(await h.picture(page));
  }
  assert.ok(targets.length >= 1, 'no target appeared after START');
}

test('Chromium finds the site installable: manifest, icons, service worker, favicon and description', async () => {
  const server = await startServer(site);
  try {
    // A profile of its own: Chromium installs nothing from a private window.
    const browser = await h.launch();
    try {
      const context = browser.context;
      const page = await openGame(context, server.url);
      await waitOffline(page, siteFiles(site).version);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'installability errors');
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], 'manifest errors');
      const parsed = JSON.parse(manifest.data);
      assert.equal(parsed.name, 'Plinkhaven');
      assert.equal(parsed.orientation, 'landscape');
      // Each icon is a PNG of the size it claims.
      for (const icon of parsed.icons) {
        const bytes = fs.readFileSync(path.join(site, icon.src));
        const [w, hgt] = [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
        assert.equal(`${w}x${hgt}`, icon.sizes, icon.src);
      }
      const sizes = parsed.icons.map((icon) => icon.sizes);
      assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), `icons: ${sizes}`);
      const head = await page.evaluate(() => ({
        icon: document.querySelector('link[rel="icon"]').href,
        description: document.querySelector('meta[name="description"]').content,
        theme: document.querySelector('meta[name="theme-color"]').content,
      }));
      const favicon = await page.evaluate(async (url) => {
        const response = await fetch(url);
        return { ok: response.ok, type: response.headers.get('Content-Type'), size: (await response.arrayBuffer()).byteLength };
      }, head.icon);
      assert.ok(favicon.ok && favicon.type === 'image/png' && favicon.size > 100, `favicon ${JSON.stringify(favicon)}`);
      assert.ok(head.description.length > 40, 'no real description');
      assert.match(head.theme, /^#[0-9a-f]{6}$/i);
    } finally {
      await browser.close();
    }
  } finally {
    await server.stop();
  }
});

test('after one visit the site reloads and plays with the network off', async () => {
  const dir = copySite();
  const server = await startServer(dir);
  try {
    await withChromium(async (browser) => {
      const context = await browser.newContext();
      const page = await openGame(context, server.url + '?seed=4');
      await waitOffline(page, siteFiles(dir).version);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
      });
      const asked = server.requests.length;
      // The network is off for the page; the server stopping too leaves no doubt.
      await server.stop();
      await page.reload();
      await h.waitFrames(page, 5);
      await startsAGame(page);
      assert.equal(server.requests.length, asked, 'the offline page reached the server');
      // Another address of the same page (a seed) is the same page.
      await page.goto(server.url + '?seed=9');
      await h.waitFrames(page, 5);
      await context.close();
    });
  } finally {
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('two copies of the site on one host keep their own caches, and each plays with the network off', async () => {
  // A stable copy and a test copy in two folders of the same host, two builds.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-sites-'));
  const copies = ['stable', 'test'].map((name) => {
    const copy = copySite();
    fs.renameSync(copy, path.join(dir, name));
    return path.join(dir, name);
  });
  // A plain static host (scripts/web-serve.py serves one site, not a folder of them).
  const { server, url: host } = await h.serve(dir);
  const stop = () => {
    server.close();
    server.closeAllConnections();
  };
  try {
    await withChromium(async (browser) => {
      const context = await browser.newContext();
      const versions = [siteFiles(copies[0]).version, rebuild(copies[1], 'the test copy')];
      assert.notEqual(versions[0], versions[1]);
      const urls = ['stable/', 'test/'].map((folder) => host + folder);
      const names = urls.map((url, i) => cacheName(url, versions[i]));
      // A leftover of a build that did not put its folder into its cache's name
      // (made from a page of the site that starts no worker) goes with the first.
      const before = await context.newPage();
      await before.goto(urls[0] + 'manifest.webmanifest');
      await before.evaluate(() => caches.open('plinkhaven-0123456789abcdef'));
      await before.close();
      const stable = await openGame(context, urls[0]);
      await waitOffline(stable, versions[0]);
      await stable.close();
      const other = await openGame(context, urls[1]);
      await waitOffline(other, versions[1], names);
      await other.close();

      stop(); // no network for either copy from here on
      for (const url of urls) {
        const page = await openGame(context, url);
        await startsAGame(page);
        await page.close();
      }
      await context.close();
    });
  } finally {
    stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a new build replaces the old cache whole, and a half-uploaded one is never used', async () => {
  const dir = copySite();
  const server = await startServer(dir);
  try {
    await withChromium(async (browser) => {
      const context = await browser.newContext();
      const oldVersion = siteFiles(dir).version;
      const page = await openGame(context, server.url);
      await waitOffline(page, oldVersion);

      // A new build on the server. The browser looks for it on its own (here
      // asked from a page of the site without the game, see checkForBuild);
      // it takes over, the old cache goes, and the page already playing goes on
      // (the same page: it keeps the build it loaded). Reloaded before the new
      // build has taken over, the page would be loading while it does (another
      // test) or, in Chromium, may keep the new worker waiting for as long as it
      // plays.
      const newVersion = rebuild(dir, 'build two');
      assert.notEqual(newVersion, oldVersion);
      await page.evaluate(() => { window.playedBefore = true; });
      await checkForBuild(context, server.url);
      await waitOffline(page, newVersion);
      assert.deepEqual(await page.evaluate(() => [window.playedBefore, window.plinkhaven.running]), [true, true],
        'the page playing was not left alone');
      // Loaded again, the page plays the new build.
      await page.reload();
      await h.waitFrames(page, 5);
      assert.match(await cachedText(page, 'plinkhaven.css'), /build two/);
      assert.match(await page.evaluate(() => fetch('plinkhaven.css').then((r) => r.text())), /build two/);

      // A third build whose service worker is on the server before the rest of
      // its files: its check fails, and the whole of build two stays in use.
      const twoCss = fs.readFileSync(path.join(dir, 'plinkhaven.css'));
      rebuild(dir, 'build three');
      fs.writeFileSync(path.join(dir, 'plinkhaven.css'), twoCss);
      fs.rmSync(path.join(dir, 'plinkhaven.css.gz'), { force: true });
      const asked = server.requests.length;
      await checkForBuild(context, server.url);
      // Its install asks for every file (the answer to update() may come first).
      const tried = Date.now() + 30000;
      while (!server.requests.slice(asked).includes('/plinkhaven.wasm')) {
        assert.ok(Date.now() < tried, 'the third build was never tried');
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await waitInPage(page, async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return !registration.installing && !registration.waiting;
      }, null, 'the third build\'s worker giving up');
      await page.reload();
      await h.waitFrames(page, 5);
      await waitInPage(page, async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return !registration.installing && !registration.waiting;
      }, null, 'the third build\'s worker giving up');
      assert.deepEqual(await page.evaluate(() => caches.keys()), [cacheName(server.url, newVersion)]);
      assert.match(await cachedText(page, 'plinkhaven.css'), /build two/);
      await context.close();
    });
  } finally {
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a page still loading when a new build takes over starts no program until it has loaded again', async () => {
  const dir = copySite();
  const server = await startServer(dir);
  try {
    await withChromium(async (browser) => {
      const context = await browser.newContext();
      const first = await openGame(context, server.url);
      await waitOffline(first, siteFiles(dir).version);
      await first.close();

      // The next page's two downloads wait (once per tab) until build two has
      // taken over, so that the page is still loading then; once the page has
      // read both, it says how far it went (in the console: the test cannot
      // evaluate in a page whose navigation is held).
      const page = await context.newPage();
      page.on('pageerror', (error) => console.error('page error:', error.message));
      await page.addInitScript(() => {
        if (sessionStorage.getItem('wasm-held')) return;
        sessionStorage.setItem('wasm-held', 'yes');
        let release;
        const released = new Promise((resolve) => { release = resolve; });
        // Let go once the page's own listener (registered later) has asked for its reload.
        navigator.serviceWorker.addEventListener('controllerchange', () => setTimeout(release, 0));
        const sayHowFar = () => console.log('held page: ' + JSON.stringify({
          program: document.querySelector('script[src="plinkhaven.js"]') !== null,
          running: window.plinkhaven.running,
          frames: window.plinkhaven.framesShown,
        }));
        const held = ['plinkhaven.wasm', 'plinkhaven.data'];
        let unread = held.length;
        const fetchFromPage = window.fetch;
        window.fetch = async (input, init) => {
          if (!held.some((name) => String(input).endsWith(name))) return fetchFromPage(input, init);
          await released;
          const response = await fetchFromPage(input, init);
          const bytes = new Uint8Array(await response.arrayBuffer());
          let isSent = false;
          const body = new ReadableStream({
            pull(controller) {
              if (!isSent) {
                isSent = true;
                controller.enqueue(bytes);
                return;
              }
              controller.close();
              // What the page does with its downloads runs before this.
              if (--unread === 0) setTimeout(sayHowFar, 0);
            },
          });
          return new Response(body, { status: response.status, headers: response.headers });
        };
      });
      await page.goto(server.url);
      assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true,
        'the old build\'s worker does not control the page');

      // The page's own reload goes to the network, where the test holds it: a
      // reload that takes long to come, as on a busy machine.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.setBypassServiceWorker', { bypass: true });
      let reload = null;
      const isPage = (url) => url.pathname === '/';
      await page.route(isPage, (route) => { reload = route; });

      // Its downloads end while the reload is on its way: the program must not start.
      const howFar = page.waitForEvent('console', { predicate: (m) => m.text().startsWith('held page: '), timeout: 60000 });
      rebuild(dir, 'build two');
      await checkForBuild(context, server.url);
      const meanwhile = JSON.parse((await howFar).text().slice('held page: '.length));
      assert.deepEqual(meanwhile, { program: false, running: false, frames: 0 });
      const asked = Date.now() + 30000;
      while (reload === null) {
        assert.ok(Date.now() < asked, 'the page did not load again for the new build');
        await new Promise((resolve) => setTimeout(resolve, 50));
      }

      // Once the page has come again, the new build plays.
      await page.unroute(isPage);
      await reload.continue();
      await h.waitFrames(page, 5);
      assert.match(await page.evaluate(() => fetch('plinkhaven.css').then((r) => r.text())), /build two/);
      await context.close();
    });
  } finally {
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the data package holds the shipped pictures and nothing else', () => {
  const loader = fs.readFileSync(path.join(site, 'plinkhaven.js'), 'utf8');
  const packed = [...loader.matchAll(/"filename":\s*"([^"]+)","start":\s*(\d+),"end":\s*(\d+)/g)]
    .map((m) => ({ name: m[1], start: Number(m[2]), end: Number(m[3]) }));
  assert.ok(packed.length > 0, 'no file list in plinkhaven.js');
  const pictures = fs.readdirSync(path.join(root, 'data')).filter((name) => name.endsWith('.png')).sort();
  assert.deepEqual(packed.map((f) => f.name).sort(), pictures.map((name) => `/shipped/${name}`));
  // Each packed file is the picture, byte for byte, and the package has nothing more.
  const data = fs.readFileSync(path.join(site, 'plinkhaven.data'));
  let total = 0;
  for (const f of packed) {
    const original = fs.readFileSync(path.join(root, 'data', path.basename(f.name)));
    assert.ok(data.subarray(f.start, f.end).equals(original), f.name);
    total += f.end - f.start;
  }
  assert.equal(data.length, total, 'the package holds bytes of no picture');
});

// Asks the server for a path, sent as it is (no clean-up of dots), with the given request headers.
function get(url, headers = {}) {
  const base = new URL(url);
  const raw = url.slice(base.origin.length);
  return new Promise((resolve, reject) => {
    http.get({ host: base.hostname, port: base.port, path: raw, headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

test('scripts/web-serve.py sends the gzip copies with the right headers, and only the site', async () => {
  const server = await startServer(site);
  try {
    const cases = [
      // [path, Accept-Encoding, status, Content-Type, compressed]
      ['', 'gzip, deflate, br', 200, 'text/html; charset=utf-8', true],
      ['plinkhaven.wasm', 'gzip', 200, 'application/wasm', true],
      ['plinkhaven.wasm', '', 200, 'application/wasm', false],
      ['plinkhaven.wasm', 'gzip;q=0, br', 200, 'application/wasm', false],
      ['plinkhaven.js', 'br, gzip;q=0.5', 200, 'text/javascript; charset=utf-8', true],
      ['sw.js', 'gzip', 200, 'text/javascript; charset=utf-8', true],
      ['manifest.webmanifest', 'gzip', 200, 'application/manifest+json', true],
      ['icon-192.png', 'gzip', 200, 'image/png', false],
      ['plinkhaven.wasm.gz', 'gzip', 404, null, false],
      ['../CMakeCache.txt', 'gzip', 404, null, false],
      ['%2e%2e/CMakeCache.txt', 'gzip', 404, null, false],
      ['nothing.js', 'gzip', 404, null, false],
    ];
    for (const [name, encoding, status, type, compressed] of cases) {
      const what = `${name || '/'} with "${encoding}"`;
      const response = await get(server.url + name, encoding ? { 'Accept-Encoding': encoding } : {});
      assert.equal(response.status, status, what);
      if (status !== 200) continue;
      assert.equal(response.headers['content-type'], type, what);
      assert.equal(response.headers['content-encoding'], compressed ? 'gzip' : undefined, what);
      assert.equal(response.headers['cache-control'], 'no-cache', what);
      assert.match(response.headers.vary || '', /Accept-Encoding/, what);
      const body = compressed ? zlib.gunzipSync(response.body) : response.body;
      assert.ok(body.equals(fs.readFileSync(path.join(site, name || 'index.html'))), what);
      // Asked again with its tag: nothing is sent.
      const again = await get(server.url + name, { 'Accept-Encoding': encoding, 'If-None-Match': response.headers.etag });
      assert.equal(again.status, 304, `${what}, again`);
    }
    // Mistakes in its command line are said, not thrown.
    const refusals = [
      [[site, 'abc'], 2, /'abc' is no port number/],
      [[site, '70000'], 2, /'70000' is no port number/],
      [[path.join(site, 'nothing')], 1, /no built site in/],
      [[site, new URL(server.url).port], 1, /cannot serve on 127\.0\.0\.1 port \d+/],
    ];
    for (const [args, status, message] of refusals) {
      const run = spawnSync(python, [serveScript, ...args], { encoding: 'utf8', timeout: 10000 });
      assert.equal(run.status, status, args.join(' '));
      assert.match(run.stderr, message, args.join(' '));
      assert.doesNotMatch(run.stderr, /Traceback/, args.join(' '));
    }
    // What a first visit downloads, compressed.
    let bytes = 0;
    for (const name of Object.keys(siteFiles(site).files)) {
      bytes += (await get(server.url + name, { 'Accept-Encoding': 'gzip' })).body.length;
    }
    const plain = Object.keys(siteFiles(site).files).reduce((sum, name) => sum + fs.statSync(path.join(site, name)).size, 0);
    console.log(`the whole site: ${(bytes / 1e6).toFixed(2)} MB compressed, ${(plain / 1e6).toFixed(2)} MB plain`);
    assert.ok(bytes < plain * 0.8, 'the site is hardly compressed');
  } finally {
    await server.stop();
  }
});

// Page sizes from 9:21 portrait to 21:9 landscape. Every control the page shows
// stays off the picture, on the page, off the other controls and off the notice,
// and is at least 44 CSS px across.
const kPhoneLike = { hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
const kLayouts = [
  ['phone portrait 9:21', { viewport: { width: 360, height: 840 }, ...kPhoneLike }],
  ['phone portrait 9:16', { viewport: { width: 360, height: 640 }, ...kPhoneLike }],
  ['small phone portrait', { viewport: { width: 320, height: 568 }, ...kPhoneLike }],
  ['narrowest phone portrait', { viewport: { width: 280, height: 653 }, ...kPhoneLike }],
  ['phone landscape 19.5:9', { viewport: { width: 844, height: 390 }, ...kPhoneLike }],
  ['small phone landscape', { viewport: { width: 568, height: 320 }, ...kPhoneLike }],
  ['phone landscape 21:9', { viewport: { width: 840, height: 360 }, ...kPhoneLike }],
  ['tablet 4:3 landscape', { viewport: { width: 1024, height: 768 }, ...kPhoneLike }],
  ['tablet 4:3 portrait', { viewport: { width: 768, height: 1024 }, ...kPhoneLike }],
  ['21:9 touch screen', { viewport: { width: 1680, height: 720 }, hasTouch: true }],
  ['21:9 screen, mouse', { viewport: { width: 2560, height: 1080 } }],
  ['4:3 screen, mouse', { viewport: { width: 1024, height: 768 } }],
  ['tablet 4:3 with the storage notice', { viewport: { width: 1024, height: 768 }, ...kPhoneLike }, 'notice'],
  ['small phone portrait with the storage notice', { viewport: { width: 320, height: 568 }, ...kPhoneLike }, 'notice'],
];

function overlaps(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

test('no control covers the picture, and each is at least 44 px, at every page size', async () => {
  const server = await startServer(site);
  const report = [];
  try {
    await withChromium(async (browser) => {
      for (const [name, options, extra] of kLayouts) {
        const context = await browser.newContext(options);
        if (extra === 'notice') {
          await context.addInitScript(() => {
            Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('blocked', 'SecurityError'); } });
          });
        }
        const page = await openGame(context, server.url, 3);
        if (options.hasTouch) {
          // A first touch shows the controls where the pointer is not coarse.
          const picture = await page.evaluate(() => window.plinkhaven.pictureRect().toJSON());
          await page.touchscreen.tap(picture.left + 2, picture.bottom - 2);
        }
        const seen = await page.evaluate(() => {
          const rect = (element) => {
            const r = element.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
          };
          const shown = (element) => element.getClientRects().length > 0;
          const notice = document.getElementById('notice');
          return {
            picture: rect(document.getElementById('screen')),
            notice: shown(notice) ? rect(notice) : null,
            controls: [...document.querySelectorAll('#toolbar button, [data-control]')].filter(shown)
              .map((button) => ({ name: button.getAttribute('aria-label'), ...rect(button) })),
            layout: window.plinkhaven.layout,
          };
        });
        const { width, height } = options.viewport;
        const expected = options.hasTouch ? 10 : 3; // the toolbar, and the cross, HOME, PLUS and A
        assert.equal(seen.controls.length, expected, `${name}: controls shown`);
        if (extra === 'notice') assert.ok(seen.notice, `${name}: no notice`);
        const touching = [];
        for (const c of seen.controls) {
          assert.ok(c.width >= 44 && c.height >= 44, `${name}: ${c.name} is ${c.width}x${c.height}`);
          assert.ok(c.left >= 0 && c.top >= 0 && c.right <= width && c.bottom <= height, `${name}: ${c.name} off the page`);
          if (overlaps(c, seen.picture)) touching.push(c.name);
          if (seen.notice) assert.ok(!overlaps(c, seen.notice), `${name}: the notice covers ${c.name}`);
          for (const other of seen.controls) {
            if (other !== c) assert.ok(!overlaps(c, other), `${name}: ${c.name} covers ${other.name}`);
          }
        }
        assert.deepEqual(touching, [], `${name}: controls over the picture`);
        if (seen.notice) assert.ok(!overlaps(seen.notice, seen.picture), `${name}: the notice covers the picture`);
        // The picture stays the largest part of the page, whole and on it.
        const p = seen.picture;
        assert.ok(p.left >= 0 && p.top >= 0 && p.right <= width && p.bottom <= height, `${name}: picture off the page`);
        assert.ok(Math.abs(p.width * 3 - p.height * 4) <= 4, `${name}: the picture is not 4:3`);
        const share = (p.width * p.height) / (width * height);
        report.push(`${name} ${width}x${height}: picture ${p.width}x${p.height} (${Math.round(share * 100)} %), ${seen.layout}`);
        assert.ok(p.width >= Math.min(width, (height * 4) / 3) * 0.6, `${name}: the picture shrank to ${p.width}x${p.height}`);
        await context.close();
      }
    });
  } finally {
    console.log(report.join('\n'));
    await server.stop();
  }
});
