// The page's side of the web face, run before the program starts: the canvas
// that shows the PC's screen, the queue of key presses, the Web Audio player
// of the speaker, the text panel of the text screen, and the status line with
// the exit code.  The program calls it through Module.eggcatch.
(function () {
  'use strict';
  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const textScreen = document.getElementById('text-screen');
  const status = document.getElementById('status');
  const keys = [];
  let image = null;
  let ended = false;

  // What the page has done so far, for a person at the console (or a test).
  const page = {
    exitCode: null,
    framesShown: 0,
    displayOpen: false,
    audio: { state: 'waiting for a key', rate: 0, posted: 0, player: null },
  };
  window.eggcatchPage = page;

  function setStatus(text) { status.textContent = text; }

  function blank() {
    context2d.fillStyle = '#000';
    context2d.fillRect(0, 0, canvas.width, canvas.height);
  }
  blank();

  // Keys whose own action in the browser (scrolling, moving the focus, going
  // back, finding text) would get in the way of the game.
  const keptFromBrowser = new Set([
    'Home', 'End', 'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft',
    'ArrowRight', ' ', 'Tab', 'Backspace', 'Enter', 'Escape', 'Insert', 'Delete',
    '/', "'", 'F1', 'F3', 'F6', 'F7', 'F10',
  ]);

  // --- sound: an AudioWorklet plays what the program renders ------------
  const sound = { context: null, node: null, rate: 0 };

  async function startSound() {
    if (sound.context) return;
    let context;
    try {
      context = new AudioContext({ latencyHint: 'interactive' });
      sound.context = context;
      page.audio.state = 'starting';
      await context.audioWorklet.addModule('speaker-worklet.js');
      const node = new AudioWorkletNode(context, 'pc-speaker', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: { cushionMs: 40, slackMs: 120 },
      });
      node.port.onmessage = (e) => { page.audio.player = e.data; };
      node.connect(context.destination);
      if (context.state !== 'running') await context.resume();
      sound.node = node;
      sound.rate = context.sampleRate;
      page.audio.state = 'playing';
      page.audio.rate = context.sampleRate;
      if (!ended) setStatus('Running, with sound.');
    } catch (error) {
      page.audio.state = 'unavailable: ' + error;
      console.warn('No sound:', error);
    }
  }

  function onKeyDown(e) {
    if (ended) return;
    startSound();
    if (!e.ctrlKey && !e.metaKey && !e.altKey && keptFromBrowser.has(e.key)) e.preventDefault();
    keys.push({
      key: e.key,
      code: e.code,
      numLock: e.getModifierState('NumLock'),
      shift: e.shiftKey,
      ctrl: e.ctrlKey,
      alt: e.altKey,
      meta: e.metaKey,
    });
  }
  window.addEventListener('keydown', onKeyDown);
  // A click may start the sound too; it types nothing.
  window.addEventListener('pointerdown', () => { if (!ended) startSound(); });

  Module.eggcatch = {
    openDisplay() {
      page.displayOpen = true;
      document.body.classList.remove('text-mode');
      blank();
    },
    closeDisplay() {
      // Back to the text screen: the picture goes.
      page.displayOpen = false;
      blank();
      document.body.classList.add('text-mode');
    },
    showFrame(rgba, width, height) {
      if (!image || image.width !== width || image.height !== height) {
        image = context2d.createImageData(width, height);
      }
      image.data.set(rgba);
      context2d.putImageData(image, 0, 0);
      ++page.framesShown;
    },
    writeText(text) {
      textScreen.textContent += text;
      textScreen.scrollIntoView({ block: 'nearest' });
    },
    takeKey() {
      return keys.length ? keys.shift() : null;
    },
    audioRate() {
      return sound.rate;
    },
    postAudio(samples) {
      if (!sound.node) return;
      const copy = samples.slice();
      page.audio.posted += copy.length;
      sound.node.port.postMessage(copy, [copy.buffer]);
    },
    programEnded(code) {
      ended = true;
      page.exitCode = code;
      status.dataset.exitCode = String(code);
      setStatus('The program has ended with exit code ' + code + '.');
      // Let the last sound play out, then free the device.
      if (sound.context) setTimeout(() => sound.context.close(), 1000);
    },
  };

  Module.onAbort = function (what) {
    ended = true;
    setStatus('The program stopped: ' + what);
  };
  Module.monitorRunDependencies = function (left) {
    setStatus(left ? 'Loading…' : 'Running. Press a key to start the sound.');
  };
  Module.onRuntimeInitialized = function () {
    setStatus('Running. Press a key to start the sound.');
  };
})();
