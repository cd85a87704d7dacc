// The egg catcher's page in Debian's Chromium: the start screen is the one the
// headless machine draws, the wolf's keys turn the wolf, Esc brings the
// epilogue onto the page in readable Cyrillic, Ctrl-Break stops the program,
// the speaker sounds through Web Audio after the first key, a game left alone
// is lost with the loss tune and verdict, and a page whose files lack
// backgrnd.bit shows the run-time's error stop.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  CLOCK_AREA, WOLF_AREA, buildDir, differingPixels, exitCode, browserForTests,
  differencesFromTones, noBackgroundDir, readPoses, readPpm, recordSound,
  recordedSound, reference, referenceText, referenceTones, saveArtifacts, settle, soundSpans,
  waitFor,
} from './helpers.mjs';

const browser = browserForTests(() => {
  for (const file of [path.join(buildDir, 'eggcatch.html'), reference('start.ppm'),
    path.join(noBackgroundDir, 'eggcatch.html')]) {
    assert.ok(fs.existsSync(file), `${file} is missing: build with tools/ci/stage-5-browser.sh`);
  }
});

const poses = readPoses();

describe('the page as a person sees it', () => {
  test('the start screen is the one the headless machine draws', async (t) => {
    const game = await browser.open(buildDir);
    try {
      const start = readPpm(reference('start.ppm'));
      assert.equal(start.width, 320);
      assert.equal(start.height, 200);
      // Everything but the clock, which shows the host's time of day.
      const differing = await settle(game.page, start.rgb, { except: CLOCK_AREA });
      if (differing !== 0) t.diagnostic(await saveArtifacts(game.page, 'start-screen'));
      assert.equal(differing, 0, `${differing} pixels differ from the headless start screen`);
      assert.equal(await exitCode(game.page), null, 'the game is still running');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });

  test('the page links to the MIT licence served beside it', async () => {
    const game = await browser.open(buildDir);
    try {
      const link = game.page.locator('#licence a');
      assert.equal(await link.getAttribute('href'), 'LICENSE');
      const answer = await game.page.request.get(game.url + 'LICENSE');
      assert.equal(answer.status(), 200);
      assert.match(await answer.text(), /^MIT License\n\nCopyright \(c\) 2026 the eggcatch authors\n/);
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });

  test('the wolf turns to each chute end with its keys', async (t) => {
    // Each key turns the wolf away from where the one before left him.
    const steps = [
      ['Home', 'upper-left'],
      ['PageUp', 'upper-right'],
      ['PageDown', 'lower-right'],
      ['End', 'lower-left'],
      // The keypad with NumLock off.
      ['Numpad7', 'upper-left'],
      ['Numpad3', 'lower-right'],
      ['Numpad9', 'upper-right'],
      ['Numpad1', 'lower-left'],
      // Capital letters.
      ['Shift+KeyG', 'upper-left'],
      ['Shift+KeyQ', 'lower-right'],
      ['Shift+KeyI', 'upper-right'],
      ['Shift+KeyO', 'lower-left'],
    ];
    // The poses must be told apart in the wolf area for this to mean anything.
    const names = Object.keys(poses);
    for (const a of names) {
      for (const b of names) {
        if (a < b) assert.ok(differingPixels(poses[a], poses[b], { only: WOLF_AREA }) > 100, `${a} / ${b}`);
      }
    }
    const game = await browser.open(buildDir);
    try {
      let differing = await settle(game.page, poses['lower-left'], { only: WOLF_AREA });
      assert.equal(differing, 0, 'the wolf starts in the lower left pose');
      for (const [key, pose] of steps) {
        await game.page.keyboard.press(key);
        differing = await settle(game.page, poses[pose], { only: WOLF_AREA });
        if (differing !== 0) t.diagnostic(await saveArtifacts(game.page, `pose-${key}`));
        assert.equal(differing, 0, `after ${key} the wolf area differs from the ${pose} pose in ${differing} pixels`);
      }
      assert.equal(await exitCode(game.page), null, 'the game is still running');
    } finally {
      await game.close();
    }
  });
});

describe('the end of the program', () => {
  const endings = [
    {
      what: 'Esc ends the game with the epilogue in readable Cyrillic',
      folder: () => buildDir,
      keys: ['Escape'],
      code: 0,
      text: 'esc.txt',
      contains: ['Яйцехват!!!(из серии "Ладонята")', 'Версия 1.0'],
    },
    {
      what: 'Ctrl-Break stops the program',
      folder: () => buildDir,
      keys: ['Control+Pause'],
      code: 255,
      text: 'break.txt',
      contains: ['^C'],
    },
    {
      what: 'without backgrnd.bit the run-time stops with error 002',
      folder: () => noBackgroundDir,
      keys: [],
      code: 2,
      text: 'no-background.txt',
      contains: ['Runtime error 002'],
    },
  ];
  for (const ending of endings) {
    test(ending.what, async (t) => {
      const game = await browser.open(ending.folder());
      try {
        const page = game.page;
        if (ending.keys.length) {
          // The game is under way before the key.
          await settle(page, poses['lower-left'], { only: WOLF_AREA });
          for (const key of ending.keys) await page.keyboard.press(key);
        }
        const code = await waitFor(() => exitCode(page).then((c) => c !== null && c + 1), {
          timeoutMs: 15000,
        });
        if (!code) t.diagnostic(await saveArtifacts(page, ending.what));
        assert.equal(await exitCode(page), ending.code);
        assert.match(await page.textContent('#status'), new RegExp(`exit code ${ending.code}\\b`));
        assert.equal(await page.getAttribute('#status', 'data-exit-code'), String(ending.code));

        // The text screen holds what the headless machine wrote, as the page
        // shows it to a reader.
        const shown = await page.textContent('#text-screen');
        assert.equal(shown, referenceText(ending.text));
        const rendered = await page.innerText('#text-screen');
        for (const phrase of ending.contains) assert.ok(rendered.includes(phrase), `"${phrase}" is shown`);
        assert.ok(!shown.includes('\uFFFD'), 'no character was lost in conversion');
        assert.ok(await page.isVisible('#text-screen'));
        // The picture stays above the text: the last one after a normal end
        // (the page keeps it unless the player turns that off), the screen
        // as it was after an error stop.
        assert.ok(await page.isVisible('#screen'));
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});

describe('the sound', () => {
  test('the speaker sounds through Web Audio from the first key on, as the headless machine times it', async () => {
    const game = await browser.open(buildDir);
    try {
      const page = game.page;
      await settle(page, poses['lower-left'], { only: WOLF_AREA });
      assert.equal(await page.evaluate(() => window.eggcatchPage.audio.rate), 0,
        'no sound before a key');
      // The first key starts the sound.
      await page.keyboard.press('Home');
      const rate = await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.rate));
      assert.ok(rate >= 8000, `the sound plays at ${rate} Hz`);
      await waitFor(() => page.evaluate(() => (window.eggcatchPage.audio.player?.played ?? 0) > 0));

      // The click of the next key, as the program hands it to the player.
      await settle(page, poses['upper-left'], { only: WOLF_AREA });
      await recordSound(page);
      // What came before the key (the end of the last click, perhaps) is no
      // part of this click: it cannot sound before the key is taken.
      const beforeKeyMs = ((await recordedSound(page)).length / rate) * 1000;
      await page.keyboard.press('PageUp');
      assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0);
      const expected = referenceTones('pose-upper-right.tones');
      assert.equal(expected.length, 2, 'the click is two tones');
      // Enough of the sound after the key: the click, however long the wolf
      // took to draw before it, and a tenth of a second of silence after it.
      await waitFor(async () => {
        const samples = await recordedSound(page);
        const spans = soundSpans(samples, rate).filter((s) => s.startMs >= beforeKeyMs);
        if (spans.length < expected.length) return false;
        const last = spans[spans.length - 1];
        return (samples.length / rate) * 1000 > last.startMs + last.lengthMs + 100;
      });
      assert.deepEqual(differencesFromTones(await recordedSound(page), rate, expected), []);
      // And the player plays it: its loudest sample is the speaker's level.
      const peak = await waitFor(() => page.evaluate(() => {
        const p = window.eggcatchPage.audio.player;
        return p && p.peak > 0.2 && p.peak;
      }));
      assert.ok(peak > 0.2 && peak <= 0.25 + 1e-6, `peak ${peak}`);
    } finally {
      await game.close();
    }
  });

  test('a game left alone is lost: the loss tune plays and the verdict appears', async () => {
    const game = await browser.open(buildDir);
    try {
      const page = game.page;
      await settle(page, poses['lower-left'], { only: WOLF_AREA });
      await recordSound(page);
      // A key that turns nothing still starts the sound.
      await page.keyboard.press('g');
      const rate = await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.rate));
      assert.ok(rate > 0, 'the sound has started');
      const code = await waitFor(() => exitCode(page).then((c) => c !== null && c + 1), {
        timeoutMs: 120000, everyMs: 500,
      });
      assert.ok(code, 'the game has ended');
      assert.equal(await exitCode(page), Number(referenceText('loss.code')));
      assert.equal(await page.textContent('#text-screen'), referenceText('loss.txt'));

      // The tune after the last miss is the same as on the headless machine:
      // its tones, those that start in the last two seconds.
      await waitFor(async () => {
        const s = await recordedSound(page);
        return s.length > 0 && s.subarray(-Math.round(rate / 10)).every((v) => v === 0);
      });
      const all = referenceTones('loss.tones');
      const end = all[all.length - 1].startMs + all[all.length - 1].lengthMs;
      const tune = all.filter((tone) => tone.startMs >= end - 2000);
      assert.ok(tune.length >= 2, 'the headless machine played a tune');
      assert.deepEqual(differencesFromTones(await recordedSound(page), rate, tune), []);
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });
});
