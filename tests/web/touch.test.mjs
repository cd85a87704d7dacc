// Touch on a phone in Debian's Chromium (touch emulation): the picture's
// four corners turn the wolf to their chutes in portrait and in landscape,
// the first touch starts the sound, the Esc button ends the game with its
// epilogue, and a finger that rests or slides, or several fingers at once,
// give one key press each and never a repeat.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PHONE_LANDSCAPE, PHONE_PORTRAIT, WOLF_AREA, buildDir, ended, browserForTests,
  readPoses, referenceText, saveArtifacts, settle, waitFor,
} from './helpers.mjs';

const browser = browserForTests();

const poses = readPoses();

// A point well inside a corner of the picture: a quarter of the way in.
async function cornerPoint(page, corner) {
  const box = await page.locator('#screen').boundingBox();
  const [row, side] = corner.split('-');
  return {
    x: box.x + box.width * (side === 'left' ? 0.25 : 0.75),
    y: box.y + box.height * (row === 'upper' ? 0.25 : 0.75),
  };
}

async function touchKeys(page) {
  return page.evaluate(() => window.eggcatchPage.sent.filter((s) => s.source === 'touch').map((s) => s.key));
}

async function expectPose(t, page, pose, what) {
  const differing = await settle(page, poses[pose], { only: WOLF_AREA });
  if (differing !== 0) t.diagnostic(await saveArtifacts(page, what));
  assert.equal(differing, 0, `${what}: the wolf area differs from the ${pose} pose in ${differing} pixels`);
}

const keyOf = { 'upper-left': 'Home', 'lower-left': 'End', 'upper-right': 'PageUp', 'lower-right': 'PageDown' };

describe('touch', () => {
  for (const [held, device] of [['portrait', PHONE_PORTRAIT], ['landscape', PHONE_LANDSCAPE]]) {
    test(`on a phone held in ${held} the corners turn the wolf and the Esc button ends the game`, async (t) => {
      const game = await browser.open(buildDir, device);
      try {
        const page = game.page;
        await expectPose(t, page, 'lower-left', `${held}: the start`);
        assert.equal(await page.evaluate(() => window.eggcatchPage.audio.rate), 0, 'no sound before a touch');
        // Each tap turns the wolf away from where the one before left him.
        const order = ['upper-left', 'upper-right', 'lower-right', 'lower-left', 'upper-right', 'upper-left'];
        for (const corner of order) {
          const p = await cornerPoint(page, corner);
          await page.touchscreen.tap(p.x, p.y);
          await expectPose(t, page, corner, `${held}: a tap on the ${corner} corner`);
        }
        assert.deepEqual(await touchKeys(page), order.map((c) => keyOf[c]), 'one key a tap');
        const rate = await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.rate));
        assert.ok(rate > 0, 'the first touch has started the sound');

        await page.locator('#esc-button').tap();
        assert.equal(await ended(page), 0);
        assert.equal(await page.textContent('#text-screen'), referenceText('esc.txt'));
        assert.ok(await page.isVisible('#play-again'), '"Play again" is offered');
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }

  test('resting, sliding and several fingers give one key each, never a repeat', async (t) => {
    const game = await browser.open(buildDir, PHONE_PORTRAIT);
    try {
      const page = game.page;
      const cdp = await page.context().newCDPSession(page);
      const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
        type, touchPoints: points.map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 })),
      });
      await expectPose(t, page, 'lower-left', 'the start');
      const ur = await cornerPoint(page, 'upper-right');
      const ll = await cornerPoint(page, 'lower-left');
      const ul = await cornerPoint(page, 'upper-left');
      const lr = await cornerPoint(page, 'lower-right');

      // A finger comes down on the upper-right corner and rests there for
      // a second and a half, trembling, then slides into the upper-left.
      await touch('touchStart', [[1, ur]]);
      for (let i = 0; i < 15; ++i) {
        await new Promise((r) => setTimeout(r, 100));
        await touch('touchMove', [[1, { x: ur.x + (i % 3) - 1, y: ur.y + (i % 2) }]]);
      }
      for (let x = ur.x; x > ul.x; x -= 20) await touch('touchMove', [[1, { x, y: ur.y }]]);
      await expectPose(t, page, 'upper-right', 'a resting finger');
      assert.deepEqual(await touchKeys(page), ['PageUp'], 'a resting, sliding finger gives one key');

      // While it rests, a second finger comes down on the lower left.
      await touch('touchStart', [[1, ul], [2, ll]]);
      await expectPose(t, page, 'lower-left', 'a second finger');
      await new Promise((r) => setTimeout(r, 500));
      await touch('touchEnd', []);
      assert.deepEqual(await touchKeys(page), ['PageUp', 'End'], 'the second finger gives its own key');

      // Two fingers come down at once and rest: two keys, no more.
      await touch('touchStart', [[3, ul], [4, lr]]);
      await new Promise((r) => setTimeout(r, 800));
      await touch('touchEnd', []);
      const keys = await touchKeys(page);
      assert.deepEqual(keys.slice(0, 2), ['PageUp', 'End']);
      assert.deepEqual(keys.slice(2).sort(), ['Home', 'PageDown'], 'two fingers give two keys');
      const last = keys[3] === 'Home' ? 'upper-left' : 'lower-right';
      await expectPose(t, page, last, 'two fingers at once');
      // Nothing came from the mouse events a browser makes of touches.
      const sources = await page.evaluate(() => [...new Set(window.eggcatchPage.sent.map((s) => s.source))]);
      assert.deepEqual(sources, ['touch']);
      assert.equal(await page.evaluate(() => window.eggcatchPage.exitCode), null, 'the game goes on');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });
});
