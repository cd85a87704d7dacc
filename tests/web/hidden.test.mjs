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
  WOLF_AREA, assertHeldStill, browserForTests, buildDir, canvasRgb, inPage, lookAtGame, readPoses, settle,
  waitFor,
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

test('a hidden page waits, and goes on from where it was when shown', async () => {
  const game = await browser.open(buildDir);
  try {
    const page = game.page;
    assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
    await page.keyboard.press('Home');
    assert.equal(await settle(page, poses['upper-left'], { only: WOLF_AREA }), 0, 'the key turns the wolf');
    assert.ok(await waitFor(async () => (await lookAtGame(page)).played > 0), 'the sound plays');

    await setVisibility(page, 'hidden');
    const quiet = await waitFor(async () => (await lookAtGame(page)).sound === 'suspended');
    assert.ok(quiet, 'the sound is suspended while hidden');
    const hidden = await lookAtGame(page);
    const picture = await canvasRgb(page);
    // Two seconds of the page's clock in the background.
    await inPage(page, 2000);
    const later = await lookAtGame(page);
    assert.ok(later.now - hidden.now >= 2000);
    await assertHeldStill(page, hidden, later, picture, 'hidden');

    await setVisibility(page, 'visible');
    const shownAt = (await lookAtGame(page)).now;
    const going = await waitFor(async () => {
      const now = await lookAtGame(page);
      return now.machineMs > later.machineMs + 1000 && now.played > later.played && now;
    });
    assert.ok(going, 'the game goes on when shown');
    const since = (await lookAtGame(page)).now - shownAt;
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
