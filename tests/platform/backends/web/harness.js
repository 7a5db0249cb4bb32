// What the browser tests and the benchmark share: a static server for the built
// site (and for test files), Debian's chromium in headless mode, and helpers that
// read the game's picture out of the page.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const os = require('node:os');
const { chromium } = require('playwright-core');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.script': 'text/plain; charset=utf-8',
};

// Serves `siteDir` at / and `extraDir` (if any) at /extra/, on a free loopback port.
// With isIsolated the pages are cross-origin isolated (the two headers a static
// host may add), which gives the benchmark's clocks 5 µs steps instead of 100 µs.
async function serve(siteDir, extraDir, { isIsolated = false } = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let base = siteDir;
    let name = decodeURIComponent(url.pathname);
    if (extraDir && name.startsWith('/extra/')) {
      base = extraDir;
      name = name.slice('/extra'.length);
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(base, path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    if (!file.startsWith(base) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Content-Length': fs.statSync(file).size,
      'Cache-Control': 'no-store',
      ...(isIsolated ? { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } : {}),
    });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

const kChromiumFlags = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
];

// Debian's chromium, headless, with a profile of its own that is removed afterwards.
async function launch(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'plinkhaven-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.PLINKHAVEN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: kChromiumFlags,
    viewport: { width: 1024, height: 768 },
    ...options,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits until the game has shown `frames` pictures.
async function openGame(context, url, frames = 1, timeout = 60000) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await waitFrames(page, frames, timeout);
  return page;
}

async function waitFrames(page, frames, timeout = 60000) {
  await page.waitForFunction((n) => window.plinkhaven && window.plinkhaven.framesShown >= n, frames,
    { timeout, polling: 50 });
}

// The picture the game presented last, as RGBA bytes.
async function picture(page) {
  // Sent as base64: an array of a million numbers is slow to pass across.
  const base64 = await page.evaluate(() => {
    const bytes = window.plinkhaven.picture();
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// A PNG file decoded by the browser into RGBA bytes.
async function decodePng(page, file) {
  const base64 = fs.readFileSync(file).toString('base64');
  return Buffer.from(await page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, base64), 'base64');
}

// Page coordinates of the game's drawing coordinates (x, y) in the laid-out picture.
async function pageCoordinates(page, x, y) {
  const rect = await page.evaluate(() => {
    const r = window.plinkhaven.pictureRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  // Drawing x 0..639 spans the 640 columns; drawing y -37..510 spans the 480 lines.
  const column = (x * 640) / 639;
  const line = ((y + 37) * 480) / 547;
  return { x: rect.left + (column * rect.width) / 640, y: rect.top + (line * rect.height) / 480 };
}

// Centres (framebuffer pixels) of the red bullseyes of the targets in a picture.
function findTargets(rgba) {
  const isRed = (i) => rgba[i] > 170 && rgba[i + 1] < 90 && rgba[i + 2] < 90;
  const step = 4;
  const found = [];
  const cells = [];
  for (let y = 40; y < 460; y += step) {
    for (let x = 0; x < 640; x += step) {
      if (isRed((y * 640 + x) * 4)) cells.push([x, y]);
    }
  }
  // Group red samples into blobs of at most a target's size.
  for (const [x, y] of cells) {
    const blob = found.find((b) => Math.abs(b.x / b.n - x) < 45 && Math.abs(b.y / b.n - y) < 45);
    if (blob) {
      blob.x += x;
      blob.y += y;
      blob.n += 1;
    } else {
      found.push({ x, y, n: 1 });
    }
  }
  return found.filter((b) => b.n >= 20).map((b) => ({ x: b.x / b.n, y: b.y / b.n, samples: b.n }));
}

// Framebuffer pixel to drawing coordinates (the inverse of the projection above).
function drawingOf(column, line) {
  return { x: (column * 639) / 640, y: (line * 547) / 480 - 37 };
}

function differingPixels(a, b) {
  let count = 0;
  let maxLevel = 0;
  for (let i = 0; i < a.length; i += 4) {
    let differs = false;
    for (let c = 0; c < 4; ++c) {
      const d = Math.abs(a[i + c] - b[i + c]);
      if (d) {
        differs = true;
        maxLevel = Math.max(maxLevel, d);
      }
    }
    if (differs) ++count;
  }
  return { count, maxLevel };
}

// Runs `body` with a fresh browser's context and closes the browser however it ends.
async function withBrowser(body, options) {
  const browser = await launch(options);
  try {
    await body(browser.context);
  } finally {
    await browser.close();
  }
}

// Pages of the context as in a browser set to keep no site data: every use of
// the tab's storage and of the card's throws.
async function blockSiteData(context) {
  await context.addInitScript(() => {
    for (const name of ['sessionStorage', 'localStorage', 'indexedDB']) {
      Object.defineProperty(window, name, { get() { throw new DOMException('site data is blocked', 'SecurityError'); } });
    }
  });
}

module.exports = {
  blockSiteData,
  serve, launch, withBrowser, openGame, waitFrames, picture, decodePng, pageCoordinates, findTargets, drawingOf, differingPixels,
  kChromiumFlags,
};
