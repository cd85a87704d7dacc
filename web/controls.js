// The player's controls on the page, around the game: the settings kept in
// the browser's storage (localStorage) and their panel, the page's hotkeys
// (F9 mute, F10 and F11 the volume down and up, F12 a screenshot), the
// buttons beside the picture (pause, sound, screenshot, settings) and the
// screenshot's PNG.  page.js does the pausing and the sound, and hands this
// file its hooks; the program reads the settings that are its own (machine,
// speaker, keys) through page.js's glue, in the words of the window's
// settings file.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const STORE = 'eggcatch.settings';
  // The ready layouts of keys, as the program names them
  // (src/host/common/settings.cpp): "pc" sets none.
  const LAYOUTS = ['pc', 'letters'];
  const DEFAULTS = Object.freeze({
    machine: 'period',
    volume: 100,
    mute: false,
    speaker: 'clean',
    layout: 'pc',
    // The player's own keys, in order (the last of a key wins): each
    // [KEY, PCKEY] in the window's names, such as ['Left', 'Home'].
    keys: [],
    pauseOnFocusLoss: false,
    keepPicture: true,
  });
  const isBool = (v) => typeof v === 'boolean';
  const isPair = (p) => Array.isArray(p) && p.length === 2 && p.every((s) => typeof s === 'string' &&
    s.length > 0 && !/[\t\n]/.test(s));
  // What each setting may hold; the program checks the keys' names.
  const VALID = {
    machine: (v) => v === 'period' || v === 'ideal',
    volume: (v) => Number.isInteger(v) && v >= 0 && v <= 100,
    mute: isBool,
    speaker: (v) => v === 'clean' || v === 'case',
    layout: (v) => LAYOUTS.includes(v),
    keys: (v) => Array.isArray(v) && v.every(isPair),
    pauseOnFocusLoss: isBool,
    keepPicture: isBool,
  };
  const VOLUME_STEP = 10;

  // The stored settings over the defaults: each bad or unknown one is
  // named on the console and left out, the rest apply.
  function load() {
    const settings = { ...DEFAULTS, keys: [] };
    let text = null;
    try {
      text = window.localStorage.getItem(STORE);
    } catch (error) {
      console.warn(`eggcatch: the browser keeps no settings for this page (${error.message || error}); the defaults apply.`);
      return settings;
    }
    if (text === null) return settings;
    let stored;
    try {
      stored = JSON.parse(text);
    } catch (error) {
      console.warn(`eggcatch: the stored settings are not JSON (${error.message}); the defaults apply.`);
      return settings;
    }
    if (!stored || typeof stored !== 'object' || Array.isArray(stored)) {
      console.warn('eggcatch: the stored settings are not a set of settings; the defaults apply.');
      return settings;
    }
    for (const [name, value] of Object.entries(stored)) {
      if (!(name in VALID)) {
        console.warn(`eggcatch: the stored setting "${name}" is none the page knows; left out.`);
      } else if (!VALID[name](value)) {
        console.warn(`eggcatch: the stored setting ${name} = ${JSON.stringify(value)} is not right; the default ${JSON.stringify(DEFAULTS[name])} applies.`);
      } else {
        settings[name] = value;
      }
    }
    return settings;
  }

  function save() {
    try {
      window.localStorage.setItem(STORE, JSON.stringify(settings));
    } catch (error) {
      console.warn(`eggcatch: the settings could not be kept (${error.message || error}); they hold until the page closes.`);
    }
  }

  const settings = load();
  const listeners = [];
  // page.js's side: pause(on, why), paused(), running(), screenshot().
  const hooks = {};

  const controls = {
    settings,
    hooks,
    // Raised at each change; the program reads its settings again when it
    // sees a new one.
    version: 0,
    onChange(listener) { listeners.push(listener); },
    set(name, value) {
      if (!(name in VALID) || !VALID[name](value)) {
        console.warn(`eggcatch: the setting ${name} = ${JSON.stringify(value)} is not right; left as it is.`);
        return false;
      }
      if (JSON.stringify(settings[name]) === JSON.stringify(value)) return true;
      settings[name] = value;
      ++controls.version;
      save();
      showSettings();
      for (const listener of listeners) listener(name);
      return true;
    },
    // The settings that are the program's, a line each: section, name and
    // value, as the window's settings file has them.
    settingsText() {
      const lines = [['', 'machine', settings.machine], ['', 'speaker', settings.speaker],
        ['keys', 'layout', settings.layout], ...settings.keys.map(([key, to]) => ['keys', key, to])];
      return lines.map((l) => l.join('\t')).join('\n');
    },
    // The gain of the sound: the square of the volume's part of the full
    // one, as the window's (each step sounds about as large as the next).
    gain() {
      if (settings.mute) return 0;
      const part = settings.volume / 100;
      return part * part;
    },
    stepVolume(by) {
      controls.set('volume', Math.min(100, Math.max(0, settings.volume + by)));
      if (settings.mute && by > 0) controls.set('mute', false);
    },
    toggleMute() { controls.set('mute', !settings.mute); },
    // The page's own keys: true when `e` was one of them (and it is done).
    hotkey(e) {
      if (e.ctrlKey || e.altKey || e.metaKey) return false;
      switch (e.key) {
        case 'F9': controls.toggleMute(); break;
        case 'F10': controls.stepVolume(-VOLUME_STEP); break;
        case 'F11': controls.stepVolume(VOLUME_STEP); break;
        case 'F12': if (hooks.screenshot) hooks.screenshot(); break;
        default: return false;
      }
      e.preventDefault();
      return true;
    },
    panelOpen() { return dialog.open; },
    openPanel,
    // The PC's screen (an ImageData of its own pixels, 320 x 200) as a PNG
    // download, eggcatch-YYYYMMDD-HHMMSS.png.
    savePng(image) {
      const c = document.createElement('canvas');
      c.width = image.width;
      c.height = image.height;
      c.getContext('2d').putImageData(image, 0, 0);
      const d = new Date();
      const two = (n) => String(n).padStart(2, '0');
      const name = `eggcatch-${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
        `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.png`;
      return new Promise((resolve) => c.toBlob((blob) => {
        const url = URL.createObjectURL(blob);
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(url), 30000);
        resolve(name);
      }, 'image/png'));
    },
  };
  window.eggcatchControls = controls;

  // --- the buttons and the panel ----------------------------------------
  const pauseButton = $('pause-button');
  const muteButton = $('mute-button');
  const shotButton = $('shot-button');
  const settingsButton = $('settings-button');
  const dialog = $('settings');
  const form = $('settings-form');
  const field = (name) => form.elements[name];

  // The buttons and the panel as the settings and the pause stand.
  function showSettings() {
    muteButton.setAttribute('aria-pressed', String(settings.mute));
    muteButton.textContent = settings.mute ? 'Muted' : 'Sound';
    muteButton.title = `The sound ${settings.mute ? 'off' : 'at ' + settings.volume + ' %'}: F9 turns it off and on, F10 and F11 down and up`;
    if (dialog.open) return;  // the player is changing them
    field('machine').value = settings.machine;
    field('volume').value = String(settings.volume);
    $('volume-shown').textContent = settings.volume + '%';
    field('mute').checked = settings.mute;
    field('speaker').value = settings.speaker;
    field('layout').value = settings.layout;
    field('keys').value = settings.keys.map(([key, to]) => `${key} = ${to}`).join('\n');
    field('pauseOnFocusLoss').checked = settings.pauseOnFocusLoss;
    field('keepPicture').checked = settings.keepPicture;
  }
  controls.showPause = (paused) => {
    pauseButton.setAttribute('aria-pressed', String(paused));
    pauseButton.textContent = paused ? 'Go on' : 'Pause';
  };

  // The own keys as typed in the panel, a line each: KEY = PCKEY.
  function keysFromText(text) {
    const keys = [];
    for (const line of text.split('\n')) {
      if (!line.trim()) continue;
      const m = /^\s*(\S+)\s*=\s*(\S+)\s*$/.exec(line);
      if (m) keys.push([m[1], m[2]]);
      else console.warn(`eggcatch: the key "${line.trim()}" is not KEY = PCKEY; left out.`);
    }
    return keys;
  }

  form.addEventListener('input', (e) => {
    const name = e.target.name;
    if (name === 'volume') {
      $('volume-shown').textContent = e.target.value + '%';
      controls.set('volume', Number(e.target.value));
    }
  });
  form.addEventListener('change', (e) => {
    const t = e.target;
    switch (t.name) {
      case 'volume': controls.set('volume', Number(t.value)); break;
      case 'keys': controls.set('keys', keysFromText(t.value)); break;
      case 'mute': case 'pauseOnFocusLoss': case 'keepPicture': controls.set(t.name, t.checked); break;
      case 'machine': case 'speaker': case 'layout': controls.set(t.name, t.value); break;
      default: break;
    }
    muteButton.setAttribute('aria-pressed', String(settings.mute));
  });
  $('settings-defaults').addEventListener('click', () => {
    for (const [name, value] of Object.entries(DEFAULTS)) controls.set(name, Array.isArray(value) ? [] : value);
    const wasOpen = dialog.open;
    if (wasOpen) {
      // Shown again with the defaults.
      dialog.close();
      openPanel();
    }
  });

  // The panel: the game waits while it is open (so that it covers nothing
  // being played), and goes on as it closes if opening it paused it.
  let pausedForPanel = false;
  function openPanel() {
    if (dialog.open) return;
    showSettings();
    if (hooks.running && hooks.running() && !hooks.paused()) {
      hooks.pause(true, 'settings');
      pausedForPanel = true;
    }
    dialog.showModal();
  }
  dialog.addEventListener('close', () => {
    // The own keys as they stand, however the panel was closed.
    controls.set('keys', keysFromText(field('keys').value));
    if (pausedForPanel) {
      pausedForPanel = false;
      hooks.pause(false, 'settings');
    }
    showSettings();
    settingsButton.focus({ preventScroll: true });
  });
  $('settings-close').addEventListener('click', () => dialog.close());

  // A mouse or a finger on a button works it and leaves the keys to the
  // game: the button takes no focus, so Space and Enter stay the PC's.
  for (const button of [pauseButton, muteButton, shotButton, settingsButton]) {
    button.addEventListener('pointerdown', (e) => e.preventDefault());
  }
  pauseButton.addEventListener('click', () => {
    if (hooks.running && hooks.running()) hooks.pause(!hooks.paused(), 'button');
  });
  muteButton.addEventListener('click', () => controls.toggleMute());
  shotButton.addEventListener('click', () => { if (hooks.screenshot) hooks.screenshot(); });
  settingsButton.addEventListener('click', openPanel);

  showSettings();
  controls.showPause(false);
})();
