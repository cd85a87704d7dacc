// The player's controls on the page, in Debian's Chromium: the pause (the
// Pause key, the button, a lost focus when asked) holds machine time and
// the sound and keeps every tone's length; F9, F10, F11 and the sound
// button change the volume, kept in the browser's storage; keys of the
// player's choosing; stored settings, a bad one left out with a warning;
// the settings panel; the last picture above the epilogue; the screenshot's
// PNG, pixel for pixel the PC's screen; the speaker's colour.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  CLOCK_AREA, PHONE_LANDSCAPE, PHONE_PORTRAIT, WOLF_AREA, browserForTests, buildDir, canvasRgb,
  countClicks, differencesFromTones, differingPixels, ended, readPoses, recordSound, recordedSound,
  referenceTones, saveArtifacts, settle, soundSpans, waitFor, assertHeldStill, inPage, lookAtGame,
} from './helpers.mjs';
import { readPng } from './png.mjs';

const browser = browserForTests();
const poses = readPoses();

// A page whose browser has kept `settings` (a value for the storage, as
// text) from an earlier visit.
const stored = (text) => (page) => page.addInitScript((t) => {
  if (!sessionStorage.getItem('test-stored')) {
    localStorage.setItem('eggcatch.settings', t);
    sessionStorage.setItem('test-stored', '1');
  }
}, text);

// Starts the sound with a key that turns nothing, and waits for it.
async function startSound(page) {
  assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
  await page.keyboard.press('g');
  const rate = await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.rate));
  assert.ok(rate > 0, 'the sound plays');
  return rate;
}

