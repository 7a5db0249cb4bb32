// The page around the game: lays the 4:3 picture out, turns the browser's events
// into calls of the program's web_* functions, keeps the card in IndexedDB, and
// shows the pause, storage and end screens. Loaded before plinkhaven.js, which
// reads the Module object set up here.
'use strict';

(function () {
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d', { alpha: false });
  // The console's picture, exactly as presented; the visible canvas is scaled from it.
  const picture = document.createElement('canvas');
  picture.width = 640;
  picture.height = 480;
  const pictureContext = picture.getContext('2d', { alpha: false });
  let pictureData = null;
  const params = new URLSearchParams(location.search);
  const cardFolder = '/card';
  const scriptFile = '/input.script';

  let isRunning = false;
  let hasEnded = false;
  let isRestarting = false;
  let isPaused = document.hidden;
  let pausedWaiters = [];
  let storageWorks = true;
  let cardOperations = 0; // storage work queued or running
  let framesShown = 0;
  const frameWork = []; // milliseconds of the game's own work, the last frames
  let lastLayout = '';
  let exitStatus = null;
  // Faults of the page itself (a script that cannot be read): always shown.
  const errors = [];
  // What the program wrote to stderr: shown only when it ended with a fault.
  const programSaid = [];

  // The page's state, for tests and the curious.
  const state = {
    get framesShown() { return framesShown; },
    get running() { return isRunning; },
    get ended() { return hasEnded; },
    get exitStatus() { return exitStatus; },
    get storageWorks() { return storageWorks; },
    get syncing() { return cardOperations > 0; },
    get audioState() { return audio ? audio.state : 'none'; },
    frameWork() { return frameWork.slice(); },
    picture() { return pictureContext.getImageData(0, 0, 640, 480).data; },
    // Where the picture sits in the page, in CSS pixels.
    pictureRect() { return screen.getBoundingClientRect(); },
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

  // ---- Layout: the largest 4:3 rectangle, centred, backed by device pixels.
  function layout() {
    const notice = document.getElementById('notice');
    const top = notice.hidden ? 0 : notice.offsetHeight;
    const width = window.innerWidth;
    const height = Math.max(1, window.innerHeight - top);
    let w, h;
    if (width * 3 <= height * 4) {
      w = width;
      h = Math.floor(width * 3 / 4);
    } else {
      h = height;
      w = Math.floor(height * 4 / 3);
    }
    const x = Math.floor((width - w) / 2);
    const y = top + Math.floor((height - h) / 2);
    const ratio = window.devicePixelRatio || 1;
    const key = [w, h, x, y, ratio].join();
    if (key === lastLayout) return;
    lastLayout = key;
    screen.style.left = x + 'px';
    screen.style.top = y + 'px';
    screen.style.width = w + 'px';
    screen.style.height = h + 'px';
    screen.width = Math.max(1, Math.round(w * ratio));
    screen.height = Math.max(1, Math.round(h * ratio));
    drawScreen();
  }

  function drawScreen() {
    const scaleX = screen.width / 640;
    // Whole multiples stay crisp; other sizes are smoothed, as in the window.
    const isWhole = Math.abs(scaleX - Math.round(scaleX)) < 1e-6 && screen.height === 480 * Math.round(scaleX);
    screenContext.imageSmoothingEnabled = !isWhole;
    screenContext.imageSmoothingQuality = 'high';
    screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
  }

  window.addEventListener('resize', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  layout();

  // ---- Pictures and pacing (called by the program).
  function showPicture(pixels, width, height) {
    if (!pictureData || pictureData.width !== width || pictureData.height !== height) {
      pictureData = pictureContext.createImageData(width, height);
    }
    pictureData.data.set(pixels);
    pictureContext.putImageData(pictureData, 0, 0);
    drawScreen();
    if (framesShown === 0) {
      document.getElementById('loading').hidden = true;
      performance.mark('plinkhaven-first-frame');
    }
    ++framesShown;
  }

  function wait(milliseconds) {
    return new Promise((resolve) => {
      setTimeout(() => {
        if (!isPaused) {
          resolve(0);
        } else {
          pausedWaiters.push(() => resolve(1));
        }
      }, milliseconds);
    });
  }

  function setPaused(paused) {
    isPaused = paused;
    stage.classList.toggle('dimmed', paused && isRunning);
    document.getElementById('paused').hidden = !(paused && isRunning);
    if (!paused) {
      const waiters = pausedWaiters;
      pausedWaiters = [];
      waiters.forEach((w) => w());
    }
  }
  document.addEventListener('visibilitychange', () => setPaused(document.hidden));

  // ---- The card in IndexedDB.
  let noticeShown = false;
  function storageRefused(why) {
    storageWorks = false;
    if (noticeShown) return;
    noticeShown = true;
    console.warn('plinkhaven: browser storage refused:', why);
    const notice = document.getElementById('notice');
    notice.textContent = 'This browser does not let the game keep data: high scores last for this visit only.';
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
  function syncfs(populate) {
    return new Promise((resolve, reject) => FS.syncfs(populate, (error) => (error ? reject(error) : resolve())));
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
      // Nothing taken in: the game merges with this tab's own table.
      console.warn('plinkhaven: could not read the storage before a save:', error);
    }
  }
  async function cardRelease() {
    try {
      if (storageWorks) await queueCard(() => syncfs(false));
    } catch (error) {
      storageRefused(error);
    }
    if (releaseCardLock) {
      releaseCardLock();
      releaseCardLock = null;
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
      FS.mount(IDBFS, {}, cardFolder);
      FS.syncfs(true, done);
      // A database that never answers (blocked by another tab) must not stop the game.
      setTimeout(() => done(new Error('the storage does not answer')), 4000);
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
    const url = params.get('script');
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
    const seed = params.get('seed');
    if (seed !== null) args.push('--seed', seed);
    if (params.get('script')) args.push('--script', scriptFile);
    const frames = params.get('frames');
    if (frames !== null) args.push('--frames', frames);
    // The sounds played, one line each, kept in the page's memory at /sounds.log (for tests).
    if (params.get('sound-log') !== null) args.push('--sound-log', '/sounds.log');
    const attachment = params.get('attachment');
    if (attachment !== null) args.push('--attachment', attachment);
    return args;
  }

  // ---- Leaving.
  function leave(isRestart) {
    if (isRestart) {
      isRestarting = true;
      location.reload();
    }
  }

  function ended(status) {
    if (hasEnded) return;
    isRunning = false;
    hasEnded = true;
    exitStatus = status;
    syncCard();
    if (isRestarting) return;
    setPaused(false);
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
    const pad = firstPad();
    if (!pad) return 0;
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
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    }
  }
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    toggleFullscreen();
    e.currentTarget.blur();
  });
  document.addEventListener('fullscreenchange', layout);
  document.getElementById('power').addEventListener('click', (e) => {
    e.currentTarget.blur();
    call('power', []);
  });

  // ---- Keyboard.
  function onKey(event, isDown) {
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
    const rect = screen.getBoundingClientRect();
    const ratio = screen.width / Math.max(1, rect.width);
    call('pointer', [
      Math.floor((clientX - rect.left) * ratio), Math.floor((clientY - rect.top) * ratio), screen.width, screen.height]);
  }
  function isInPicture(clientX, clientY) {
    const rect = screen.getBoundingClientRect();
    return clientX >= rect.left && clientX < rect.right && clientY >= rect.top && clientY < rect.bottom;
  }
  window.addEventListener('mousemove', (e) => pointAt(e.clientX, e.clientY));
  stage.addEventListener('mousedown', (e) => {
    e.preventDefault();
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
    if (hasEnded) return;
    document.getElementById('touch-left').hidden = false;
    document.getElementById('touch-right').hidden = false;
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
  for (const button of document.querySelectorAll('[data-control]')) {
    const name = button.dataset.control;
    let isHeld = false;
    const release = () => {
      if (!isHeld) return;
      isHeld = false;
      button.classList.remove('down-now');
      call('control', [name, 0]);
    };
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

  function showLoadFailure(message) {
    hasLoadFailed = true;
    loadingText.textContent = message;
    document.getElementById('progress').hidden = true;
    loading.classList.add('failed');
    retry.hidden = false;
    retry.focus();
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

  async function download(name) {
    const entry = { loaded: 0, total: 0 };
    downloads.push(entry);
    let response;
    try {
      response = await fetch(name, { credentials: 'same-origin' });
    } catch (error) {
      throw new Error('the connection to the site failed');
    }
    if (!response.ok) throw new Error('the site answered ' + response.status + ' for ' + name);
    entry.total = Number(response.headers.get('Content-Length')) || 0;
    const parts = [];
    if (response.body && response.body.getReader) {
      const reader = response.body.getReader();
      for (;;) {
        let piece;
        try {
          piece = await reader.read();
        } catch (error) {
          throw new Error('the download of ' + name + ' broke off');
        }
        if (piece.done) break;
        parts.push(piece.value);
        entry.loaded += piece.value.length;
        updateProgress();
      }
    } else {
      parts.push(new Uint8Array(await response.arrayBuffer()));
    }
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
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      showLoadFailure('This browser cannot run WebAssembly, which Plinkhaven needs. ' +
                      'A current Chrome, Edge, Firefox or Safari can; in some browsers a security setting turns it off.');
      return;
    }
    showProgress(0, 1);
    Promise.all([download('plinkhaven.wasm'), download('plinkhaven.data')]).then(([wasm, data]) => {
      Module.wasmBinary = wasm;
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
    preRun: [setUpCard, fetchScript],
    onRuntimeInitialized: () => {
      isRunning = true;
      setPaused(document.hidden);
      Module.callMain(programArguments());
    },
    onExit: ended,
    onAbort: (what) => {
      errors.push('The program stopped: ' + what);
      ended(1);
    },
    web: {
      showPicture, wait, readPad, rumble, cardChanged: syncCard, cardClaim, cardRelease, leave, audioWanted, audioPlay,
      noteFrameWork(milliseconds) {
        if (frameWork.length >= 20000) frameWork.shift();
        frameWork.push(milliseconds);
      },
    },
  };
  loadProgram();
})();
