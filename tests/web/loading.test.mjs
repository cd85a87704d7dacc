// What the page says when a part of the game does not load, in Debian's
// Chromium: a missing or unreachable data package, a missing or broken
// program, a missing loader or file list, a browser without WebAssembly
// each stop the page with a message that names the cause; a missing sound
// player or a browser without Web Audio leave the game playing in silence,
// with a note that says why.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  WOLF_AREA, buildDir, browserForTests, readPoses, settle, waitFor,
} from './helpers.mjs';

const browser = browserForTests();

const poses = readPoses();
function prepare({ routes = [], init = null }) {
  return async (page) => {
    for (const [pattern, handler] of routes) await page.route(pattern, handler);
    if (init) await page.addInitScript(init);
  };
}

describe('a part that does not load stops the page with a message', () => {
  const failures = [
    { what: 'the data package is missing', hidden: ['eggcatch.data'],
      says: ['eggcatch.data,', '404'] },
    { what: 'the data package cannot be reached', routes: [['**/eggcatch.data', (r) => r.abort('connectionfailed')]],
      says: ['eggcatch.data,', 'did not load'] },
    { what: 'the program is missing', hidden: ['eggcatch.wasm'],
      says: ['eggcatch.wasm', '404'] },
    { what: 'the program is not WebAssembly',
      routes: [['**/eggcatch.wasm', (r) => r.fulfill({ status: 200, contentType: 'text/html', body: '<html>moved</html>' })]],
      says: ['eggcatch.wasm', 'not a program this browser can run'] },
    { what: 'the loader is missing', hidden: ['eggcatch.js'], says: ['eggcatch.js', 'did not load'] },
    { what: 'the data package is cut short',
      routes: [['**/eggcatch.data', async (r) => {
        const whole = await (await r.fetch()).body();
        await r.fulfill({ status: 200, contentType: 'application/octet-stream', body: whole.subarray(0, 1000) });
      }]],
      says: ['eggcatch.data (1000 bytes)', 'does not belong with eggcatch.data.js'] },
    { what: 'the list of files is missing', hidden: ['eggcatch.data.js'],
      says: ['eggcatch.data.js', 'did not load'] },
    { what: 'the browser has no WebAssembly', init: () => { delete window.WebAssembly; },
      says: ['no WebAssembly'] },
  ];
  for (const f of failures) {
    test(f.what, async () => {
      const game = await browser.open(buildDir, { width: 1000, height: 900 }, prepare(f), f.hidden);
      try {
        const page = game.page;
        const shown = await waitFor(() => page.evaluate(() => window.eggcatchPage.failure));
        assert.ok(shown, 'a failure is reported');
        const text = await page.textContent('#message');
        assert.ok(await page.isVisible('#message'), 'the message is on the page');
        assert.equal(await page.getAttribute('#message', 'role'), 'alert');
        for (const words of f.says) assert.ok(text.includes(words), `"${text}" mentions "${words}"`);
        assert.match(text, /^The game could not start: /);
        assert.equal(await page.textContent('#status'), text, 'the status line says the same');
        // Nothing runs, and nothing pretends to.
        await new Promise((r) => setTimeout(r, 500));
        const state = await page.evaluate(() => ({
          frames: window.eggcatchPage.framesShown, code: window.eggcatchPage.exitCode,
        }));
        assert.deepEqual(state, { frames: 0, code: null });
        assert.ok(!(await page.isVisible('#play-again')));
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});

describe('without sound the game plays on, with a note', () => {
  const silent = [
    { what: 'the sound player is missing', hidden: ['speaker-player.js'],
      says: 'speaker-player.js' },
    { what: 'the browser has no Web Audio',
      init: () => { delete window.AudioContext; delete window.webkitAudioContext; },
      says: 'no Web Audio' },
  ];
  for (const s of silent) {
    test(s.what, async () => {
      const game = await browser.open(buildDir, { width: 1000, height: 900 }, prepare(s), s.hidden);
      try {
        const page = game.page;
        assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
        await page.keyboard.press('Home');
        assert.equal(await settle(page, poses['upper-left'], { only: WOLF_AREA }), 0, 'the key turns the wolf');
        const state = await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.state.startsWith('off') &&
          window.eggcatchPage.audio.state));
        assert.ok(state, 'the sound is off');
        const status = await page.textContent('#status');
        assert.ok(status.includes(s.says) && status.includes('plays on without it'), `status: ${status}`);
        const showing = await waitFor(() => page.evaluate(() => (
          Number(getComputedStyle(document.getElementById('panel')).opacity) === 1)));
        assert.ok(showing, 'the note is showing');
        assert.ok(!(await page.isVisible('#message')), 'no failure message');
        await page.keyboard.press('End');
        assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game goes on');
        assert.equal(await page.evaluate(() => window.eggcatchPage.audio.rate), 0);
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});

// The page asks for all its files at once (a slow line's round trips add
// up otherwise), and counts their bytes as they come.
test('all files are asked for at once, their bytes counted', async () => {
  const files = ['eggcatch.js', 'eggcatch.wasm', 'eggcatch.data', 'eggcatch.data.js'];
  const asked = [];
  // Each answer is held back until every file has been asked for, or for
  // three seconds: a file asked for only after another has come waits.
  const waitedAlone = [];
  let allAsked;
  const everyOne = new Promise((resolve) => { allAsked = resolve; });
  const routes = files.map((name) => [`**/${name}`, async (r) => {
    asked.push(name);
    if (asked.length === files.length) allAsked();
    const why = await Promise.race([everyOne.then(() => 'all'),
      new Promise((res) => setTimeout(() => res('alone'), 3000))]);
    if (why === 'alone') waitedAlone.push(name);
    await r.continue();
  }]);
  const game = await browser.open(buildDir, { width: 1000, height: 900 }, prepare({ routes }));
  try {
    const page = game.page;
    assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
    assert.deepEqual([...asked].sort(), [...files].sort());
    assert.deepEqual(waitedAlone, [], 'files asked for one after another');
    // The bytes counted are the files' (the loader's script aside).
    const total = ['eggcatch.wasm', 'eggcatch.data', 'eggcatch.data.js']
      .reduce((n, f) => n + fs.statSync(path.join(buildDir, f)).size, 0);
    assert.deepEqual(await page.evaluate(() => window.eggcatchPage.loading), { got: total, total });
    assert.ok(await page.evaluate(() => document.getElementById('progress').hidden), 'the bar goes once loaded');
    assert.deepEqual(game.problems, []);
  } finally {
    await game.close();
  }
});