describe('the pause', () => {
  test('Pause holds machine time and the sound, takes no keys, and every tone keeps its length', async (t) => {
    const game = await browser.open(buildDir);
    try {
      const page = game.page;
      const rate = await startSound(page);
      // The player has settled after the sound's start (which leaves it
      // deeper than it should be, and it leaves out silence to catch up):
      // from here on it should leave out, drop and miss nothing.
      const steady = await waitFor(async () => {
        const a = await lookAtGame(page);
        await inPage(page, 600);
        const b = await lookAtGame(page);
        return a.skipped === b.skipped && a.dropped === b.dropped && b;
      }, { timeoutMs: 20000 });
      assert.ok(steady, 'the player settles');
      await recordSound(page);
      // The click of PageUp, with the pause right after the key: it falls
      // within the click or just after it.
      await page.keyboard.press('PageUp');
      await page.keyboard.press('Pause');
      assert.ok(await waitFor(async () => (await lookAtGame(page)).paused), 'Pause pauses');
      assert.ok(await waitFor(async () => (await lookAtGame(page)).sound === 'suspended'), 'the sound is quiet');
      // The last picture handed over before the pause is drawn at the next
      // display frame.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const held = await lookAtGame(page);
      const picture = await canvasRgb(page);
      assert.ok(await page.isVisible('#paused-label'), 'the page says it is paused');
      assert.notEqual(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).filter), 'none',
        'the picture is dimmed');
      // Keys while paused go nowhere: not now, and not after the pause.
      await page.keyboard.press('Home');
      await inPage(page, 3000);
      const later = await lookAtGame(page);
      await assertHeldStill(page, held, later, picture, 'paused');

      await page.keyboard.press('Pause');
      const resumedAt = (await lookAtGame(page)).now;
      const going = await waitFor(async () => {
        const now = await lookAtGame(page);
        return !now.paused && now.machineMs > later.machineMs + 1000 && now.played > later.played && now;
      });
      assert.ok(going, 'Pause again goes on');
      assert.equal(going.sound, 'running');
      // Machine time after the pause keeps to the page's clock, ahead of it
      // by its run-ahead and what a slow machine adds (206 ms seen on two
      // busy processors); a pause not held would have run all its 3 s.
      assert.ok(going.machineMs - later.machineMs <= going.now - resumedAt + 300,
        `machine time ran ${going.machineMs - later.machineMs} ms in ${going.now - resumedAt} ms after the pause`);
      assert.ok(!(await page.isVisible('#paused-label')));
      // The key before the pause turns the wolf (the game may take it in
      // only after the pause); the one pressed while paused does nothing.
      assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0, 'the key before the pause counts');
      // The click sounds as the headless machine times it, the pause
      // notwithstanding, and the player dropped and skipped nothing.
      const expected = referenceTones('pose-upper-right.tones');
      await waitFor(async () => {
        const samples = await recordedSound(page);
        const spans = soundSpans(samples, rate);
        return spans.length >= expected.length &&
          (samples.length / rate) * 1000 > spans[spans.length - 1].startMs + spans[spans.length - 1].lengthMs + 100;
      });
      const samples = await recordedSound(page);
      assert.equal(countClicks(samples, rate), 1, 'one click: the key pressed while paused made none');
      // The click's two tones and the silence after them; the game goes on
      // meanwhile, and an egg's sound may come later.
      const spans = soundSpans(samples, rate);
      const first = spans.findIndex((span, i) => i + 1 < spans.length && Math.abs(span.lengthMs - 20) < 0.5 &&
        Math.abs(spans[i + 1].lengthMs - 20) < 0.5);
      assert.ok(first >= 0, 'the click is in the recording');
      const clickEnd = spans[first + 1].startMs + spans[first + 1].lengthMs;
      const click = samples.subarray(0, Math.round(((clickEnd + 50) / 1000) * rate));
      assert.deepEqual(differencesFromTones(click, rate, expected), []);
      // The player's count as it reports it, a little after the click.
      await inPage(page, 600);
      const after = await lookAtGame(page);
      assert.equal(after.dropped, steady.dropped, 'the player dropped no samples');
      // The player keeps its lead by leaving out a few milliseconds of
      // silence as the context's clock moves in steps (up to 10 ms across a
      // pause in the runs made); a pause counted wrong would leave it as
      // much too deep as the error (90 ms, measured, when the wait was
      // counted from the program's own stop).
      assert.ok(after.skipped - steady.skipped <= rate * 0.025,
        `the player left out ${after.skipped - steady.skipped} silent samples`);
      // Chromium's output may run the player dry for a moment as it starts
      // again (a hidden page's return does the same): noted, not checked.
      if (after.underruns !== steady.underruns) {
        t.diagnostic(`the player ran dry ${after.underruns - steady.underruns} times after the pause`);
      }
      assert.equal(after.code, null);
      assert.deepEqual(game.problems, []);
    } catch (error) {
      t.diagnostic(await saveArtifacts(game.page, 'pause'));
      throw error;
    } finally {
      await game.close();
    }
  });

  test('Ctrl-Break stops the game also while paused', async () => {
    const game = await browser.open(buildDir);
    try {
      const page = game.page;
      await startSound(page);
      await page.keyboard.press('Pause');
      assert.ok(await waitFor(async () => (await lookAtGame(page)).paused));
      await page.keyboard.press('Control+Pause');
      assert.equal(await ended(page), 255);
      assert.equal(await page.evaluate(() => document.body.classList.contains('paused')), false,
        'the page is no longer paused');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });

  const focusCases = [
    { what: 'by default a lost focus does not pause', settings: null, pauses: false },
    { what: 'with pause on focus loss a lost focus pauses and the focus goes on',
      settings: { pauseOnFocusLoss: true }, pauses: true },
  ];
  for (const c of focusCases) {
    test(c.what, async () => {
      const game = await browser.open(buildDir, { width: 1000, height: 900 },
        c.settings && stored(JSON.stringify(c.settings)));
      try {
        const page = game.page;
        await startSound(page);
        // The browser's part: the window loses the focus, then has it again.
        await page.evaluate(() => window.dispatchEvent(new Event('blur')));
        const before = await lookAtGame(page);
        await page.keyboard.press('End');
        if (c.pauses) {
          assert.equal(before.paused, true);
          assert.equal(await page.evaluate(() => window.eggcatchPage.pausedBy), 'focus');
        } else {
          assert.equal(before.paused, false);
          assert.ok(await waitFor(async () => (await lookAtGame(page)).machineMs > before.machineMs + 500),
            'the game goes on without the focus');
        }
        await page.evaluate(() => window.dispatchEvent(new Event('focus')));
        assert.equal((await lookAtGame(page)).paused, false, 'with the focus the game plays');
        await page.keyboard.press('PageDown');
        assert.equal(await settle(page, poses['lower-right'], { only: WOLF_AREA }), 0, 'and takes keys');
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});

describe('the sound\'s volume', () => {
  test('F9, F10, F11 and the sound button change the volume smoothly, and the page keeps it', async () => {
    const game = await browser.open(buildDir);
    try {
      const page = game.page;
      await startSound(page);
      const gain = () => page.evaluate(() => window.eggcatchPage.outputGain.gain.value);
      const reaches = (target) => waitFor(async () => Math.abs((await gain()) - target) < 1e-4);
      assert.equal(await gain(), 1, 'full volume by default');
      const steps = [
        ['F10', 0.81, 'F10 turns it down a tenth'],
        ['F10', 0.64, 'and again'],
        ['F11', 0.81, 'F11 turns it up'],
        ['F9', 0, 'F9 mutes'],
        ['F9', 0.81, 'and F9 again brings it back'],
      ];
      for (const [key, target, what] of steps) {
        await page.keyboard.press(key);
        assert.ok(await reaches(target), `${what}: the gain is ${await gain()}, not ${target}`);
      }
      // The change is a ramp, not a step: a steady level of 1 through the
      // output's gain, as an analyser after it sees it while F10 turns the
      // volume down from 0.81 to 0.64.
      const ramp = await page.evaluate(async () => {
        const g = window.eggcatchPage.outputGain;
        const context = window.eggcatchPage.soundContext;
        const level = context.createConstantSource();
        const analyser = context.createAnalyser();
        analyser.fftSize = 32768;
        level.connect(g);
        g.connect(analyser);
        level.start();
        const seen = new Float32Array(analyser.fftSize);
        const full = () => new Promise((r) => setTimeout(r, (analyser.fftSize / context.sampleRate) * 1000 + 50));
        await full();
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F10', code: 'F10' }));
        await new Promise((r) => setTimeout(r, 150));
        analyser.getFloatTimeDomainData(seen);
        level.stop();
        level.disconnect();
        g.disconnect(analyser);
        let largestStep = 0;
        let between = 0;
        for (let i = 1; i < seen.length; ++i) largestStep = Math.max(largestStep, Math.abs(seen[i] - seen[i - 1]));
        for (const v of seen) if (v < 0.81 - 1e-3 && v > 0.64 + 1e-3) ++between;
        return { largestStep, between, first: seen[0], last: seen[seen.length - 1], rate: context.sampleRate };
      });
      assert.ok(Math.abs(ramp.first - 0.81) < 1e-3 && Math.abs(ramp.last - 0.64) < 1e-3,
        `the analyser saw the change from ${ramp.first} to ${ramp.last}`);
      // 20 ms from 0.81 to 0.64: about 0.17 / (0.02 * rate) a sample.
      assert.ok(ramp.between >= 0.015 * ramp.rate, `${ramp.between} samples between the two volumes`);
      assert.ok(ramp.largestStep < 0.001, `a step of ${ramp.largestStep} from one sample to the next`);
      assert.ok(await reaches(0.64));

      await page.click('#mute-button');
      assert.ok(await reaches(0), 'the sound button mutes');
      assert.equal(await page.getAttribute('#mute-button', 'aria-pressed'), 'true');
      // None of these keys reached the PC.
      const sent = await page.evaluate(() => window.eggcatchPage.sent.map((s) => s.key));
      assert.deepEqual(sent.filter((k) => /^F(9|10|11)$/.test(k)), []);

      // Kept for the next visit.
      await page.reload();
      await startSound(page);
      assert.equal(await page.getAttribute('#mute-button', 'aria-pressed'), 'true');
      assert.equal(await gain(), 0);
      await page.keyboard.press('F9');
      assert.ok(await reaches(0.64), 'the volume the page kept');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });
});

describe('keys of the player\'s choosing', () => {
  // Each step: keys pressed, then the pose they leave and the clicks they
  // make (a key that does nothing makes none).
  const cases = [
    {
      what: 'by default the arrows and small letters do nothing, the PC\'s keys turn the wolf',
      settings: null,
      steps: [[['ArrowUp', 'q', 'p', 'PageUp'], 'upper-right', 1], [['Home'], 'upper-left', 1]],
    },
    {
      what: 'the letters layout: q a p l, and the PC\'s keys still',
      settings: { layout: 'letters' },
      steps: [[['q'], 'upper-left', 1], [['l'], 'lower-right', 1], [['p'], 'upper-right', 1],
        [['a'], 'lower-left', 1], [['PageDown'], 'lower-right', 1], [['Shift+KeyI', 'Shift+KeyG'], 'upper-left', 2]],
    },
    {
      what: 'keys of the player\'s own in the window\'s names',
      settings: { keys: [['Left', 'upper-left'], ['Right', 'PgDn'], ['Home', 'none'], ['z', 'Pause']] },
      steps: [[['ArrowLeft'], 'upper-left', 1], [['ArrowRight'], 'lower-right', 1],
        [['Home', 'PageUp'], 'upper-right', 1]],
    },
  ];
  for (const c of cases) {
    test(c.what, async (t) => {
      const game = await browser.open(buildDir, { width: 1000, height: 900 },
        c.settings && stored(JSON.stringify(c.settings)));
      try {
        const page = game.page;
        const rate = await startSound(page);
        for (const [keys, pose, clicks] of c.steps) {
          await recordSound(page);
          for (const key of keys) await page.keyboard.press(key);
          const differing = await settle(page, poses[pose], { only: WOLF_AREA });
          if (differing) t.diagnostic(await saveArtifacts(page, `${c.what} ${keys}`));
          assert.equal(differing, 0, `${keys}: the wolf is not in the ${pose} pose`);
          await waitFor(async () => countClicks(await recordedSound(page), rate) >= clicks);
          await inPage(page, 150);
          assert.equal(countClicks(await recordedSound(page), rate), clicks, `${keys}: the clicks`);
        }
        if (c.settings?.keys) {
          await page.keyboard.press('z');
          assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.paused)), 'a key set to Pause pauses');
          await page.keyboard.press('z');
          assert.ok(await waitFor(() => page.evaluate(() => !window.eggcatchPage.paused)), 'and goes on');
        }
        assert.equal(await page.evaluate(() => window.eggcatchPage.exitCode), null);
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});

describe('the settings', () => {
  const cases = [
    {
      what: 'a bad stored value is left out with a warning, the rest apply',
      text: JSON.stringify({ volume: 'loud', mute: true, layout: 'nowhere', machine: 'ideal', speaker: 7,
        keys: [['Left', 'sideways'], ['Right', 'PgUp']], colour: 'red' }),
      warnings: [/volume = "loud"/, /layout = "nowhere"/, /speaker = 7/, /"colour"/, /keys\.Left = sideways/],
      machine: 'ideal', muted: true, key: ['ArrowRight', 'upper-right'],
    },
    {
      what: 'stored settings that are not JSON leave the defaults',
      text: '{volume: 50',
      warnings: [/not JSON/],
      machine: 'period', muted: false, key: ['PageUp', 'upper-right'],
    },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const warnings = [];
      const game = await browser.open(buildDir, { width: 1000, height: 900 }, (page) => {
        page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
        return stored(c.text)(page);
      });
      try {
        const page = game.page;
        await startSound(page);
        for (const w of c.warnings) assert.ok(warnings.some((m) => w.test(m)), `a warning ${w}: ${warnings.join(' | ')}`);
        assert.equal(await page.evaluate(() => window.eggcatchPage.machine), c.machine);
        assert.equal(await page.getAttribute('#mute-button', 'aria-pressed'), String(c.muted));
        await page.keyboard.press(c.key[0]);
        assert.equal(await settle(page, poses[c.key[1]], { only: WOLF_AREA }), 0, 'the game plays');
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }

  test('the panel opens from the keyboard, pauses the game, and the machine applies at the next Play', async () => {
    const game = await browser.open(buildDir);
    try {
      const page = game.page;
      await startSound(page);
      assert.equal(await page.evaluate(() => window.eggcatchPage.machine), 'period');
      // Paused, the browser's own keys work: Tab to the settings button.
      await page.keyboard.press('Pause');
      assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.paused)));
      const focused = await waitFor(async () => {
        await page.keyboard.press('Tab');
        return page.evaluate(() => document.activeElement.id === 'settings-button');
      }, { timeoutMs: 3000, everyMs: 0 });
      assert.ok(focused, 'Tab reaches the settings button');
      await page.keyboard.press('Enter');
      assert.ok(await page.isVisible('#settings'), 'Enter opens the panel');
      await page.selectOption('#settings select[name="machine"]', 'ideal');
      await page.keyboard.press('Escape');
      assert.ok(!(await page.isVisible('#settings')), 'Esc closes the panel');
      assert.equal(await page.evaluate(() => window.eggcatchPage.paused), true, 'the game is still paused');
      assert.equal(await page.evaluate(() => window.eggcatchPage.exitCode), null, 'Esc in the panel is not the PC\'s');
      assert.equal(await page.evaluate(() => window.eggcatchPage.machine), 'period', 'the machine of this game');
      await page.keyboard.press('Pause');
      assert.ok(await waitFor(() => page.evaluate(() => !window.eggcatchPage.paused)));
      await page.keyboard.press('Escape');
      assert.equal(await ended(page), 0);
      await page.click('#play-again');
      assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.machine === 'ideal')),
        'the next game runs on the ideal machine');
      const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('eggcatch.settings')));
      assert.equal(kept.machine, 'ideal');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });

  const devices = [
    ['844 x 390', PHONE_LANDSCAPE], ['667 x 375', { ...PHONE_LANDSCAPE, viewport: { width: 667, height: 375 } }],
    ['390 x 844', PHONE_PORTRAIT], ['375 x 667', { ...PHONE_PORTRAIT, viewport: { width: 375, height: 667 } }],
    ['320 x 480', { ...PHONE_PORTRAIT, viewport: { width: 320, height: 480 } }],
  ];
  for (const [what, device] of devices) {
    test(`a ${what} phone: the buttons lie off the picture, the panel fits and the game waits while it is open`, async () => {
      const game = await browser.open(buildDir, device);
      try {
        const page = game.page;
        await waitFor(() => page.evaluate(() => window.eggcatchPage.framesShown > 0));
        await page.tap('#screen', { position: { x: 5, y: 5 } });
        const rects = await page.evaluate(() => {
          const r = (id) => document.getElementById(id).getBoundingClientRect();
          return { canvas: r('screen'), buttons: ['pause-button', 'mute-button', 'shot-button', 'settings-button'].map(r),
            width: document.documentElement.clientWidth, height: window.innerHeight };
        });
        const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= rects.width + 0.5 && b.bottom <= rects.height + 0.5;
        const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        for (const b of rects.buttons) {
          assert.ok(inside(b) && b.width > 0, `a button at ${JSON.stringify(b)} is in the window`);
          assert.ok(!overlap(b, rects.canvas), 'and not over the picture');
        }
        await page.tap('#settings-button');
        assert.ok(await page.isVisible('#settings'));
        const panel = await page.evaluate(() => {
          const d = document.getElementById('settings');
          const b = d.getBoundingClientRect();
          return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, scroll: d.scrollWidth <= d.clientWidth + 1 };
        });
        assert.ok(inside(panel), `the panel at ${JSON.stringify(panel)} fits the window`);
        assert.ok(panel.scroll, 'no line of it is cut');
        assert.equal(await page.evaluate(() => window.eggcatchPage.paused), true, 'the game waits');
        await page.tap('#settings-close');
        assert.ok(await waitFor(() => page.evaluate(() => !window.eggcatchPage.paused)), 'and goes on as it closes');
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});

describe('pictures', () => {
  const cases = [
    { what: 'the last picture stays above the epilogue', settings: null, kept: true },
    { what: 'unless the player turns that off', settings: { keepPicture: false }, kept: false },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const game = await browser.open(buildDir, { width: 1000, height: 900 },
        c.settings && stored(JSON.stringify(c.settings)));
      try {
        const page = game.page;
        await page.keyboard.press('PageDown');
        assert.equal(await settle(page, poses['lower-right'], { only: WOLF_AREA }), 0);
        const last = await canvasRgb(page);
        await page.keyboard.press('Escape');
        assert.equal(await ended(page), 0);
        assert.ok(await page.isVisible('#text-screen'), 'the epilogue');
        assert.equal(await page.isVisible('#screen'), c.kept);
        if (c.kept) {
          assert.equal(differingPixels(await canvasRgb(page), last, { except: CLOCK_AREA }), 0, 'the game\'s last picture');
          const r = await page.evaluate(() => ({ picture: document.getElementById('screen').getBoundingClientRect().bottom,
            text: document.getElementById('text-screen').getBoundingClientRect().top }));
          assert.ok(r.picture <= r.text + 1, 'above the epilogue');
        }
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }

  test('F12 and the screenshot button download the PC\'s screen as a 320 x 200 PNG in its exact colours', async () => {
    const game = await browser.open(buildDir, PHONE_LANDSCAPE);
    try {
      const page = game.page;
      await page.keyboard.press('PageUp');
      assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0);
      // Paused, so that the screen stands still to compare.
      await page.keyboard.press('Pause');
      assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.paused)));
      const screen = await canvasRgb(page);
      for (const how of ['F12', 'button']) {
        const download = page.waitForEvent('download');
        if (how === 'F12') await page.keyboard.press('F12');
        else await page.tap('#shot-button');
        const file = await (await download).path();
        const png = readPng(fs.readFileSync(file));
        assert.equal(png.width, 320, how);
        assert.equal(png.height, 200, how);
        assert.ok(png.opaque, `${how}: every pixel opaque`);
        assert.equal(differingPixels(png.rgb, screen), 0, `${how}: the PNG is the PC's screen`);
        assert.equal(differingPixels(png.rgb, poses['upper-right'], { only: WOLF_AREA }), 0,
          `${how}: as the headless machine draws it`);
        assert.match((await download).suggestedFilename(), /^eggcatch-\d{8}-\d{6}\.png$/);
      }
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });
});

describe('the speaker\'s colour', () => {
  // The clean tone is the square wave at its level between the edges; the
  // case's speaker rings and rolls off, so hardly a sample stays at it.
  const cases = [
    { what: 'clean by default', settings: null, flat: (part) => part > 0.5 },
    { what: 'a small speaker in a PC\'s case', settings: { speaker: 'case' }, flat: (part) => part < 0.05 },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const game = await browser.open(buildDir, { width: 1000, height: 900 },
        c.settings && stored(JSON.stringify(c.settings)));
      try {
        const page = game.page;
        const rate = await startSound(page);
        await recordSound(page);
        await page.keyboard.press('PageUp');
        assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0);
        const sounding = await waitFor(async () => {
          const s = await recordedSound(page);
          return s.filter((v) => Math.abs(v) > 0.02).length > rate * 0.02 && s;
        });
        assert.ok(sounding, 'the click sounds');
        const loud = sounding.filter((v) => Math.abs(v) > 0.02);
        const atLevel = loud.filter((v) => Math.abs(Math.abs(v) - 0.25) < 1e-6).length / loud.length;
        assert.ok(c.flat(atLevel), `${(atLevel * 100).toFixed(1)} % of the click's samples at the square wave's level`);
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});
