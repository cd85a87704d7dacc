// Gamepads on the page, through a scripted Gamepad API in Debian's Chromium:
// the shoulders and triggers, the face buttons by their place and the
// d-pad's diagonals turn the wolf to all four chutes, each press with one
// click; a lone d-pad direction, a trigger touched lightly or a button held
// down give nothing more; pads can be plugged in and out during play; Start
// pauses and goes on, Back is Esc, and after the epilogue Start plays again.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  WOLF_AREA, buildDir, countClicks, ended, browserForTests, readPoses, recordSound,
  recordedSound, referenceText, saveArtifacts, settle, waitFor,
} from './helpers.mjs';

const browser = browserForTests();

const poses = readPoses();

// navigator.getGamepads() answers with the pads the test plugs in, in the
// standard layout: buttons 0-3 the face buttons (bottom, right, left, top),
// 4/5 the shoulders, 6/7 the triggers, 8 Back, 9 Start, 12-15 the d-pad.
function scriptedGamepads() {
  const pads = [null, null, null, null];
  window.testPads = {
    plug(index, id, mapping = 'standard') {
      pads[index] = {
        id, index, mapping, connected: true, timestamp: performance.now(), axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      };
    },
    unplug(index) { pads[index] = null; },
    set(index, button, value) {
      const b = pads[index].buttons[button];
      b.value = value;
      b.pressed = value > 0.1;
      b.touched = value > 0;
      pads[index].timestamp = performance.now();
    },
  };
  navigator.getGamepads = () => pads.slice();
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const BUTTON = { south: 0, east: 1, west: 2, north: 3, lb: 4, rb: 5, lt: 6, rt: 7, back: 8, start: 9, up: 12, down: 13, left: 14, right: 15 };

describe('gamepads on the page', () => {
  test('every control turns the wolf once, pads come and go, Start pauses, Back ends, Start plays again', async (t) => {
    const game = await browser.open(buildDir, { width: 1000, height: 900 }, (page) => page.addInitScript(scriptedGamepads));
    try {
      const page = game.page;
      const set = (pad, button, value) => page.evaluate(([p, b, v]) => window.testPads.set(p, b, v), [pad, button, value]);
      const expectPose = async (pose, what) => {
        const differing = await settle(page, poses[pose], { only: WOLF_AREA });
        if (differing !== 0) t.diagnostic(await saveArtifacts(page, what));
        assert.equal(differing, 0, `${what}: the wolf area differs from the ${pose} pose in ${differing} pixels`);
      };
      await expectPose('lower-left', 'the start');
      // The sound runs (a key that turns nothing starts it), and from here
      // on every click is counted.
      await page.keyboard.press('g');
      assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.rate)), 'the sound plays');
      await recordSound(page);
      let presses = 0;
      await page.evaluate(() => window.testPads.plug(0, 'Test pad (standard layout)'));

      // Each control turns the wolf away from where the one before left
      // him; the d-pad's two directions come one after the other.
      const steps = [
        ['the left shoulder', ['lb'], 'upper-left'],
        ['the right trigger', ['rt'], 'lower-right'],
        ['the left trigger', ['lt'], 'lower-left'],
        ['the right shoulder', ['rb'], 'upper-right'],
        ['the left face button', ['west'], 'upper-left'],
        ['the right face button', ['east'], 'lower-right'],
        ['the bottom face button', ['south'], 'lower-left'],
        ['the top face button', ['north'], 'upper-right'],
        ['up and left on the d-pad', ['up', 'left'], 'upper-left'],
        ['down and right', ['down', 'right'], 'lower-right'],
        ['left and down', ['left', 'down'], 'lower-left'],
        ['right and up', ['right', 'up'], 'upper-right'],
      ];
      for (const [what, buttons, pose] of steps) {
        for (const b of buttons) {
          await set(0, BUTTON[b], 1);
          await pause(60);
        }
        await expectPose(pose, what);
        ++presses;
        // Held on for a while: no repeat.
        await pause(300);
        for (const b of buttons) await set(0, BUTTON[b], 0);
        await pause(60);
      }

      // A lone direction of the d-pad turns nothing.
      for (const b of ['left', 'down', 'right', 'up']) {
        await set(0, BUTTON[b], 1);
        await pause(100);
        await set(0, BUTTON[b], 0);
      }
      await pause(200);
      await expectPose('upper-right', 'after lone d-pad directions');

      // A trigger counts from half way down; wavering above a third of the
      // way is still the same press.
      await set(0, BUTTON.lt, 0.3);
      await pause(200);
      await expectPose('upper-right', 'a light touch of the trigger');
      for (const v of [0.8, 0.4, 0.9, 0.45, 0.7]) {
        await set(0, BUTTON.lt, v);
        await pause(80);
      }
      await expectPose('lower-left', 'the left trigger pressed down');
      ++presses;
      await set(0, BUTTON.lt, 0);
      await pause(100);

      // The pad goes, another comes at another place, a pad the browser
      // cannot read the layout of is named in the status line and ignored.
      await page.evaluate(() => {
        window.testPads.unplug(0);
        window.testPads.plug(2, 'Odd pad', '');
      });
      // The page looks at the pads on its own clock: wait for the line.
      await page.waitForFunction(
        () => /"Odd pad" has no standard layout/.test(document.querySelector('#status').textContent),
        null, { timeout: 5000 }).catch(() => {});
      assert.match(await page.textContent('#status'), /"Odd pad" has no standard layout/);
      await set(2, BUTTON.rb, 1);
      await pause(200);
      await expectPose('lower-left', 'a button of the odd pad');
      await page.evaluate(() => window.testPads.plug(1, 'Second pad'));
      await set(1, BUTTON.rb, 1);
      await expectPose('upper-right', 'the second pad');
      ++presses;
      await set(1, BUTTON.rb, 0);

      // One click a press, and no more: nothing repeated while held.
      await pause(300);
      const rate = await page.evaluate(() => window.eggcatchPage.audio.rate);
      assert.equal(countClicks(await recordedSound(page), rate), presses, 'one click a press');

      // Start pauses and goes on; Back is Esc; after the epilogue, Start is
      // "Play again", and in the new game Back is Esc again.
      const paused = () => page.evaluate(() => window.eggcatchPage.paused);
      await set(1, BUTTON.start, 1);
      assert.ok(await waitFor(paused), 'Start pauses');
      await set(1, BUTTON.start, 0);
      await pause(200);
      assert.ok(await paused(), 'letting Start go leaves the game paused');
      await set(1, BUTTON.start, 1);
      assert.ok(await waitFor(async () => !(await paused())), 'Start again goes on');
      await set(1, BUTTON.start, 0);
      await set(1, BUTTON.back, 1);
      assert.equal(await ended(page), 0);
      await set(1, BUTTON.back, 0);
      assert.equal(await page.textContent('#text-screen'), referenceText('esc.txt'));
      await set(1, BUTTON.start, 0);
      await pause(1200);
      await set(1, BUTTON.start, 1);
      await pause(300);
      await set(1, BUTTON.start, 0);
      await expectPose('lower-left', 'the game after Start');
      assert.equal(await page.evaluate(() => window.eggcatchPage.runs), 2, 'Start has played again');
      await set(1, BUTTON.back, 1);
      assert.equal(await ended(page), 0);
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });
});
