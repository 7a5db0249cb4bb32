// The page around the game: lays the 4:3 picture out, turns the browser's events
// into calls of the program's web_* functions, keeps the card in IndexedDB, and
// shows the pause, storage and end screens. Loaded before plinkhaven.js, which
// reads the Module object set up here.
'use strict';

(function () {
  const stage = document.getElementById('stage');
  // The console's picture, exactly as presented: the browser scales the canvas to
  // its place on the page, which costs far less than redrawing it at device pixels.
  const screen = document.getElementById('screen');
  screen.width = 640;
  screen.height = 480;
  const pictureContext = screen.getContext('2d', { alpha: false });
  let devicePixels = { width: 640, height: 480 }; // the picture's size on the screen
  const params = new URLSearchParams(location.search);
  // An option given twice takes its last value, as on the command line.
  const param = (name) => {
    const values = params.getAll(name);
    return values.length > 0 ? values[values.length - 1] : null;
  };
  const cardFolder = '/card';
  const scriptFile = '/input.script';

  let isRunning = false;
  let hasStarted = false; // the program has all its files and runs
  let hasEnded = false;
  let isRestarting = false;
  // Paused while the tab is hidden, while the window has lost the focus (as the
  // native window does) and while the page asks the player something.
  const pauseReasons = { hidden: document.hidden, blurred: false, asking: false };
  let isPaused = document.hidden;
  let pausedWaiters = [];
  let storageWorks = true;
  let storageKept = null; // what the browser answered when asked to keep the storage
  let cardOperations = 0; // storage work queued or running
  let framesShown = 0;
  // Where each of the last frames' time went, in milliseconds, for the benchmark:
  // the game's own work, handing its picture to the canvas, and Asyncify's
  // unwinding (into the wait) and rewinding (out of it).
  // Each kind is a ring of the last kTimedFrames: noting a frame costs the same
  // after hours of play as in the first minute.
  const kTimedFrames = 20000;
  const timedRing = () => ({ values: new Float64Array(kTimedFrames), count: 0 });
  const frameTimes = { work: timedRing(), handOver: timedRing(), unwind: timedRing(), rewind: timedRing() };
  function noteTime(kind, milliseconds) {
    const ring = frameTimes[kind];
    ring.values[ring.count % kTimedFrames] = milliseconds;
    ++ring.count;
  }
  // The ring's frames, oldest first.
  function timesOf(ring) {
    const kept = Math.min(ring.count, kTimedFrames);
    const list = new Array(kept);
    for (let i = 0; i < kept; ++i) list[i] = ring.values[(ring.count - kept + i) % kTimedFrames];
    return list;
  }
  let wokeAt = 0; // when the last wait's timer fired
  let lastLayout = '';
  let exitStatus = null;
  // Faults of the page itself (a script that cannot be read): always shown.
  let layoutName = '';
  const errors = [];
  // What the program wrote to stderr: shown only when it ended with a fault.
  const programSaid = [];

  // The page's state, for tests and the curious.
  const state = {
    get framesShown() { return framesShown; },
    get running() { return isRunning; },
    get ended() { return hasEnded && !isRestarting; }, // a Reset's end is no end: the page loads anew
    get exitStatus() { return exitStatus; },
    get storageWorks() { return storageWorks; },
    get storageKept() { return storageKept; },
    get offlineError() { return offlineError; },
    get syncing() { return cardOperations > 0; },
    get audioState() { return audio ? audio.state : 'none'; },
    frameTimes() {
      const copy = {};
      for (const kind in frameTimes) copy[kind] = timesOf(frameTimes[kind]);
      return copy;
    },
    picture() { return pictureContext.getImageData(0, 0, screen.width, screen.height).data; },
    // Where the picture sits in the page, in CSS pixels, and how the controls stand around it.
    pictureRect() { return screen.getBoundingClientRect(); },
    get layout() { return layoutName; },
    get muted() { return isMuted; },
    get paused() { return isPaused; },
  };
  window.plinkhaven = state;

  // Calls the program's web_NAME at once and gives its answer. Not through
  // ccall: while the program waits between frames, ccall hands back a promise
  // instead of the answer, and leaves the runtime believing something is still
  // pending, so that the program's end would go unnoticed.
  function call(name, args) {
    if (!isRunning) return 0;
    const stack = Module.stackSave();
    try {
      const values = args.map((value) => {
        if (typeof value !== 'string') return value;
        const size = value.length * 4 + 1;
        const at = Module.stackAlloc(size);
        Module.stringToUTF8(value, at, size);
        return at;
      });
      return Module['_web_' + name](...values);
    } finally {
      Module.stackRestore(stack);
    }
  }

  // ---- Layout: the largest 4:3 picture that no control covers. The controls
  // stand in columns beside the picture or in bands above and below it, whichever
  // leaves the larger picture at this page's size.
  const toolbar = document.getElementById('toolbar');
  const touchLeft = document.getElementById('touch-left');
  const touchRight = document.getElementById('touch-right');
  const kMargin = 8; // around every control, so none touches the picture or the page's edge

  function safeInsets() {
    const style = getComputedStyle(document.documentElement);
    const read = (name) => parseFloat(style.getPropertyValue(name)) || 0;
    return { top: read('--safe-top'), right: read('--safe-right'), bottom: read('--safe-bottom'), left: read('--safe-left') };
  }

  function sizeOf(element) {
    return { w: element.offsetWidth, h: element.offsetHeight };
  }

  // The arrangements that fit: each says what it takes from each side of the
  // page and where its controls go.
  function arrangements(area, hasTouch) {
    const m = kMargin;
    const width = area.right - area.left;
    const height = area.bottom - area.top;
    const found = [];
    toolbar.classList.remove('upright');
    const bar = sizeOf(toolbar);
    toolbar.classList.add('upright');
    const upright = sizeOf(toolbar);
    toolbar.classList.remove('upright');
    if (!hasTouch) {
      found.push({
        name: 'beside', bar: 'upright', take: { left: 0, right: upright.w + 2 * m, top: 0, bottom: 0 },
        fits: height >= upright.h + 2 * m,
        place: { toolbar: [area.right - m - upright.w, area.top + m] },
      });
      found.push({
        name: 'above', bar: '', take: { left: 0, right: 0, top: bar.h + 2 * m, bottom: 0 },
        fits: width >= bar.w + 2 * m,
        place: { toolbar: [area.right - m - bar.w, area.top + m] },
      });
      return found;
    }
    const cross = sizeOf(touchLeft);
    touchRight.classList.remove('sideways');
    touchRight.classList.add('upright');
    const buttonsUpright = sizeOf(touchRight);
    touchRight.classList.remove('upright');
    const buttonsTwoColumns = sizeOf(touchRight);
    touchRight.classList.add('sideways');
    const buttonsSideways = sizeOf(touchRight);
    touchRight.classList.remove('sideways');
    // Columns: the toolbar over the cross at the left, HOME, PLUS and A at the
    // right, one over the other where the height allows (the narrowest column).
    const leftColumn = Math.max(bar.w, cross.w);
    const isUpright = height >= buttonsUpright.h + 2 * m;
    const buttons = isUpright ? buttonsUpright : buttonsTwoColumns;
    found.push({
      name: 'beside', bar: '', buttons: isUpright ? 'upright' : '',
      take: { left: leftColumn + 2 * m, right: buttons.w + 2 * m, top: 0, bottom: 0 },
      fits: height >= bar.h + cross.h + 3 * m && height >= buttons.h + 2 * m,
      place: {
        toolbar: [area.left + m + (leftColumn - bar.w) / 2, area.top + m],
        left: [area.left + m + (leftColumn - cross.w) / 2, area.bottom - m - cross.h],
        right: [area.right - m - buttons.w, area.bottom - m - buttons.h],
      },
    });
    // Bands: the cross and the buttons below the picture, the toolbar between
    // them where the width allows, above the picture otherwise.
    const band = Math.max(cross.h, buttonsSideways.h) + 2 * m;
    // Centred, so it needs the wider of the two groups' room on both sides.
    const together = 2 * Math.max(cross.w, buttonsSideways.w) + bar.w + 4 * m <= width;
    found.push({
      name: 'below', bar: '', buttons: 'sideways',
      take: { left: 0, right: 0, top: together ? 0 : bar.h + 2 * m, bottom: Math.max(band, together ? bar.h + 2 * m : 0) },
      fits: cross.w + buttonsSideways.w + 3 * m <= width,
      place: {
        toolbar: together ? [area.left + (width - bar.w) / 2, area.bottom - m - bar.h] : [area.right - m - bar.w, area.top + m],
        left: [area.left + m, area.bottom - m - cross.h],
        right: [area.right - m - buttonsSideways.w, area.bottom - m - buttonsSideways.h],
      },
    });
    // The narrowest phones, too narrow for the cross and the buttons side by side:
    // the buttons in a row below the picture, the cross below them at the left.
    found.push({
      name: 'stacked', bar: '', buttons: 'sideways',
      take: { left: 0, right: 0, top: bar.h + 2 * m, bottom: cross.h + buttonsSideways.h + 3 * m },
      // With room left for a picture of at least 120 x 90.
      fits: Math.max(cross.w, buttonsSideways.w, bar.w) + 2 * m <= width &&
        height - (bar.h + 2 * m) - (cross.h + buttonsSideways.h + 3 * m) >= 90,
      place: {
        toolbar: [area.right - m - bar.w, area.top + m],
        left: [area.left + m, area.bottom - m - cross.h],
        right: [area.right - m - buttonsSideways.w, area.bottom - 2 * m - cross.h - buttonsSideways.h],
      },
    });
    return found;
  }

  // The largest 4:3 picture inside `free`, as near the middle of `area` as it may be.
  function pictureIn(free, area) {
    const width = Math.max(0, free.right - free.left);
    const height = Math.max(0, free.bottom - free.top);
    let w, h;
    if (width * 3 <= height * 4) {
      w = Math.floor(width);
      h = Math.floor(width * 3 / 4);
    } else {
      h = Math.floor(height);
      w = Math.floor(height * 4 / 3);
    }
    const clamp = (value, low, high) => Math.min(Math.max(value, low), high);
    const x = Math.floor(clamp((area.left + area.right - w) / 2, free.left, free.right - w));
    const y = Math.floor(clamp((area.top + area.bottom - h) / 2, free.top, free.bottom - h));
    return { x, y, w: Math.max(1, w), h: Math.max(1, h) };
  }

  function layout() {
    const notice = document.getElementById('notice');
    const safe = safeInsets();
    const area = {
      left: safe.left,
      right: window.innerWidth - safe.right,
      top: notice.hidden ? safe.top : Math.max(safe.top, notice.offsetHeight),
      bottom: window.innerHeight - safe.bottom,
    };
    const hasTouch = !touchLeft.hidden;
    let best = null;
    for (const way of arrangements(area, hasTouch)) {
      if (!way.fits) continue;
      const free = {
        left: area.left + way.take.left, right: area.right - way.take.right,
        top: area.top + way.take.top, bottom: area.bottom - way.take.bottom,
      };
      const rect = pictureIn(free, area);
      if (!best || rect.w > best.rect.w) best = { way, rect };
    }
    // A page too small for any arrangement: the picture alone, the controls where they fit best.
    if (!best) best = { way: arrangements(area, hasTouch)[0], rect: pictureIn(area, area) };
    const { way, rect } = best;
    toolbar.classList.toggle('upright', way.bar === 'upright');
    touchRight.classList.toggle('sideways', way.buttons === 'sideways');
    touchRight.classList.toggle('upright', way.buttons === 'upright');
    const put = (element, at) => {
      if (!at) return;
      element.style.left = Math.round(at[0]) + 'px';
      element.style.top = Math.round(at[1]) + 'px';
    };
    put(toolbar, way.place.toolbar);
    if (hasTouch) {
      put(touchLeft, way.place.left);
      put(touchRight, way.place.right);
    }
    layoutName = way.name;
    const ratio = window.devicePixelRatio || 1;
    const key = [rect.w, rect.h, rect.x, rect.y, ratio].join();
    if (key === lastLayout) return;
    lastLayout = key;
    screen.style.left = rect.x + 'px';
    screen.style.top = rect.y + 'px';
    screen.style.width = rect.w + 'px';
    screen.style.height = rect.h + 'px';
    devicePixels = { width: Math.max(1, Math.round(rect.w * ratio)), height: Math.max(1, Math.round(rect.h * ratio)) };
    // Whole multiples stay crisp; other sizes are smoothed, as in the window.
    const scale = devicePixels.width / 640;
    const isWhole = Math.abs(scale - Math.round(scale)) < 1e-6 && devicePixels.height === 480 * Math.round(scale);
    screen.style.imageRendering = isWhole ? 'pixelated' : 'auto';
  }

  window.addEventListener('resize', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  layout();

  // ---- Pictures and pacing (called by the program).
  // The program's framebuffers, seen in place in its memory: the canvas copies
  // from there, with no copy of the page's own in between. Views of memory that
  // has since grown (and moved) are dropped.
  let pictureViews = new Map();
  let viewedMemory = null;
  function pictureView(address, width, height) {
    if (viewedMemory !== HEAPU8.buffer) {
      pictureViews = new Map();
      viewedMemory = HEAPU8.buffer;
    }
    let view = pictureViews.get(address);
    if (!view || view.width !== width || view.height !== height) {
      if (pictureViews.size >= 8) pictureViews.clear(); // only the game's few framebuffers are shown
      view = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, address, width * height * 4), width, height);
      pictureViews.set(address, view);
    }
    return view;
  }

  // A canvas the browser dropped (to save memory) comes back blank.
  let isCanvasLost = false;
  screen.addEventListener('contextrestored', () => { isCanvasLost = true; });

  // Lines first to last (inclusive) changed since the last picture; the rest of
  // the canvas still shows them.
  function showPicture(address, width, height, first, last) {
    const startedAt = performance.now();
    if (width !== screen.width || height !== screen.height) {
      screen.width = width;
      screen.height = height;
      isCanvasLost = true;
    }
    if (isCanvasLost) {
      isCanvasLost = false;
      first = 0;
      last = height - 1;
    }
    if (last >= first) {
      pictureContext.putImageData(pictureView(address, width, height), 0, 0, 0, first, width, last - first + 1);
    }
    noteTime('handOver', performance.now() - startedAt);
    if (framesShown === 0) {
      document.getElementById('loading').hidden = true;
      performance.mark('plinkhaven-first-frame');
      keepOffline();
    }
    ++framesShown;
  }

  function wait(milliseconds) {
    // Called before Asyncify unwinds the game's stack: a microtask runs once it has.
    const calledAt = performance.now();
    queueMicrotask(() => noteTime('unwind', performance.now() - calledAt));
    return new Promise((resolve) => {
      setTimeout(() => {
        if (!isPaused) {
          wokeAt = performance.now();
          resolve(0);
        } else {
          pausedWaiters.push(() => {
            wokeAt = performance.now();
            resolve(1);
          });
        }
      }, milliseconds);
    });
  }

  function setPaused(reason, paused) {
    pauseReasons[reason] = paused;
    isPaused = pauseReasons.hidden || pauseReasons.blurred || pauseReasons.asking;
    stage.classList.toggle('dimmed', isPaused && isRunning);
    document.getElementById('paused').hidden = !(isPaused && isRunning && !pauseReasons.asking);
    if (!isPaused) {
      const waiters = pausedWaiters;
      pausedWaiters = [];
      waiters.forEach((w) => w());
    }
  }
  // Keys and buttons let go of in another window or tab send no release here:
  // what they held is let go of when the page loses them, as the window does.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) letGo();
    setPaused('hidden', document.hidden);
  });
  window.addEventListener('blur', () => {
    letGo();
    setPaused('blurred', true);
  });
  window.addEventListener('focus', () => setPaused('blurred', false));

  // ---- Offline: the service worker keeps the whole site once the game has
  // started (not before: its downloads would slow the first start). A page still
  // loading when a new build takes over loads again, so that no page ever runs
  // files of two builds; a page already playing has all of its build in memory.
  const hadWorker = !!(navigator.serviceWorker && navigator.serviceWorker.controller);
  let offlineError = null;
  function keepOffline() {
    if (!navigator.serviceWorker || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then((registration) => {
      // A visit looks for a new build at once (the browser alone may wait a while).
      if (hadWorker) return registration.update();
      return undefined;
    }).catch((error) => {
      offlineError = String(error.message || error);
      console.warn('plinkhaven: no offline copy:', error);
    });
  }
  // The reload is only asked for: on a busy machine its page can take a second to
  // come, and this one must not start meanwhile (the game would show, then vanish
  // with what the player did, and its files may be of two builds).
  let isReloadingForBuild = false;
  if (navigator.serviceWorker) {
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!hadWorker || hasStarted) return;
      isReloadingForBuild = true;
      location.reload();
    });
  }

  // ---- The card in IndexedDB.
  let noticeShown = false;
  function storageRefused(why) {
    storageWorks = false;
    if (noticeShown) return;
    noticeShown = true;
    console.warn('plinkhaven: browser storage refused:', why);
    const notice = document.getElementById('notice');
    notice.textContent = why && why.name === 'QuotaExceededError'
      ? 'The browser\'s storage for this site is full: high scores last for this visit only.'
      : 'This browser does not let the game keep data: high scores last for this visit only.';
    notice.hidden = false;
    layout();
    // Long enough to read; the picture takes the whole page again afterwards.
    setTimeout(() => {
      notice.hidden = true;
      layout();
    }, 12000);
  }

  // The tab's work on the storage, one operation at a time.
  let cardChain = Promise.resolve();
  function queueCard(operation) {
    ++cardOperations;
    const result = cardChain.then(operation);
    cardChain = result.then(() => {}, () => {}).then(() => { --cardOperations; });
    return result;
  }
  // A copy between the card and the storage that gets no answer fails after a
  // while, and one whose write the storage aborts (full: over the site's quota)
  // fails at once: Emscripten's storage layer reports neither, and the game would
  // wait for ever on the save. One copy runs at a time (queueCard). A copy that
  // failed may still be under way below: the storage is then refused for the
  // visit (every caller says so), so that no later copy runs beside it, and what
  // it would still bring in is kept off the card (see superviseStorage).
  const kStorageAnswerMs = 10000;
  let failCopyUnderWay = null;
  let isOwnCopy = false;
  function syncfs(populate, answerMs = kStorageAnswerMs) {
    return new Promise((resolve, reject) => {
      let isSettled = false;
      const settle = (error) => {
        if (isSettled) return;
        isSettled = true;
        clearTimeout(timer);
        failCopyUnderWay = null;
        if (error) reject(error);
        else resolve();
      };
      const timer = setTimeout(() => settle(new Error('the storage does not answer')), answerMs);
      failCopyUnderWay = settle;
      isOwnCopy = true;
      try {
        FS.syncfs(populate, settle);
      } finally {
        isOwnCopy = false;
      }
    });
  }
  // The copies above are the only ones: Emscripten also copies the whole card out
  // for each fsync of a card file, outside the tabs' lock and the turn of the
  // copies, and waits for ever on a write the storage aborts. To the game an fsync
  // finds the card's memory as good as stored (the copy after the save follows at
  // once, or the storage is refused and the memory is the card for this visit).
  function superviseStorage() {
    const copy = IDBFS.syncfs;
    IDBFS.syncfs = (mount, populate, callback) => {
      if (!isOwnCopy) {
        callback(null);
        return;
      }
      copy(mount, populate, callback);
    };
    // Once the storage is refused the card's memory is the card: a copy in that
    // outlived its wait must not put the stored (older) files back over it.
    for (const name of ['storeLocalEntry', 'removeLocalEntry']) {
      const change = IDBFS[name];
      IDBFS[name] = (...args) => {
        const callback = args[args.length - 1];
        if (!storageWorks) {
          callback(null);
          return;
        }
        change(...args);
      };
    }
    const getDB = IDBFS.getDB;
    IDBFS.getDB = (name, callback) => getDB(name, (error, db) => {
      if (db && !db.plinkhavenWatched) {
        db.plinkhavenWatched = true;
        const open = db.transaction.bind(db);
        db.transaction = (...args) => {
          const transaction = open(...args);
          transaction.addEventListener('abort', () => {
            if (failCopyUnderWay) failCopyUnderWay(transaction.error || new Error('the storage refused the write'));
          });
          return transaction;
        };
      }
      callback(error, db);
    });
  }

  // After the game changed the card: one copy out to the storage covers every
  // change made before it starts.
  let isSyncQueued = false;
  function syncCard() {
    if (!storageWorks || isSyncQueued) return;
    isSyncQueued = true;
    queueCard(() => {
      isSyncQueued = false;
      return storageWorks ? syncfs(false) : undefined;
    }).catch(storageRefused);
  }

  // Every tab of the site keeps its own copy of the card and copies it out whole,
  // so a tab saving over what another saved meanwhile would lose that score. A
  // save therefore holds a lock shared by the tabs (the Web Locks API) from before
  // the game reads the table back (the others' latest table is taken in first, so
  // the game merges it) until the new table is stored.
  const kCardLockWaitMs = 3000;
  let releaseCardLock = null;
  async function cardClaim() {
    if (!storageWorks) return;
    if (navigator.locks) {
      await new Promise((granted) => {
        const giveUp = new AbortController();
        // A tab that never lets go must not stop this one: save without the lock, as the window does.
        const timer = setTimeout(() => giveUp.abort(), kCardLockWaitMs);
        navigator.locks
          .request('plinkhaven-card', { signal: giveUp.signal }, () => {
            clearTimeout(timer);
            granted();
            return new Promise((release) => { releaseCardLock = release; });
          })
          .catch(granted);
      });
    }
    try {
      await queueCard(() => syncfs(true));
    } catch (error) {
      // Nothing taken in: the game merges with this tab's own table, which from
      // now on is the card for this visit.
      storageRefused(error);
    }
  }
  async function cardRelease() {
    try {
      if (storageWorks) {
        await queueCard(() => syncfs(false));
        keepStorage();
      }
    } catch (error) {
      storageRefused(error);
    }
    if (releaseCardLock) {
      releaseCardLock();
      releaseCardLock = null;
    }
  }

  // Once there is a score worth keeping, the browser is asked not to clear the
  // site's storage when space runs short (it may ask the player, or decide alone).
  let isPersistAsked = false;
  function keepStorage() {
    if (isPersistAsked || !navigator.storage || !navigator.storage.persist) return;
    isPersistAsked = true;
    navigator.storage.persist()
      .then((kept) => { storageKept = kept; })
      .catch((error) => console.warn('plinkhaven: could not ask to keep the storage:', error));
  }

  // Before the program starts: what the Reset that loaded this page handed on.
  function goOnAfterReset() {
    const record = takeHanded(kRestartKey);
    if (!record || record.address !== location.href || !Number.isSafeInteger(record.frame) || record.frame < 0) return;
    Module.ENV.PLINKHAVEN_RESTART_FRAME = String(record.frame);
    if (typeof record.soundLog === 'string' && param('sound-log') !== null) FS.writeFile('/sounds.log', record.soundLog);
  }

  // The card's database is asked for by the page itself (index.html), before the
  // downloads: on a fresh profile opening it is the longest wait before the first
  // frame. The card's copies take that connection when it has the layout the file
  // system's storage makes itself (checked below), and open their own otherwise.
  // Whatever goes wrong here, the card's own opening says it.
  let earlyCardDb = null;
  let isCardOpened = false; // the card's copies have their connection: a later one is closed
  function adoptEarlyCardOpening() {
    const request = window.plinkhavenCardOpening;
    if (!request) return;
    const adopt = () => {
      const db = request.result;
      if (isCardOpened) {
        db.close();
        return;
      }
      db.onversionchange = () => db.close();
      earlyCardDb = db;
    };
    try {
      if (request.readyState === 'done') {
        if (!request.error) adopt();
      } else {
        request.addEventListener('success', adopt);
      }
    } catch (error) {
      // No storage for this page.
    }
  }

  function takeEarlyCardDb() {
    const db = earlyCardDb;
    earlyCardDb = null;
    isCardOpened = true;
    if (!db) return;
    if (db.version === IDBFS.DB_VERSION && db.objectStoreNames.contains(IDBFS.DB_STORE_NAME) && !IDBFS.dbs[cardFolder]) {
      IDBFS.dbs[cardFolder] = db;
    } else {
      db.close();
    }
  }

  function setUpCard() {
    FS.mkdir(cardFolder);
    let isDone = false;
    const done = (error) => {
      if (isDone) return;
      isDone = true;
      if (error) storageRefused(error);
      try {
        FS.mkdirTree(cardFolder + '/apps/Plinkhaven/data');
        // Stored at once: a save takes in the storage's card first, and the game's
        // folder must be part of it.
        syncCard();
      } catch (e) {
        // Already there from an earlier visit.
      }
      removeRunDependency('plinkhaven-card');
    };
    addRunDependency('plinkhaven-card');
    try {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      superviseStorage();
      takeEarlyCardDb();
      FS.mount(IDBFS, {}, cardFolder);
      // A database that never answers (blocked by another tab) must not stop the
      // game: the copy gives up after a while, sooner than a save's.
      syncfs(true, 4000).then(() => done(), done);
    } catch (error) {
      done(error);
    }
  }

  // A script plays the game for whoever opens the address, and its games save high
  // scores, so only this site's own scripts are played (a link could otherwise
  // fill a visitor's table from anywhere). Read no further than the program
  // reads a script: an endless download must not fill the memory.
  const kScriptLimit = 4 * 1024 * 1024;
  async function readScript(url) {
    const source = new URL(url, location.href);
    if (source.origin !== location.origin) {
      throw new Error('the script ' + url + ' is not on this site; only scripts from ' + location.origin + ' are played');
    }
    const response = await fetch(source);
    if (!response.ok) throw new Error('cannot load the script ' + url + ' (' + response.status + ')');
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > kScriptLimit) {
        reader.cancel();
        throw new Error('the script ' + url + ' is larger than ' + kScriptLimit / 1024 / 1024 + ' MiB');
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }
  function fetchScript() {
    const url = param('script');
    if (!url) return;
    addRunDependency('plinkhaven-script');
    readScript(url).then((bytes) => {
      FS.writeFile(scriptFile, bytes);
      removeRunDependency('plinkhaven-script');
    }).catch((error) => {
      errors.push(String(error.message || error));
      removeRunDependency('plinkhaven-script');
    });
  }

  // ---- The command line from the address: ?seed=N, ?script=URL, ?frames=N, ?attachment=KIND.
  function programArguments() {
    const args = ['--sd', cardFolder];
    const seed = param('seed');
    if (seed !== null) args.push('--seed', seed);
    if (param('script')) args.push('--script', scriptFile);
    const frames = param('frames');
    if (frames !== null) args.push('--frames', frames);
    // The sounds played, one line each, kept in the page's memory at /sounds.log (for tests).
    if (param('sound-log') !== null) args.push('--sound-log', '/sounds.log');
    const attachment = param('attachment');
    if (attachment !== null) args.push('--attachment', attachment);
    if (isMuted) args.push('--mute');
    return args;
  }

  // ---- What a Reset hands the page it loads. Kept in this tab's history entry,
  // which a reload keeps even where the browser lets the site keep no data at all
  // (there the tab's storage throws, and a script would start again at each Reset).
  function hand(key, value) {
    try {
      history.replaceState({ ...(history.state || {}), [key]: value }, '');
      return true;
    } catch (error) {
      return false; // too large for the entry
    }
  }
  function handed(key) {
    const state = history.state;
    return state && typeof state === 'object' && key in state ? state[key] : null;
  }
  function takeHanded(key) {
    const value = handed(key);
    if (value !== null) {
      const rest = { ...history.state };
      delete rest[key];
      try {
        history.replaceState(rest, '');
      } catch (error) {
        // Left in the entry: the next load of this entry reads it again (the restart's
        // record names its address and frame, so it is taken for what it is).
      }
    }
    return value;
  }

  // ---- Leaving.
  // A Reset loads the page anew; the program it starts goes on from the frame the
  // last one reached (the rest of a ?script=, the frame count, the sound log), as
  // a restarted native program does. Kept for this tab and this address only.
  const kRestartKey = 'plinkhaven-restart';
  function leave(isRestart, frame) {
    if (isRestart) {
      isRestarting = true;
      let soundLog = null;
      if (param('sound-log') !== null) {
        try {
          soundLog = FS.readFile('/sounds.log', { encoding: 'utf8' });
        } catch (error) {
          soundLog = null; // nothing played yet
        }
      }
      // Without the log if the entry cannot hold it: the script goes on all the same.
      if (!hand(kRestartKey, { address: location.href, frame, soundLog })) {
        hand(kRestartKey, { address: location.href, frame, soundLog: null });
      }
      // After the storage has what the program handed it last: a reload cuts off
      // a copy still under way.
      const reload = () => location.reload();
      cardChain.then(reload, reload);
    }
  }

  function ended(status) {
    if (hasEnded) return;
    isRunning = false;
    hasEnded = true;
    exitStatus = status;
    // No copy of the card out here: the program has handed over what it changed
    // (a save is stored before the save ends), and this tab's copy may be older
    // than what another tab stored since.
    if (isRestarting) return;
    closeAsking();
    for (const reason of Object.keys(pauseReasons)) setPaused(reason, false);
    document.getElementById('paused').hidden = true;
    stage.hidden = true;
    document.getElementById('touch-left').hidden = true;
    document.getElementById('touch-right').hidden = true;
    document.getElementById('toolbar').hidden = true;
    // A normal end (+ in the menu, the power button, the home menu, ?frames=)
    // says only that the game has ended; the program's words count for a fault.
    const reasons = status !== 0 ? errors.concat(programSaid) : errors;
    if (status !== 0 || errors.length) {
      document.getElementById('ended-text').textContent = 'Plinkhaven could not go on.';
      const detail = document.getElementById('ended-detail');
      detail.textContent = reasons.join('\n');
      detail.hidden = reasons.length === 0;
    }
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
  }
  document.getElementById('again').addEventListener('click', () => location.reload());
  // A program that leaves while it is resumed from a pause between frames (the
  // usual case) ends with the runtime's ExitStatus thrown from that resumption.
  function endedBy(error) {
    if (error && error.name === 'ExitStatus') {
      ended(typeof error.status === 'number' ? error.status : 0);
      return true;
    }
    return false;
  }
  window.addEventListener('error', (e) => {
    if (endedBy(e.error)) e.preventDefault();
  });
  window.addEventListener('unhandledrejection', (e) => {
    if (endedBy(e.reason)) e.preventDefault();
  });

  // ---- Sound: the program's mixed samples, queued a little ahead on the audio clock.
  // Browsers allow sound only after the player's first touch, click or key.
  const AudioContextType = window.AudioContext || window.webkitAudioContext;
  let audio = null;
  let audioTime = 0;
  const kAudioLead = 0.08; // seconds queued ahead of the speakers
  function unlockAudio() {
    if (!AudioContextType) return;
    try {
      if (!audio) audio = new AudioContextType({ latencyHint: 'interactive' });
      if (audio.state !== 'running') audio.resume().catch(() => {});
    } catch (error) {
      audio = null; // no sound, the game plays on
    }
  }
  for (const type of ['pointerdown', 'touchend', 'keydown', 'mousedown']) {
    window.addEventListener(type, unlockAudio, { capture: true, passive: true });
  }
  function audioWanted(rate) {
    if (!audio || audio.state !== 'running') return -1;
    const now = audio.currentTime;
    if (audioTime < now) audioTime = now + 0.02; // fell behind (a stall): start afresh
    const ahead = audioTime - now;
    return Math.max(0, Math.ceil((kAudioLead - ahead) * rate));
  }
  function audioPlay(samples, rate) {
    if (!audio || samples.length === 0) return;
    const buffer = audio.createBuffer(1, samples.length, rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(audioTime);
    audioTime += samples.length / rate;
  }

  // ---- Gamepads and rumble.
  // Asking the browser for its pads costs more than the rest of a still frame's
  // input, and a browser lists a pad only once the player has touched it (which
  // also fires gamepadconnected): until a pad is seen they are looked for once a
  // second, then every frame.
  const kPadLookMs = 1000;
  let isPadSeen = false;
  let padLookedAt = -Infinity;
  window.addEventListener('gamepadconnected', () => { isPadSeen = true; });

  function firstPad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let found = null;
    for (const pad of pads) {
      if (pad && pad.connected) {
        if (pad.mapping === 'standard') return pad;
        found = found || pad;
      }
    }
    return found;
  }

  function readPad(axesIndex, buttonsIndex) {
    if (!isPadSeen) {
      const now = performance.now();
      if (now - padLookedAt < kPadLookMs) return 0;
      padLookedAt = now;
    }
    const pad = firstPad();
    if (!pad) return 0;
    isPadSeen = true;
    for (let i = 0; i < 4; ++i) HEAPF32[axesIndex + i] = pad.axes[i] || 0;
    for (let i = 0; i < 17; ++i) {
      const b = pad.buttons[i];
      HEAP32[buttonsIndex + i] = b && (b.pressed || b.value > 0.5) ? 1 : 0;
    }
    return 1;
  }

  function rumble(isOn) {
    const pad = firstPad();
    const actuator = pad && pad.vibrationActuator;
    if (!actuator) return;
    try {
      if (isOn) {
        actuator.playEffect('dual-rumble', { startDelay: 0, duration: 1000, weakMagnitude: 0.6, strongMagnitude: 0.4 });
      } else if (actuator.reset) {
        actuator.reset();
      }
    } catch (error) {
      // A pad that cannot rumble plays on without.
    }
  }

  // ---- Fullscreen.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(() => {
        // Escape is HOME, which a browser takes to leave fullscreen; where it lets the
        // page keep the key, a press opens the home menu and holding it leaves (the
        // browser says so). F11 and the button leave as well.
        if (navigator.keyboard && navigator.keyboard.lock) return navigator.keyboard.lock(['Escape']);
        return undefined;
      }).catch(() => {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    toggleFullscreen();
    e.currentTarget.blur();
  });
  document.addEventListener('fullscreenchange', layout);
  // ---- Power: asks first, as a click there by mistake would end the game.
  const asking = document.getElementById('asking');
  let askingReturnFocus = null;
  function closeAsking() {
    if (asking.hidden) return;
    asking.hidden = true;
    setPaused('asking', false);
    if (askingReturnFocus) askingReturnFocus.blur();
  }
  document.getElementById('power').addEventListener('click', (e) => {
    askingReturnFocus = e.currentTarget;
    if (!isRunning) return;
    // The question takes the keys: their releases do not reach the game, so what
    // they (and the fingers) hold is let go of now, as when the page loses them.
    letGo();
    asking.hidden = false;
    setPaused('asking', true);
    document.getElementById('asking-no').focus();
  });
  document.getElementById('asking-no').addEventListener('click', closeAsking);
  document.getElementById('asking-yes').addEventListener('click', () => {
    closeAsking();
    call('power', []);
  });
  // A click beside the question keeps playing, as Escape does.
  asking.addEventListener('pointerdown', (e) => {
    if (e.target === asking) closeAsking();
  });

  // ---- Sound on or off: shown on the page and kept for this tab across a
  // Reset (which loads the page again).
  const muteButton = document.getElementById('mute');
  const kMutedKey = 'plinkhaven-muted';
  let isMuted = handed(kMutedKey) === true;
  function muteShown(muted) {
    isMuted = muted;
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
    muteButton.title = muted ? 'Sound off (M turns it on)' : 'Sound on (M mutes)';
    hand(kMutedKey, muted);
  }
  muteShown(isMuted);
  muteButton.addEventListener('click', (e) => {
    e.currentTarget.blur();
    if (hasEnded) return;
    muteShown(!isMuted);
    // Before the start, the program is told on its command line.
    call('set_muted', [isMuted ? 1 : 0]);
  });

  // ---- Keyboard.
  function onKey(event, isDown) {
    if (!asking.hidden) {
      // The question takes the keys: Escape keeps playing, the buttons their own.
      if (isDown && event.key === 'Escape') {
        event.preventDefault();
        closeAsking();
      }
      return;
    }
    if (event.target && event.target.tagName === 'BUTTON' && (event.key === 'Enter' || event.key === ' ')) {
      return; // a focused page button (Play again) takes its own keys
    }
    if (isDown && (event.key === 'F11' || (event.altKey && event.key === 'Enter'))) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // The browser's own shortcuts (Alt+Left, Ctrl+R ...); letting go of a key always reaches the game.
    if (isDown && (event.ctrlKey || event.metaKey || event.altKey)) return;
    // Decided now, from the program's key table: a key the game does not use
    // (Tab, F5, F12, letters, Alt+Left) is left to the browser.
    if (call('key', [event.key, event.code, isDown ? 1 : 0, event.repeat ? 1 : 0])) {
      event.preventDefault();
    }
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));

  // ---- Mouse.
  function pointAt(clientX, clientY) {
    // In the picture's device pixels, as the window measures its pointer.
    const rect = screen.getBoundingClientRect();
    const ratio = devicePixels.width / Math.max(1, rect.width);
    call('pointer', [Math.floor((clientX - rect.left) * ratio), Math.floor((clientY - rect.top) * ratio),
      devicePixels.width, devicePixels.height]);
  }
  function isInPicture(clientX, clientY) {
    const rect = screen.getBoundingClientRect();
    return clientX >= rect.left && clientX < rect.right && clientY >= rect.top && clientY < rect.bottom;
  }
  window.addEventListener('mousemove', (e) => pointAt(e.clientX, e.clientY));
  stage.addEventListener('mousedown', (e) => {
    // Kept from selecting or dragging; which also keeps the focus where it was,
    // on a button reached by Tab, that would then take Space (A) and Enter.
    e.preventDefault();
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    pointAt(e.clientX, e.clientY);
    call('mouse_button', [e.button, 1]);
  });
  window.addEventListener('mouseup', (e) => call('mouse_button', [e.button, 0]));
  stage.addEventListener('contextmenu', (e) => e.preventDefault());
  stage.addEventListener('wheel', (e) => {
    e.preventDefault();
    call('wheel', [e.deltaY]);
  }, { passive: false });

  // ---- Touch: the finger is the pointer, and touching shoots (B).
  let aimingTouch = null;
  function showTouchControls() {
    if (hasEnded || !touchLeft.hidden) return;
    touchLeft.hidden = false;
    touchRight.hidden = false;
    layout(); // the picture makes room for them
  }
  stage.addEventListener('touchstart', (e) => {
    e.preventDefault();
    showTouchControls();
    for (const touch of e.changedTouches) {
      if (aimingTouch !== null || !isInPicture(touch.clientX, touch.clientY)) continue;
      aimingTouch = touch.identifier;
      pointAt(touch.clientX, touch.clientY);
      call('control', ['B', 1]);
    }
  }, { passive: false });
  stage.addEventListener('touchmove', (e) => {
    e.preventDefault();
    for (const touch of e.changedTouches) {
      if (touch.identifier === aimingTouch) pointAt(touch.clientX, touch.clientY);
    }
  }, { passive: false });
  function touchEnd(e) {
    e.preventDefault();
    for (const touch of e.changedTouches) {
      if (touch.identifier === aimingTouch) {
        aimingTouch = null;
        call('control', ['B', 0]);
      }
    }
  }
  stage.addEventListener('touchend', touchEnd, { passive: false });
  stage.addEventListener('touchcancel', touchEnd, { passive: false });
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) showTouchControls();

  // ---- On-screen controls: held while a finger (or the mouse) is on them.
  const controlReleases = [];
  for (const button of document.querySelectorAll('[data-control]')) {
    const name = button.dataset.control;
    let isHeld = false;
    const release = () => {
      if (!isHeld) return;
      isHeld = false;
      button.classList.remove('down-now');
      call('control', [name, 0]);
    };
    controlReleases.push(release);
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (button.setPointerCapture) {
        try { button.setPointerCapture(e.pointerId); } catch (error) { /* synthetic pointer */ }
      }
      isHeld = true;
      button.classList.add('down-now');
      call('control', [name, 1]);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // The page lost the keyboard, the mouse and the fingers (see the focus
  // handlers): the controls and the aiming finger let go here as in the game.
  function letGo() {
    aimingTouch = null;
    for (const release of controlReleases) release();
    call('let_go', []);
  }

  // ---- Loading: the page downloads the program's WebAssembly and pictures itself,
  // so that it can show how far it got and say so when a download fails; the
  // program's script comes last and finds both in memory.
  const loading = document.getElementById('loading');
  const loadingText = document.getElementById('loading-text');
  const progressBar = document.getElementById('progress-bar');
  const retry = document.getElementById('retry');
  let loadProgress = 0; // 0 to 1
  let hasLoadFailed = false;
  state.loadProgress = () => loadProgress;
  loading.hidden = false;
  retry.addEventListener('click', () => location.reload());

  function showLoadFailure(message, canRetry = true) {
    hasLoadFailed = true;
    loadingText.textContent = message;
    document.getElementById('progress').hidden = true;
    loading.classList.add('failed');
    retry.hidden = !canRetry;
    if (canRetry) retry.focus();
  }

  function showProgress(loaded, total) {
    if (hasLoadFailed) return; // the other download goes on, the message stays
    if (total > 0) {
      // Compressed transfers count their unpacked bytes against the packed size: never past the end.
      loadProgress = Math.min(1, loaded / total);
      progressBar.style.width = (loadProgress * 100).toFixed(1) + '%';
      loadingText.textContent = 'Loading Plinkhaven… ' + Math.floor(loadProgress * 100) + ' %';
    } else {
      loadingText.textContent = 'Loading Plinkhaven… ' + (loaded / 1048576).toFixed(1) + ' MB';
    }
  }

  const downloads = [];
  function updateProgress() {
    let loaded = 0;
    let total = 0;
    for (const d of downloads) {
      loaded += d.loaded;
      total = total >= 0 && d.total > 0 ? total + d.total : -1;
    }
    showProgress(loaded, total);
  }

  // A connection that stops sending without closing would leave the page loading
  // for ever: a download of the program or its pictures that gets nothing for this
  // long has failed. (The small scripts load as the browser loads them.)
  const kStallMs = window.plinkhavenStallMs || 30000;

  async function download(name) {
    const entry = { loaded: 0, total: 0 };
    downloads.push(entry);
    const controller = new AbortController();
    let hasStalled = false;
    let stall = null;
    const watch = () => {
      clearTimeout(stall);
      stall = setTimeout(() => {
        hasStalled = true;
        controller.abort();
      }, kStallMs);
    };
    const failure = (otherwise) => new Error(hasStalled ? 'the download of ' + name + ' stalled' : otherwise);
    watch();
    try {
      let response;
      try {
        response = await fetch(name, { credentials: 'same-origin', signal: controller.signal });
      } catch (error) {
        throw failure('the connection to the site failed');
      }
      if (!response.ok) throw new Error('the site answered ' + response.status + ' for ' + name);
      watch();
      entry.total = Number(response.headers.get('Content-Length')) || 0;
      const parts = [];
      if (response.body && response.body.getReader) {
        const reader = response.body.getReader();
        for (;;) {
          let piece;
          try {
            piece = await reader.read();
          } catch (error) {
            throw failure('the download of ' + name + ' broke off');
          }
          if (piece.done) break;
          watch();
          parts.push(piece.value);
          entry.loaded += piece.value.length;
          updateProgress();
        }
      } else {
        // Read whole, with nothing to show how it goes: a slow line is no stall.
        clearTimeout(stall);
        try {
          parts.push(new Uint8Array(await response.arrayBuffer()));
        } catch (error) {
          throw failure('the download of ' + name + ' broke off');
        }
      }
      return joined(entry, parts);
    } finally {
      clearTimeout(stall);
    }
  }

  // A download's pieces as one buffer; its progress is full.
  function joined(entry, parts) {
    const bytes = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    entry.loaded = entry.total = bytes.length;
    updateProgress();
    return bytes.buffer;
  }

  function loadProgram() {
    if (location.protocol === 'file:') {
      // The browser gives a page read from disk none of its neighbouring files.
      showLoadFailure('Plinkhaven runs from a web server, not from a file opened in the browser: ' +
                      'serve this folder with one (scripts/web-serve.py, or python3 -m http.server) and open its address.',
                      false);
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      showLoadFailure('This browser cannot run WebAssembly, which Plinkhaven needs. ' +
                      'A current Chrome, Edge, Firefox or Safari can; in some browsers a security setting turns it off.');
      return;
    }
    showProgress(0, 1);
    adoptEarlyCardOpening();
    // The program is compiled as soon as it is here, beside the rest of the download
    // and the loading of plinkhaven.js, rather than once they are done.
    let compiled = null;
    const programDownload = download('plinkhaven.wasm').then((wasm) => {
      compiled = WebAssembly.compile(wasm);
      compiled.catch(() => {}); // reported when instantiated
    });
    Promise.all([programDownload, download('plinkhaven.data')]).then(([, data]) => {
      if (isReloadingForBuild) return;
      // Only the compiled program is kept: the program's own loader never reads the bytes.
      Module.instantiateWasm = (imports, receive) => {
        compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((error) => abort('the program could not be compiled: ' + (error.message || error)));
        return {};
      };
      Module.getPreloadedPackage = () => data;
      loadingText.textContent = 'Starting Plinkhaven…';
      const program = document.createElement('script');
      program.src = 'plinkhaven.js';
      program.onerror = () => showLoadFailure('Plinkhaven could not be loaded: the download of plinkhaven.js failed.');
      document.body.appendChild(program);
    }).catch((error) => {
      showLoadFailure('Plinkhaven could not be loaded: ' + (error.message || error) + '. Check the connection and try again.');
    });
  }

  // ---- The program.
  window.Module = {
    canvas: screen,
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      if (programSaid.length < 20) programSaid.push(text);
    },
    preRun: [setUpCard, fetchScript, goOnAfterReset],
    onRuntimeInitialized: () => {
      if (isReloadingForBuild) return;
      isRunning = true;
      hasStarted = true;
      setPaused('hidden', document.hidden);
      Module.callMain(programArguments());
    },
    onExit: ended,
    onAbort: (what) => {
      errors.push('The program stopped: ' + what);
      ended(1);
    },
    web: {
      showPicture, wait, readPad, rumble, cardChanged: syncCard, cardClaim, cardRelease, leave, audioWanted, audioPlay,
      muteShown,
      // The game's turn of the frame: from the end of the last wait to its picture.
      noteFrame(started, presented) {
        noteTime('work', presented - started);
        if (wokeAt > 0 && started >= wokeAt) noteTime('rewind', started - wokeAt);
      },
    },
  };
  loadProgram();
})();
