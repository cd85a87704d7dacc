// The page around the program: it loads the program and its files (with a
// plain message for whatever fails), lays the picture out as the largest 4:3
// area of the window, turns keys and touches into the key presses the
// program reads and hands it the gamepads' buttons, plays its sound through
// Web Audio, shows the text screen, and starts a fresh program run for
// "Play again".  It pauses the game for the player as for a hidden tab, and
// keeps the last picture above the epilogue.  The player's settings,
// hotkeys and buttons are controls.js's (window.eggcatchControls).  The
// program (eggcatch.js) calls it through the object `eggcatch` of its
// module.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const stage = $('stage');
  const canvas = $('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const zones = $('zones');
  const escButton = $('esc-button');
  const message = $('message');
  const panel = $('panel');
  const statusLine = $('status');
  const textScreen = $('text-screen');
  const after = $('after');
  const againButton = $('play-again');
  const pausedLabel = $('paused-label');
  const buttons = $('controls');
  const controls = window.eggcatchControls;

  // What the page has done so far, for a person at the console (or a test).
  const page = {
    runs: 0,
    exitCode: null,
    framesShown: 0,
    displayOpen: false,
    failure: null,
    layout: null,
    // Whether the service worker keeps the game for offline play.
    offline: null,
    // A key, touch or button has come (the note over the picture goes).
    inputSeen: false,
    // The last key presses and gamepad changes handed to the program, with
    // where they came from.
    sent: [],
    pads: [],
    audio: { state: 'waiting for a key', rate: 0, posted: 0, player: null, onsets: [] },
    // The page's tab is hidden: the game waits, its sound quiet.
    hidden: false,
    // The player has paused the game (`pausedBy`: key, button, focus,
    // settings): the same wait as a hidden page's.
    paused: false,
    pausedBy: null,
    // The machine the program runs on ("period" or "ideal").
    machine: null,
    // The screenshots downloaded, by file name.
    screenshots: [],
    // The machine time the program has reached, in milliseconds.
    machineMs: 0,
    // How often the program has slept, handed over sound and had a frame
    // drawn: what wakes the page.
    counts: { sleeps: 0, posts: 0, draws: 0 },
    // The program's calls of the current run (see `glue` below).
    glue: null,
  };
  window.eggcatchPage = page;

  function setStatus(text) { statusLine.textContent = text; }

  function blank() {
    context2d.fillStyle = '#000';
    context2d.fillRect(0, 0, canvas.width, canvas.height);
  }
  blank();

  // --- layout ------------------------------------------------------------
  // The picture is the largest 4:3 area of the window, in whole device
  // pixels, so that wherever a whole multiple of the screen fits it is
  // drawn at exactly that multiple; in between, each pixel stays a sharp
  // block (image-rendering: pixelated).  The note goes beside the picture
  // or below it where there is room, else over its bottom edge until the
  // first key.
  function layout() {
    const ended = body.classList.contains('ended');
    if (ended) {
      panel.className = '';
      panel.removeAttribute('style');
    }
    const vw = document.documentElement.clientWidth || window.innerWidth;
    // After a program that left graphics on (an error stop), the picture
    // leaves room for the text screen and "Play again" below it.
    const vh = window.innerHeight - (ended ? Math.min(after.offsetHeight, window.innerHeight / 2) : 0);
    const dpr = window.devicePixelRatio || 1;
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    const margin = 0.8 * rem;
    // The largest 4:3 box of `room` CSS pixels of height, centred in it.
    const boxIn = (room) => {
      const quarter = Math.max(1, Math.floor(Math.min((vw * dpr) / 4, (room * dpr) / 3)));
      const w = (quarter * 4) / dpr;
      const h = (quarter * 3) / dpr;
      return { w, h, left: Math.floor(((vw - w) / 2) * dpr) / dpr,
        top: ended ? 0 : Math.floor(((room - h) / 2) * dpr) / dpr };
    };
    let box = boxIn(vh);
    const place = (name, style) => {
      panel.className = name;
      panel.removeAttribute('style');
      Object.assign(panel.style, style);
    };
    // Where neither the side nor the bottom has room for the note, the
    // picture gives up a little of its height for it (a window a little
    // taller than 4:3): at most an eighth, else the note lies over the
    // picture until the first key.
    let roomBelow = false;
    if (!ended && vw - (box.left + box.w) < 8 * rem && vh - (box.top + box.h) < 5 * rem) {
      place('below', { left: margin + 'px', right: margin + 'px', top: '0px' });
      const need = panel.offsetHeight + 2 * margin;
      if (vh - need >= box.h * 0.875) {
        box = boxIn(vh - need);
        roomBelow = true;
      }
    }
    const { w, h, left, top } = box;
    for (const el of [canvas, zones, pausedLabel]) {
      Object.assign(el.style, { left: left + 'px', top: top + 'px', width: w + 'px', height: h + 'px' });
    }
    canvas.classList.add('placed');
    stage.style.height = ended ? h + 'px' : '';
    page.layout = { left, top, width: w, height: h, place: 'after' };
    if (ended) {
      buttons.className = '';
      buttons.removeAttribute('style');
      return;
    }

    const side = vw - (left + w);
    const below = vh - (top + h);
    let where = 'over';
    if (side >= 8 * rem) {
      place('beside', { left: left + w + margin + 'px', width: side - 2 * margin + 'px',
        top: '0px', maxHeight: vh + 'px' });
      const free = vh - panel.offsetHeight;
      if (free >= 0) {
        // Below the Esc button, in the middle of the rest.
        const escRoom = 3.5 * rem;
        panel.style.top = Math.max(escRoom, free / 2) + 'px';
        if (panel.offsetTop + panel.offsetHeight <= vh) where = 'beside';
      }
    } else if (below >= 5 * rem || roomBelow) {
      place('below', { left: margin + 'px', right: margin + 'px', top: top + h + margin + 'px' });
      if (panel.offsetHeight <= below - 2 * margin + 1) where = 'below';
    }
    if (where === 'over') {
      place('over' + (page.inputSeen ? ' dismissed' : ''), { left: left + w * 0.06 + 'px',
        width: w * 0.88 + 'px', bottom: vh - (top + h) + h * 0.03 + 'px' });
    }
    page.layout.place = where;

    // The Esc button: above the picture, or at the top of the strip beside
    // it, or over the empty middle of the status line.
    const escW = escButton.offsetWidth || 4 * rem;
    const escH = escButton.offsetHeight || 2.2 * rem;
    escButton.classList.toggle('over', false);
    if (where === 'beside') {
      Object.assign(escButton.style, { left: left + w + (side - escW) / 2 + 'px', top: margin + 'px' });
    } else if (top >= escH + 2 * margin) {
      Object.assign(escButton.style, { left: left + (w - escW) / 2 + 'px', top: top - escH - margin + 'px' });
    } else {
      escButton.classList.add('over');
      Object.assign(escButton.style, { left: left + (w - escW) / 2 + 'px', top: top + h * 0.005 + 'px' });
    }
    placeButtons(box, where, vw, vh, margin, rem);
  }

  // The page's buttons: in the strip left of the picture (the picture
  // stands in the middle, so the strip is as wide as the one on its
  // right), else under the note below the picture, else above the picture
  // (and above the Esc button there), else, with no room anywhere, over
  // the picture's top, shown only before the first key and while paused.
  function placeButtons({ w, h, left, top }, where, vw, vh, margin, rem) {
    const place = (name, style) => {
      buttons.className = name;
      buttons.removeAttribute('style');
      Object.assign(buttons.style, style);
    };
    const fitsAcross = () => Array.from(buttons.children).every((b) => b.scrollWidth <= b.clientWidth + 1) &&
      buttons.scrollWidth <= buttons.clientWidth + 1;
    const edge = 0.4 * rem;
    if (left - 2 * edge >= 3.5 * rem) {
      place('column', { left: edge + 'px', width: left - 2 * edge + 'px', top: edge + 'px' });
      if (buttons.offsetHeight + 2 * edge <= vh && fitsAcross()) {
        buttons.style.top = Math.max(edge, (vh - buttons.offsetHeight) / 2) + 'px';
        page.layout.buttons = 'left';
        return;
      }
    }
    if (where === 'below') {
      const from = panel.offsetTop + panel.offsetHeight + margin / 2;
      place('row', { left: margin + 'px', right: margin + 'px', top: from + 'px' });
      if (from + buttons.offsetHeight <= vh) {
        page.layout.buttons = 'below';
        return;
      }
    }
    // Above the picture, and above the Esc button when that is there too.
    const escAbove = body.classList.contains('touch') && !escButton.classList.contains('over') &&
      where !== 'beside';
    const ceiling = escAbove ? escButton.offsetTop : top;
    place('row', { left: margin + 'px', right: margin + 'px', top: '0px' });
    if (buttons.offsetHeight + margin <= ceiling - edge) {
      buttons.style.top = Math.max(0, ceiling - edge - buttons.offsetHeight) + 'px';
      page.layout.buttons = 'above';
      return;
    }
    place('row tucked' + (page.inputSeen ? ' dismissed' : ''), { left: left + margin + 'px',
      width: w - 2 * margin + 'px', top: top + h * 0.2 + 'px' });
    page.layout.buttons = 'over';
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);

  // --- input -------------------------------------------------------------
  const queue = [];
  let run = null;  // the current program run

  function running() { return run !== null && !run.ended; }

  function remember(source, key, more = {}) {
    page.sent.push({ source, key, ...more });
    if (page.sent.length > 200) page.sent.shift();
  }

  // The page's text panel is the note's place for news during play: over
  // the picture it shows for a few seconds.
  let flashTimer = 0;
  function flashPanel() {
    if (!panel.classList.contains('over')) return;
    panel.classList.remove('dismissed');
    clearTimeout(flashTimer);
    flashTimer = setTimeout(() => {
      flashTimer = 0;
      if (page.inputSeen) panel.classList.add('dismissed');
    }, 8000);
  }

  // The first key, touch or button: the note over the picture goes.
  function inputSeen() {
    if (page.inputSeen) return;
    page.inputSeen = true;
    if (panel.classList.contains('over') && !flashTimer) panel.classList.add('dismissed');
    if (buttons.classList.contains('tucked')) buttons.classList.add('dismissed');
  }

  // A key of the PC's keyboard by the name a DOM key event gives it.
  function sendKey(key, source) {
    // While paused the corners and the Esc button do nothing.
    if (page.paused) return;
    queue.push({ key, code: key, numLock: false, shift: false, ctrl: false, alt: false, meta: false });
    remember(source, key);
    inputSeen();
  }

  // Keys whose own action in the browser (scrolling, moving the focus, going
  // back, finding text) would get in the way of the game.
  const keptFromBrowser = new Set([
    'Home', 'End', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight', ' ', 'Tab', 'Backspace', 'Enter', 'Escape', 'Insert', 'Delete',
    '/', "'", 'F1', 'F3', 'F6', 'F7', 'F10',
  ]);

  window.addEventListener('keydown', (e) => {
    // The settings panel's keys are its own; F9 to F12 are the page's.
    if (controls.panelOpen() || controls.hotkey(e)) return;
    if (run && run.ended) return;
    unlockSound();
    // While paused the PC takes no keys (the program passes on only the
    // pause's), and the browser's own (Tab to the buttons) work.
    if (!page.paused && !e.ctrlKey && !e.metaKey && !e.altKey &&
        (keptFromBrowser.has(e.key) || e.key === 'Pause')) {
      e.preventDefault();
    }
    queue.push({
      key: e.key,
      code: e.code,
      numLock: e.getModifierState('NumLock'),
      shift: e.shiftKey,
      ctrl: e.ctrlKey,
      alt: e.altKey,
      meta: e.metaKey,
    });
    remember('keyboard', e.key);
    inputSeen();
    if (page.paused) wakeHeld();
  });

  // Touch: the picture's four corners are the wolf's four keys.  Each
  // finger that comes down gives one key press, whatever it does after; a
  // resting or sliding finger gives nothing more.
  const corners = {
    'upper-left': 'Home',
    'lower-left': 'End',
    'upper-right': 'PageUp',
    'lower-right': 'PageDown',
  };

  function cornerAt(x, y) {
    const r = canvas.getBoundingClientRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return null;
    const upper = y < r.top + r.height / 2;
    const leftSide = x < r.left + r.width / 2;
    return (upper ? 'upper-' : 'lower-') + (leftSide ? 'left' : 'right');
  }

  function showTouch() {
    if (body.classList.contains('touch')) return;
    body.classList.add('touch');
    body.classList.toggle('touch-only', window.matchMedia('(any-hover: none)').matches);
    layout();
  }
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches) showTouch();

  function flash(corner) {
    const mark = zones.querySelector('.' + corner);
    mark.classList.add('pressed');
    setTimeout(() => mark.classList.remove('pressed'), 120);
  }

  stage.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse') showTouch();
    if (!running() || e.target === escButton) return;
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    const corner = cornerAt(e.clientX, e.clientY);
    if (!corner) return;
    e.preventDefault();
    sendKey(corners[corner], e.pointerType || 'touch');
    flash(corner);
    unlockSound();
  });
  // A long press would bring up the browser's menu over the game.
  stage.addEventListener('contextmenu', (e) => { if (running()) e.preventDefault(); });

  escButton.addEventListener('pointerdown', (e) => e.preventDefault());
  escButton.addEventListener('click', () => {
    if (running()) sendKey('Escape', 'button');
  });

  // Browsers let a page sound only after a key, a click or the end of a
  // touch; each of them may start it.
  for (const type of ['pointerdown', 'pointerup', 'touchend', 'click']) {
    window.addEventListener(type, () => { if (!run || !run.ended) unlockSound(); }, true);
  }

  // Gamepads, read with the Gamepad API whenever the program looks for a
  // key (and a few times a second between runs).  The page reads each pad's
  // buttons by their place (the API's standard layout), not their labels,
  // and hands every change to the program, whose pad table
  // (src/host/common/gamepad.h) makes keys of them as the window's does.
  const STANDARD = {
    south: 0, east: 1, west: 2, north: 3, leftShoulder: 4, rightShoulder: 5,
    leftTrigger: 6, rightTrigger: 7, back: 8, start: 9, up: 12, down: 13, left: 14, right: 15,
  };
  // The buttons as the program numbers their bits: PadControl's order.
  const PAD_CONTROLS = ['south', 'east', 'west', 'north', 'leftShoulder', 'rightShoulder',
    'leftTrigger', 'rightTrigger', 'back', 'start', 'up', 'down', 'left', 'right'];
  const bit = (name) => 1 << PAD_CONTROLS.indexOf(name);
  const TRIGGERS = bit('leftTrigger') | bit('rightTrigger');
  const padQueue = [];
  const pads = new Map();  // by the API's index: { id, standard, buttons, left, right }
  let padPolledAt = -1;

  function depth(button) {
    if (!button) return 0;
    if (typeof button.value === 'number') return Math.min(1, Math.max(0, button.value));
    return button.pressed ? 1 : 0;
  }

  // A pad as it stands: its buttons held (the triggers' bits aside) and its
  // triggers' depths.
  function reading(gamepad) {
    let buttons = 0;
    for (const name of PAD_CONTROLS) {
      const b = gamepad.buttons[STANDARD[name]];
      if (b && (typeof b === 'object' ? b.pressed : b > 0.5)) buttons |= bit(name);
    }
    return {
      buttons: buttons & ~TRIGGERS,
      left: depth(gamepad.buttons[STANDARD.leftTrigger]),
      right: depth(gamepad.buttons[STANDARD.rightTrigger]),
    };
  }

  // Looks at every pad; `changed(index, before, now)` hears of each that is
  // not as it was, and of each that has gone (as let go).
  function pollPads(changed) {
    const now = performance.now();
    if (now - padPolledAt < 2) return;
    padPolledAt = now;
    let list = [];
    try {
      list = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
    } catch {
      return;  // not allowed here (a frame without the permission)
    }
    const released = { buttons: 0, left: 0, right: 0 };
    const seen = new Set();
    for (const gamepad of list) {
      if (!gamepad || gamepad.connected === false) continue;
      seen.add(gamepad.index);
      let state = pads.get(gamepad.index);
      if (!state || state.id !== gamepad.id) {
        if (state) changed(gamepad.index, state, released);
        state = { id: gamepad.id, standard: gamepad.mapping === 'standard', ...released };
        pads.set(gamepad.index, state);
        padsChanged();
      }
      if (!state.standard) continue;
      const r = reading(gamepad);
      if (r.buttons !== state.buttons || Math.abs(r.left - state.left) >= 0.02 ||
          Math.abs(r.right - state.right) >= 0.02 || (r.left === 0) !== (state.left === 0) ||
          (r.right === 0) !== (state.right === 0)) {
        const before = { buttons: state.buttons, left: state.left, right: state.right };
        Object.assign(state, r);
        changed(gamepad.index, before, r);
      }
    }
    for (const [index, state] of Array.from(pads)) {
      if (!seen.has(index)) {
        pads.delete(index);
        changed(index, state, released);
        padsChanged();
      }
    }
  }

  function padsChanged() {
    page.pads = Array.from(pads.values(), (p) => ({ id: p.id, standard: p.standard }));
    body.classList.toggle('pad', pads.size > 0);
    const odd = page.pads.find((p) => !p.standard);
    if (odd) {
      setStatus(`The gamepad "${odd.id}" has no standard layout in this browser, so the page cannot tell its buttons apart.`);
    }
    layout();
  }

  function pollPadsInPlay() {
    pollPads((index, before, now) => {
      padQueue.push({ pad: index, ...now });
      remember('gamepad', now.buttons, { pad: index, left: now.left, right: now.right });
      // A button or a trigger going down is a player at the pad.
      if ((now.buttons & ~before.buttons) || now.left > before.left || now.right > before.right) {
        inputSeen();
        unlockSound();
      }
    });
  }

  // Between runs Start is "Play again", once the end has had a moment.
  let betweenRuns = 0;
  function pollBetweenRuns() {
    betweenRuns = 0;
    if (!run || !run.ended) return;
    pollPads((index, before, now) => {
      const start = bit('start');
      if ((now.buttons & start) && !(before.buttons & start) && run && run.ended &&
          performance.now() - run.endedAt > 1000) {
        playAgain();
      }
    });
    if (run.ended) betweenRuns = setTimeout(pollBetweenRuns, 100);
  }

  // --- sound: scheduled runs of the speaker's samples (speaker-player.js) --
  const sound = { context: null, player: null, off: false };
  // The output buffer the page asks for: 12 ms.  Chromium's "interactive"
  // (10 ms) wakes its audio thread about 170 times a second, 12 ms about
  // 130, 20 ms about 95, and each step up adds to the output latency it
  // reports: 42, 55 and 84 ms in docs/page.md's measurements.
  const SOUND_BUFFER_S = 0.012;
  // All of the page's sound passes through this node on its way to the
  // output (the volume's place).
  let outputGain = null;
  // Volume changes go over this long: no click.
  const RAMP_S = 0.02;
  // The pause fades the sound out over this long before its context stops,
  // and in again as it goes on: the sound plays on through the fade, so it
  // must stay well within what the program hands over ahead.
  const PAUSE_FADE_S = 0.004;

  // The output's gain goes to `to` over `seconds` from what it is now.
  function rampGain(to, seconds = RAMP_S) {
    if (!outputGain) return;
    const g = outputGain.gain;
    const t = sound.context.currentTime;
    g.cancelScheduledValues(t);
    g.setValueAtTime(g.value, t);
    g.linearRampToValueAtTime(to, t + seconds);
  }
  controls.onChange((name) => {
    if ((name === 'volume' || name === 'mute') && !page.paused) rampGain(controls.gain());
  });

  function soundRate() {
    return sound.player && sound.context.state === 'running' ? sound.context.sampleRate : 0;
  }

  function soundOff(why) {
    sound.off = true;
    page.audio.state = 'off: ' + why;
    setStatus('No sound: ' + why + ' The game plays on without it.');
    flashPanel();
  }

  // A hidden page: the program waits (see glue.hidden) and the sound
  // pauses where it is; shown again, both go on from there.
  const shownAgain = [];
  function visibilityChanged() {
    const hidden = document.visibilityState === 'hidden';
    if (hidden === page.hidden) return;
    page.hidden = hidden;
    if (hidden) {
      if (!page.paused) heldSince = performance.now();
      if (sound.context && sound.context.state === 'running') quieten(!page.paused);
      if (run && run.wake) run.wake();
    } else {
      if (sound.context && running() && !page.paused) sound.context.resume().catch(() => {});
      wakeHeld();
    }
  }
  document.addEventListener('visibilitychange', visibilityChanged);

  // The program waiting while hidden or paused looks again (see
  // glue.shown): the page plays again, or a key or a pad came, which may be
  // the pause's own.
  // The page's time at which the sound stopped for the pause or the hidden
  // page (see glue.heldSince).
  let heldSince = -1;
  // Stops the sound's context; `timed`: heldSince becomes the page's time
  // at which its clock stood still, from how far the clock went on.
  function quieten(timed) {
    const context = sound.context;
    const from = { page: performance.now(), clock: context.currentTime };
    context.suspend().then(() => {
      if (timed && (page.paused || page.hidden)) heldSince = from.page + (context.currentTime - from.clock) * 1000;
    }, () => {});
  }
  function wakeHeld() {
    for (const resolve of shownAgain.splice(0)) resolve();
  }

  // The player's pause.  The program waits as for a hidden page, machine
  // time stopped; the sound fades out over PAUSE_FADE_S and its context
  // stops where it is, so that a tone cut short plays the rest of its
  // length when the game goes on.  Pads are looked at meanwhile for their
  // Start.
  let padWhilePaused = 0;
  let quietTimer = 0;
  function setPaused(on, by) {
    if (on && !running()) return;
    if (on === page.paused) return;
    page.paused = on;
    page.pausedBy = on ? by : null;
    body.classList.toggle('paused', on);
    controls.showPause(on);
    clearTimeout(quietTimer);
    clearInterval(padWhilePaused);
    padWhilePaused = 0;
    if (on) {
      // The sound stops at the end of the fade (the time is made exact
      // once its clock stands).
      const hiddenAlready = page.hidden;
      if (!hiddenAlready) heldSince = performance.now() + PAUSE_FADE_S * 1000;
      rampGain(0, PAUSE_FADE_S);
      if (sound.context && sound.context.state === 'running') {
        const from = { page: performance.now(), clock: sound.context.currentTime };
        quietTimer = setTimeout(() => {
          if (!page.paused || !sound.context || sound.context.state !== 'running') return;
          const context = sound.context;
          context.suspend().then(() => {
            if (page.paused && !hiddenAlready) heldSince = from.page + (context.currentTime - from.clock) * 1000;
          }, () => {});
        }, PAUSE_FADE_S * 1000 + 2);
      }
      if (run && run.wake) run.wake();
      padWhilePaused = setInterval(() => {
        pollPadsInPlay();
        if (padQueue.length) wakeHeld();
      }, 50);
    } else {
      // The program goes on once the sound's clock runs again, so that the
      // two go on together.
      if (sound.context && running() && !page.hidden && sound.context.state !== 'running') {
        sound.context.resume().then(() => {
          rampGain(controls.gain(), PAUSE_FADE_S);
          wakeHeld();
        }, wakeHeld);
      } else {
        rampGain(controls.gain(), PAUSE_FADE_S);
        wakeHeld();
      }
    }
  }
  controls.hooks.pause = (on, by) => setPaused(on, by);
  controls.hooks.paused = () => page.paused;
  controls.hooks.running = () => running();

  // Pause when the page loses the focus, if the player asks for it; go on
  // when it has it again, if that was the pause.
  window.addEventListener('blur', () => {
    if (controls.settings.pauseOnFocusLoss && running() && !page.paused) setPaused(true, 'focus');
  });
  window.addEventListener('focus', () => {
    if (page.pausedBy === 'focus') setPaused(false);
  });

  function unlockSound() {
    if (sound.off) return;
    if (sound.context) {
      if (sound.context.state === 'suspended' && !page.hidden && !page.paused) {
        sound.context.resume().catch(() => {});
      }
      return;
    }
    startSound();
  }

  async function startSound() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) {
      soundOff('this browser has no Web Audio.');
      return;
    }
    let context;
    try {
      context = new AudioContextClass({ latencyHint: SOUND_BUFFER_S });
    } catch (error) {
      soundOff(`the browser would not open its sound output (${error.message}).`);
      return;
    }
    sound.context = context;
    page.soundContext = context;
    page.audio.state = 'starting';
    if (context.state !== 'running') context.resume().catch(() => {});
    try {
      await playerLoaded;
    } catch (error) {
      context.close();
      soundOff(error.message);
      return;
    }
    outputGain = context.createGain();
    // The player's volume (or the pause's quiet).
    outputGain.gain.value = page.paused ? 0 : controls.gain();
    outputGain.connect(context.destination);
    page.outputGain = outputGain;
    // Each block at least 15 ms before it is due: the program's timer
    // may fire that late on a busy machine.  The program hands over
    // samples up to kSoundAhead (src/host/web/web_face.cpp) before they
    // are due.
    const player = new window.SpeakerPlayer(context, outputGain,
      { leadMs: 15, slackMs: 30, aheadMs: 95, windowMs: 500, limitMs: 2000 });
    sound.player = player;
    page.audio.player = player.stats;
    page.audio.onsets = player.onsets;
    const noteState = () => {
      page.audio.rate = soundRate();
      if (page.audio.rate) {
        page.audio.state = 'playing';
        if (running()) setStatus('Running, with sound.');
      }
    };
    context.onstatechange = noteState;
    noteState();
  }

  // --- loading -----------------------------------------------------------
  // All of the game's files are asked for at once; the status line shows
  // the bytes as they come.
  const loaded = { data: null, wasm: null, fileList: null };
  const progress = { files: new Map(), bar: $('progress') };

  class LoadFailure extends Error {}

  function fail(text) {
    page.failure = text;
    message.textContent = text;
    message.hidden = false;
    setStatus(text);
    body.classList.add('failed');
    progress.bar.hidden = true;
  }

  const overHttp = location.protocol !== 'file:' ? ''
    : ' A page opened as a file cannot load it: serve the folder over HTTP and open the page from there.';

  const kB = (n) => (n / 1000).toFixed(n < 10000 ? 1 : 0);
  function showProgress() {
    let got = 0;
    let total = 0;
    let known = true;
    for (const f of progress.files.values()) {
      got += f.got;
      if (f.total) total += Math.max(f.total, f.got);
      else known = false;
    }
    page.loading = { got, total: known ? total : 0 };
    if (page.failure || run) return;
    if (known && total) {
      progress.bar.max = total;
      progress.bar.value = got;
    } else {
      progress.bar.removeAttribute('value');
    }
    setStatus(known && total ? `Loading… ${kB(got)} of ${kB(total)} kB` : `Loading… ${kB(got)} kB`);
  }

  // The file's bytes, counted into the progress as they arrive.
  async function fetchFile(name, what) {
    let response;
    const entry = { got: 0, total: 0 };
    progress.files.set(name, entry);
    try {
      response = await fetch(name, { credentials: 'same-origin' });
      if (!response.ok) {
        throw new LoadFailure(`The game could not start: ${what}, ${name}, did not load (the server answered ${response.status} ${response.statusText}).`);
      }
      // The length on the line, which may be the compressed one: the bar
      // then counts against the larger of the two.
      entry.total = Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !response.body.getReader) {
        const whole = await response.arrayBuffer();
        entry.got = whole.byteLength;
        showProgress();
        return whole;
      }
      const reader = response.body.getReader();
      const parts = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        entry.got += value.byteLength;
        showProgress();
      }
      const whole = new Uint8Array(entry.got);
      let at = 0;
      for (const part of parts) {
        whole.set(part, at);
        at += part.byteLength;
      }
      entry.total = entry.got;
      showProgress();
      return whole.buffer;
    } catch (error) {
      if (error instanceof LoadFailure) throw error;
      throw new LoadFailure(`The game could not start: ${what}, ${name}, did not load (${error.message}).${overHttp}`);
    }
  }

  // Loads a script once; its element goes again once it has run.
  function loadScript(src, what) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = () => {
        script.remove();
        resolve();
      };
      script.onerror = () => {
        script.remove();
        reject(new LoadFailure(`The game could not start: ${what}, ${src}, did not load.${overHttp}`));
      };
      document.body.appendChild(script);
    });
  }

  async function loadWasm() {
    const bytes = await fetchFile('eggcatch.wasm', 'its program');
    try {
      return await WebAssembly.compile(bytes);
    } catch (error) {
      throw new LoadFailure(`The game could not start: its program, eggcatch.wasm, is not a program this browser can run (${error.message}).`);
    }
  }

  async function loadProgram() {
    // The program's own loader script, as the build names it in the page's
    // template (which keeps it from loading before the page asks for it).
    const tag = $('program').content.querySelector('script');
    const src = (tag && tag.getAttribute('src')) || 'eggcatch.js';
    await loadScript(src, 'its loader');
    if (typeof window.createEggcatch !== 'function') {
      throw new LoadFailure(`The game could not start: its loader, ${src}, is not the game's.`);
    }
  }

  // The list of the game's files (eggcatch.data.js): its text, run again
  // for each program run; it must name the data package's size.
  async function loadFileList() {
    const bytes = await fetchFile('eggcatch.data.js', 'the list of its files');
    const text = new TextDecoder().decode(bytes);
    let runList;
    try {
      runList = new Function('Module', text);
    } catch (error) {
      throw new LoadFailure(`The game could not start: the list of its files, eggcatch.data.js, is not one (${error.message}).`);
    }
    const size = /"remote_package_size":\s*(\d+)/.exec(text);
    return { run: runList, size: size ? Number(size[1]) : -1 };
  }

  // The sound player, loaded with the rest; without it the game plays on
  // in silence.
  let playerLoaded = null;
  function loadPlayer() {
    playerLoaded = loadScript('speaker-player.js', 'its sound player').then(() => {
      if (typeof window.SpeakerPlayer !== 'function') throw new Error('not the game\'s');
    }).catch(() => {
      throw new Error('the sound player, speaker-player.js, did not load.');
    });
    playerLoaded.catch(() => {});
  }

  async function boot() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('The game could not start: this browser has no WebAssembly, which the game is made of. ' +
        'Current Chrome, Firefox, Safari and Edge all have it, unless it is turned off.');
      return;
    }
    layout();
    loadPlayer();
    try {
      [loaded.data, loaded.wasm, loaded.fileList] = await Promise.all([
        fetchFile('eggcatch.data', 'its pictures and driver file'), loadWasm(), loadFileList(), loadProgram()]);
      if (loaded.data.byteLength !== loaded.fileList.size) {
        throw new LoadFailure(`The game could not start: eggcatch.data (${loaded.data.byteLength} bytes) does not belong with eggcatch.data.js, which expects ${loaded.fileList.size} bytes.`);
      }
    } catch (error) {
      fail(error instanceof LoadFailure ? error.message : `The game could not start: ${error}`);
      return;
    }
    progress.bar.hidden = true;
    startRun();
    keepForOffline();
  }

  // Once the game has started, a service worker keeps its files for the
  // next visit, with or without a network (and lets the page install).
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('service-worker.js').then(
      () => { page.offline = 'kept'; },
      (error) => { page.offline = `not kept: ${error.message || error}`; });
  }

  // --- program runs ------------------------------------------------------
  // Each run is a new instance of the program, with memory of its own: its
  // variables start at zero, as after a reload.
  function startRun() {
    textScreen.textContent = '';
    body.classList.remove('ended', 'text-mode');
    blank();
    page.exitCode = null;
    page.displayOpen = false;
    page.pictureKept = false;
    delete statusLine.dataset.exitCode;
    setStatus(page.runs ? 'Starting again…' : 'Loading…');
    const thisRun = { ended: false, endedAt: 0 };
    run = thisRun;
    ++page.runs;
    layout();
    if (sound.player) {
      sound.player.reset();
      unlockSound();
    }

    let image = null;
    // The PC's screen as the program last handed it over, for screenshots
    // and for the last picture after the game.
    thisRun.screen = () => image;
    const mine = () => run === thisRun && !thisRun.ended;
    const draw = () => {
      thisRun.drawing = 0;
      if (run !== thisRun || !image) return;
      context2d.putImageData(image, 0, 0);
      ++page.framesShown;
      ++page.counts.draws;
      // The first picture, on the page's clock (from the start of loading).
      if (!page.firstPictureMs) page.firstPictureMs = performance.now();
    };
    const glue = {
      openDisplay() {
        if (!mine()) return;
        page.displayOpen = true;
        body.classList.remove('text-mode');
        blank();
      },
      closeDisplay() {
        if (!mine()) return;
        page.displayOpen = false;
        // Back to the text screen: the last picture stays above it if the
        // player keeps it (the default), else it goes.
        if (controls.settings.keepPicture && image) {
          page.pictureKept = true;
          if (thisRun.drawing) {
            cancelAnimationFrame(thisRun.drawing);
            draw();
          }
          return;
        }
        blank();
        body.classList.add('text-mode');
      },
      showFrame(rgba, width, height) {
        if (!mine()) return;
        if (!image || image.width !== width || image.height !== height) {
          image = context2d.createImageData(width, height);
        }
        image.data.set(rgba);
        // Drawn when the browser next draws the page: at most once a
        // display frame, however often the program hands one over.
        if (!thisRun.drawing) thisRun.drawing = requestAnimationFrame(draw);
      },
      writeText(text) {
        if (!mine()) return;
        textScreen.textContent += text;
        textScreen.scrollIntoView({ block: 'nearest' });
      },
      takeKey() {
        if (!mine()) return null;
        pollPadsInPlay();
        return queue.length ? queue.shift() : null;
      },
      takePad() {
        if (!mine()) return null;
        return padQueue.length ? padQueue.shift() : null;
      },
      audioRate() {
        return mine() ? soundRate() : 0;
      },
      postAudio(samples) {
        if (!mine() || !sound.player) return;
        page.audio.posted += samples.length;
        ++page.counts.posts;
        sound.player.play(samples);
      },
      // The program's sleep: until `ms` from now, or until the page is
      // hidden (the program then waits for it to show).
      sleep(ms) {
        ++page.counts.sleeps;
        return new Promise((resolve) => {
          const done = () => {
            clearTimeout(timer);
            thisRun.wake = null;
            resolve();
          };
          const timer = setTimeout(done, ms);
          thisRun.wake = done;
        });
      },
      hidden() { return mine() && (page.hidden || page.paused); },
      heldSince() { return heldSince; },
      shown() {
        return new Promise((resolve) => {
          // Paused, keys and pads that came meanwhile are looked at at once.
          if ((!page.hidden && !page.paused) || !mine() ||
              (page.paused && (queue.length || padQueue.length))) {
            resolve();
          } else {
            shownAgain.push(resolve);
          }
        });
      },
      machineTime(ms) { page.machineMs = ms; },
      togglePause() { if (mine()) setPaused(!page.paused, 'key'); },
      paused() { return mine() && page.paused; },
      settingsText() { return controls.settingsText(); },
      settingsVersion() { return controls.version; },
      machineChosen(name) { if (mine()) page.machine = name; },
      programEnded(code) {
        if (!mine()) return;
        page.exitCode = code;
        statusLine.dataset.exitCode = String(code);
        endRun(thisRun, 'The program has ended with exit code ' + code + '.');
      },
    };
    page.glue = glue;

    const moduleArg = {
      eggcatch: glue,
      // The program's own output (not the PC's text screen) goes to the console.
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      // The files come from what the page fetched.
      getPreloadedPackage() {
        return loaded.data.slice(0);
      },
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(loaded.wasm, imports).then(
          (instance) => receive(instance, loaded.wasm),
          (error) => fail(`The game could not start: its program, eggcatch.wasm, does not fit its loader eggcatch.js (${error.message}).`));
        return {};
      },
      onAbort(what) {
        if (mine()) endRun(thisRun, 'The program stopped: ' + what);
      },
      monitorRunDependencies(left) {
        if (mine() && left) setStatus('Loading…');
      },
      onRuntimeInitialized() {
        if (mine()) setStatus(soundRate() ? 'Running, with sound.' : 'Running.');
      },
    };
    // The list of files hangs its loading onto the module, then the
    // program starts.
    try {
      loaded.fileList.run(moduleArg);
      const started = window.createEggcatch(moduleArg);
      if (started && typeof started.catch === 'function') started.catch(() => {});
    } catch (error) {
      fail(`The game could not start: ${error.message || error}`);
    }
  }

  function endRun(thisRun, text) {
    setPaused(false);
    thisRun.ended = true;
    thisRun.endedAt = performance.now();
    queue.length = 0;
    padQueue.length = 0;
    setStatus(text);
    body.classList.add('ended');
    layout();
    againButton.focus({ preventScroll: true });
    if (!betweenRuns) pollBetweenRuns();
    // Let the last sound play out, then let the device rest until the next run.
    setTimeout(() => {
      if (run === thisRun && sound.context && sound.context.state === 'running') sound.context.suspend();
    }, 1500);
  }

  // The PC's screen, its own 320 x 200 pixels in their exact colours (not
  // the scaled picture), downloaded as a PNG.
  function screenshot() {
    const image = run && run.screen && run.screen();
    if (!image) return;
    controls.savePng(image).then((name) => page.screenshots.push(name));
  }
  controls.hooks.screenshot = screenshot;

  function playAgain() {
    if (!run || !run.ended || page.failure) return;
    startRun();
  }
  againButton.addEventListener('click', playAgain);

  boot();
})();
