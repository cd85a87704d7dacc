// The page in Debian's Firefox ESR (puppeteer-core over WebDriver BiDi):
// the picture fills the largest 4:3 box; keys, a press on a corner and a
// gamepad turn the wolf; the sound plays through Web Audio from the first
// key; a missing part stops the page with its message; Esc ends the game
// and "Play again" starts a fresh one; the player's controls: the pause,
// the volume's keys, a stored layout of keys and the screenshot's PNG.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  WOLF_AREA, buildDir, canvasRgb, differingPixels, ended, largestBox, readPoses, referenceText, settle,
  waitFor,
} from './helpers.mjs';
import { launchFirefox, openGameInFirefox } from './firefox.mjs';
import { readPng } from './png.mjs';

let browser;
before(async () => {
  browser = await launchFirefox();
});
after(async () => {
  await browser?.close();
});

const poses = readPoses();

// navigator.getGamepads() answers with one standard pad that the test
// presses.
function scriptedPad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = { id: 'Test pad', index: 0, mapping: 'standard', connected: true, timestamp: 0, axes: [0, 0, 0, 0], buttons };
  window.testPad = {
    set(button, value) {
      buttons[button] = { pressed: value > 0.1, touched: value > 0, value };
      pad.timestamp = performance.now();
    },
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

describe('the page in Firefox ESR', () => {
  test('the picture fills the largest 4:3 box, and a phone held sideways keeps the note beside it', async () => {
    for (const viewport of [{ width: 1000, height: 900 }, { width: 844, height: 390, hasTouch: true }]) {
      const game = await openGameInFirefox(browser, buildDir, viewport);
      try {
        const page = game.page;
        assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.framesShown > 0)), 'a picture');
        const m = await page.evaluate(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          const p = document.getElementById('panel').getBoundingClientRect();
          return { w: r.width, h: r.height, x: r.x, y: r.y, panel: { x: p.x, y: p.y, w: p.width, h: p.height },
            vw: document.documentElement.clientWidth, vh: window.innerHeight, dpr: window.devicePixelRatio,
            scroll: document.documentElement.scrollHeight };
        });
        const want = largestBox({ width: m.vw, height: m.vh });
        const what = `${viewport.width} x ${viewport.height}`;
        assert.ok(m.w <= want.width + 1e-6 && want.width - m.w < 4 / m.dpr + 1e-6, `${what}: ${m.w} wide of ${want.width}`);
        assert.ok(Math.abs(m.w * 3 - m.h * 4) < 1e-3, `${what}: ${m.w} x ${m.h} is not 4:3`);
        assert.ok(m.x >= 0 && m.y >= 0 && m.y + m.h <= m.vh + 1e-6 && m.scroll <= m.vh, `${what}: the picture leaves the window`);
        const beside = m.panel.x >= m.x + m.w || m.panel.y >= m.y + m.h;
        if (viewport.hasTouch) assert.ok(beside, `${what}: the note is not beside or below the picture`);
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    }
  });

  test('keys, a corner and a gamepad turn the wolf, with sound from the first key', async () => {
    const game = await openGameInFirefox(browser, buildDir, { width: 1000, height: 900 }, { init: scriptedPad });
    try {
      const page = game.page;
      assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the start pose');
      await page.keyboard.press('Home');
      assert.equal(await settle(page, poses['upper-left'], { only: WOLF_AREA }), 0, 'Home turns the wolf');
      const rate = await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.rate));
      assert.ok(rate >= 8000, `the sound plays at ${rate} Hz`);
      const peak = await waitFor(() => page.evaluate(() => {
        const p = window.eggcatchPage.audio.player;
        return p && p.played > 0 && p.peak > 0.2 && p.peak;
      }));
      assert.ok(peak > 0.2 && peak <= 0.25 + 1e-6, `the player plays the speaker's level (${peak})`);
      await page.keyboard.press('PageDown');
      assert.equal(await settle(page, poses['lower-right'], { only: WOLF_AREA }), 0, 'PageDown turns the wolf');

      // A press on the picture's upper right corner, by the mouse: headless
      // Firefox 153 refuses WebDriver BiDi's touch actions
      // (synthesizeTouchAtPoint: NS_ERROR_ILLEGAL_VALUE), so a touch screen
      // is not emulated there; the page takes the corners from any pointer.
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height };
      });
      await page.mouse.click(Math.round(box.x + box.w * 0.9), Math.round(box.y + box.h * 0.1));
      assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0, 'a press on a corner turns the wolf');

      // The gamepad's left shoulder: the upper left chute.
      await page.evaluate(() => window.testPad.set(4, 1));
      assert.equal(await settle(page, poses['upper-left'], { only: WOLF_AREA }), 0, 'the pad turns the wolf');
      await page.evaluate(() => window.testPad.set(4, 0));
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });

  test('a missing program stops the page with its message', async () => {
    const game = await openGameInFirefox(browser, buildDir, undefined, { hidden: ['eggcatch.wasm'] });
    try {
      const page = game.page;
      const text = await waitFor(() => page.evaluate(() => window.eggcatchPage.failure));
      assert.match(text || '', /^The game could not start: its program, eggcatch\.wasm, did not load \(the server answered 404/);
      assert.ok(await page.evaluate(() => !document.getElementById('message').hidden), 'the message shows');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });

  test('Esc ends the game with its epilogue, and Play again starts a fresh one', async () => {
    const game = await openGameInFirefox(browser, buildDir);
    try {
      const page = game.page;
      assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
      await page.keyboard.press('Escape');
      assert.equal(await ended(page), 0);
      assert.equal(await page.evaluate(() => document.getElementById('text-screen').textContent), referenceText('esc.txt'));
      await page.click('#play-again');
      assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.runs === 2 && window.eggcatchPage.exitCode === null)));
      assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'a fresh game');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });

  test('the pause, the volume\'s keys, a stored layout of keys and the screenshot', async () => {
    // The browser has kept the letters layout; the page's downloads are
    // caught as they are made, their bytes kept for the test.
    const init = () => {
      localStorage.setItem('eggcatch.settings', JSON.stringify({ layout: 'letters' }));
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        if (this.download) {
          fetch(this.href).then((r) => r.arrayBuffer()).then((b) => {
            let text = '';
            for (const byte of new Uint8Array(b)) text += String.fromCharCode(byte);
            window.testDownload = { name: this.download, base64: btoa(text) };
          });
          return;
        }
        click.call(this);
      };
    };
    const game = await openGameInFirefox(browser, buildDir, { width: 1000, height: 900 }, { init });
    try {
      const page = game.page;
      const state = () => page.evaluate(() => ({ paused: window.eggcatchPage.paused, machineMs: window.eggcatchPage.machineMs,
        gain: window.eggcatchPage.outputGain?.gain.value }));
      assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
      await page.keyboard.press('p');
      assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0, 'p of the letters layout turns the wolf');
      assert.ok(await waitFor(async () => (await state()).gain === 1), 'the sound at full volume');
      await page.keyboard.press('F10');
      assert.ok(await waitFor(async () => Math.abs((await state()).gain - 0.81) < 1e-4), 'F10 turns it down');

      await page.keyboard.press('Pause');
      assert.ok(await waitFor(async () => (await state()).paused), 'Pause pauses');
      const held = await state();
      await page.keyboard.press('q');
      await page.evaluate(() => new Promise((r) => setTimeout(r, 1500)));
      assert.ok((await state()).machineMs - held.machineMs <= 30, 'machine time stands still');
      await page.keyboard.press('F12');
      const shot = await waitFor(() => page.evaluate(() => window.testDownload));
      assert.match(shot.name, /^eggcatch-\d{8}-\d{6}\.png$/);
      const png = readPng(Buffer.from(shot.base64, 'base64'));
      assert.equal(png.width, 320);
      assert.equal(png.height, 200);
      assert.equal(differingPixels(png.rgb, await canvasRgb(page)), 0, 'the PNG is the PC\'s screen');
      assert.equal(differingPixels(png.rgb, poses['upper-right'], { only: WOLF_AREA }), 0,
        'as the headless machine draws it: q pressed while paused did nothing');

      await page.keyboard.press('Pause');
      assert.ok(await waitFor(async () => {
        const now = await state();
        return !now.paused && now.machineMs > held.machineMs + 500;
      }), 'Pause again goes on');
      await page.keyboard.press('l');
      assert.equal(await settle(page, poses['lower-right'], { only: WOLF_AREA }), 0, 'and the keys turn the wolf');
      assert.deepEqual(game.problems, []);
    } finally {
      await game.close();
    }
  });
});
