// "Play again" in Debian's Chromium: after the epilogue it starts a fresh
// program run, as a reload would: the start screen of a new game, the text
// screen empty, the count of misses from zero (the first miss of the new
// game draws the first hen, not the second), the sound going on, and the
// next epilogue written once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  CLOCK_AREA, buildDir, canvasRgb, differingPixels, ended, browserForTests, readPpm,
  reference, referenceText, saveArtifacts, settle, waitFor,
} from './helpers.mjs';

const browser = browserForTests();

// The boxes of the hens of the first and the second miss.
const HEN_1 = { x1: 195, y1: 20, x2: 225, y2: 50 };
const HEN_2 = { x1: 225, y1: 20, x2: 255, y2: 50 };

test('Play again starts a fresh game, as a reload would', async (t) => {
  const start = readPpm(reference('start.ppm')).rgb;
  const game = await browser.open(buildDir);
  try {
    const page = game.page;
    const firstMiss = async (what) => {
      const drawn = await waitFor(async () => differingPixels(await canvasRgb(page), start, { only: HEN_1 }) > 0,
        { timeoutMs: 60000, everyMs: 200 });
      if (!drawn) t.diagnostic(await saveArtifacts(page, what));
      assert.ok(drawn, `${what}: the first miss draws its hen`);
      assert.equal(differingPixels(await canvasRgb(page), start, { only: HEN_2 }), 0,
        `${what}: the second hen is not there after one miss`);
    };
    const endWithEsc = async (what) => {
      await page.keyboard.press('Escape');
      assert.equal(await ended(page), 0, `${what} ends with exit code 0`);
      assert.equal(await page.textContent('#text-screen'), referenceText('esc.txt'), `${what}: the epilogue`);
      assert.ok(await page.isVisible('#play-again'), `${what}: "Play again" is offered`);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'play-again', 'and has the focus');
    };
    const freshStart = async (what, runs) => {
      assert.equal(await page.evaluate(() => window.eggcatchPage.runs), runs, `${what}: a new run`);
      assert.equal(await page.evaluate(() => window.eggcatchPage.exitCode), null);
      const differing = await settle(page, start, { except: CLOCK_AREA });
      if (differing !== 0) t.diagnostic(await saveArtifacts(page, what));
      assert.equal(differing, 0, `${what}: ${differing} pixels differ from the start screen`);
      assert.ok(!(await page.isVisible('#play-again')));
      assert.ok(!(await page.isVisible('#text-screen')), `${what}: the text screen has gone`);
      assert.equal(await page.getAttribute('#status', 'data-exit-code'), null);
    };

    // The first game: a key starts the sound, a miss, then Esc.
    await freshStart('the first game', 1);
    await page.keyboard.press('PageUp');
    await firstMiss('the first game');
    await endWithEsc('the first game');

    await page.click('#play-again');
    await freshStart('the second game', 2);
    const posted = await page.evaluate(() => window.eggcatchPage.audio.posted);
    assert.ok(await waitFor(() => page.evaluate((n) => window.eggcatchPage.audio.posted > n + 4410, posted)),
      'the second game sounds');
    await firstMiss('the second game');
    await endWithEsc('the second game');

    // Enter on the button, as a person at the keyboard would.
    await page.keyboard.press('Enter');
    await freshStart('the third game', 3);
    assert.deepEqual(game.problems, []);
  } finally {
    await game.close();
  }
});
