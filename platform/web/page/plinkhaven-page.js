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
  // Where each of the last frames' time went, in milliseconds, for the benchmark:
  // the game's own work, handing its picture to the canvas, and Asyncify's
  // unwinding (into the wait) and rewinding (out of it).
  const kTimedFrames = 20000;
  const frameTimes = { work: [], handOver: [], unwind: [], rewind: [] };
  function noteTime(kind, milliseconds) {
    const list = frameTimes[kind];
    if (list.length >= kTimedFrames) list.shift();
    list.push(milliseconds);
  }
  let wokeAt = 0; // when the last wait's timer fired
  let lastLayout = '';
  const errors = [];

  // The page's state, for tests and the curious.
  const state = {
    get framesShown() { return framesShown; },
    get running() { return isRunning; },
    get ended() { return hasEnded; },
    get storageWorks() { return storageWorks; },
    get syncing() { return cardOperations > 0; },
    get audioState() { return audio ? audio.state : 'none'; },
    frameTimes() {
      const copy = {};
      for (const kind in frameTimes) copy[kind] = frameTimes[kind].slice();
      return copy;
    },
    picture() { return pictureContext.getImageData(0, 0, screen.width, screen.height).data; },
    // Where the picture sits in the page, in CSS pixels.
    pictureRect() { return screen.getBoundingClientRect(); },
  };
  window.plinkhaven = state;

  function call(name, types, args) {
    if (!isRunning) return 0;
    return Module.ccall(name, 'number', types, args);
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
    devicePixels = { width: Math.max(1, Math.round(w * ratio)), height: Math.max(1, Math.round(h * ratio)) };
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
    syncCard();
    if (isRestarting) return;
    setPaused(false);
    document.getElementById('paused').hidden = true;
    stage.hidden = true;
    document.getElementById('touch-left').hidden = true;
    document.getElementById('touch-right').hidden = true;
    document.getElementById('toolbar').hidden = true;
    if (status !== 0 || errors.length) {
      document.getElementById('ended-text').textContent = 'Plinkhaven could not go on.';
      const detail = document.getElementById('ended-detail');
      detail.textContent = errors.join('\n');
      detail.hidden = errors.length === 0;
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
    if (isRunning) Module.ccall('web_power', null, [], []);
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
    if (event.ctrlKey || event.metaKey) return; // the browser's own shortcuts
    if (call('web_key', ['string', 'string', 'number', 'number'], [event.key, event.code, isDown ? 1 : 0, event.repeat ? 1 : 0])) {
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
    call('web_pointer', ['number', 'number', 'number', 'number'], [Math.floor((clientX - rect.left) * ratio),
      Math.floor((clientY - rect.top) * ratio), devicePixels.width, devicePixels.height]);
  }
  function isInPicture(clientX, clientY) {
    const rect = screen.getBoundingClientRect();
    return clientX >= rect.left && clientX < rect.right && clientY >= rect.top && clientY < rect.bottom;
  }
  window.addEventListener('mousemove', (e) => pointAt(e.clientX, e.clientY));
  stage.addEventListener('mousedown', (e) => {
    e.preventDefault();
    pointAt(e.clientX, e.clientY);
    call('web_mouse_button', ['number', 'number'], [e.button, 1]);
  });
  window.addEventListener('mouseup', (e) => call('web_mouse_button', ['number', 'number'], [e.button, 0]));
  stage.addEventListener('contextmenu', (e) => e.preventDefault());
  stage.addEventListener('wheel', (e) => {
    e.preventDefault();
    call('web_wheel', ['number'], [e.deltaY]);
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
      call('web_control', ['string', 'number'], ['B', 1]);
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
        call('web_control', ['string', 'number'], ['B', 0]);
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
      call('web_control', ['string', 'number'], [name, 0]);
    };
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      if (button.setPointerCapture) {
        try { button.setPointerCapture(e.pointerId); } catch (error) { /* synthetic pointer */ }
      }
      isHeld = true;
      button.classList.add('down-now');
      call('web_control', ['string', 'number'], [name, 1]);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // ---- The program.
  window.Module = {
    canvas: screen,
    noInitialRun: true,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      if (errors.length < 20) errors.push(text);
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
      // The game's turn of the frame: from the end of the last wait to its picture.
      noteFrame(started, presented) {
        noteTime('work', presented - started);
        if (wokeAt > 0 && started >= wokeAt) noteTime('rewind', started - wokeAt);
      },
    },
  };
})();
