// A hidden page in Debian's Chromium: the game waits while its tab is in
// the background (machine time stopped, nothing drawn, the sound quiet)
// and goes on from where it was when the tab shows again.
//
// Headless Chromium keeps document.visibilityState "visible" whatever
// happens to its tabs and windows (another tab brought to the front, the
// window minimized through the DevTools protocol), so the test plays the
// browser's part: it makes document.visibilityState (and document.hidden)
// answer "hidden" and sends visibilitychange, as the browser does when a
// tab goes to the background.  The page knows hiding only by that property
// and that event, so it meets exactly what a real hidden tab shows it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  WOLF_AREA, browserForTests, buildDir, canvasRgb, readPoses, settle, waitFor,
} from './helpers.mjs';

const browser = browserForTests();

const poses = readPoses();

async function setVisibility(page, state) {
  await page.evaluate((s) => {
    if (!('testVisibility' in window)) {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => window.testVisibility });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => window.testVisibility === 'hidden' });
    }
    window.testVisibility = s;
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

const look = (page) => page.evaluate(() => {
  const p = window.eggcatchPage;
  return {
    machineMs: p.machineMs, frames: p.framesShown, posted: p.audio.posted, played: p.audio.player?.played ?? 0,
    sound: p.soundContext?.state, code: p.exitCode, now: performance.now(),
  };
});

test('a hidden page waits, and goes on from where it was when shown', async () => {
  const game = await browser.open(buildDir);
  try {
    const page = game.page;
    assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
    await page.keyboard.press('Home');
    assert.equal(await settle(page, poses['upper-left'], { only: WOLF_AREA }), 0, 'the key turns the wolf');
    assert.ok(await waitFor(async () => (await look(page)).played > 0), 'the sound plays');

    await setVisibility(page, 'hidden');
    const quiet = await waitFor(async () => (await look(page)).sound === 'suspended');
    assert.ok(quiet, 'the sound is suspended while hidden');
    const hidden = await look(page);
    const picture = await canvasRgb(page);
    // Two seconds of the page's clock in the background.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 2000)));
    const later = await look(page);
    assert.ok(later.now - hidden.now >= 2000);
    assert.ok(later.machineMs - hidden.machineMs <= 30,
      `machine time went on ${later.machineMs - hidden.machineMs} ms while hidden`);
    assert.equal(later.frames, hidden.frames, 'nothing is drawn while hidden');
    assert.equal(later.posted, hidden.posted, 'no sound is made while hidden');
    assert.equal(later.played, hidden.played, 'the player is still');
    assert.deepEqual(await canvasRgb(page), picture, 'the picture stays as it was');

    await setVisibility(page, 'visible');
    const shownAt = (await look(page)).now;
    const going = await waitFor(async () => {
      const now = await look(page);
      return now.machineMs > later.machineMs + 1000 && now.played > later.played && now;
    });
    assert.ok(going, 'the game goes on when shown');
    const since = (await look(page)).now - shownAt;
    // From where it was: the hidden seconds are not made up for.
    assert.ok(going.machineMs - later.machineMs <= since + 100,
      `machine time ran ${going.machineMs - later.machineMs} ms in ${since} ms after showing`);
    assert.equal(going.sound, 'running');
    assert.equal(going.code, null, 'the game is still on');
    await page.keyboard.press('PageUp');
    assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0, 'keys turn the wolf again');
    assert.deepEqual(game.problems, []);
  } finally {
    await game.close();
  }
});
