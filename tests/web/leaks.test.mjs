// Thirty runs of "Play again" in Debian's Chromium leave the page as they
// found it: the JS event listeners, <script> elements, DOM nodes and the
// JS heap after thirty more runs are what they were before them (the
// program runs' instances freed with all they hung on the page), as the
// browser's DevTools protocol counts them after a garbage collection.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browserForTests, buildDir, ended, waitFor } from './helpers.mjs';

const browser = browserForTests();

async function counts(page, cdp) {
  // Collected twice: what one collection frees may let the next free more.
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  const dom = await cdp.send('Memory.getDOMCounters');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const scripts = await page.evaluate(() => document.scripts.length);
  return { listeners: dom.jsEventListeners, nodes: dom.nodes, scripts, heap: heap.usedSize };
}

test('thirty runs of Play again leave listeners, elements and heap flat', async (t) => {
  const game = await browser.open(buildDir);
  try {
    const page = game.page;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('HeapProfiler.enable');
    // One run to its end: the sound started by the first key, Esc, the
    // epilogue.
    const oneRun = async (n) => {
      assert.ok(await waitFor(() => page.evaluate((k) => window.eggcatchPage.runs === k &&
        window.eggcatchPage.framesShown > 0 && window.eggcatchPage.exitCode === null, n)), `run ${n} starts`);
      await page.keyboard.press('Escape');
      assert.equal(await ended(page), 0, `run ${n} ends`);
    };
    // A few runs first: the browser compiles and caches the page's code
    // (a megabyte of heap) over the first ten or so.
    const warm = 10;
    await oneRun(1);
    await page.keyboard.press('Home');  // nothing during the epilogue
    for (let n = 2; n <= warm; ++n) {
      await page.click('#play-again');
      await oneRun(n);
    }
    const first = await counts(page, cdp);
    for (let n = warm + 1; n <= warm + 30; ++n) {
      await page.click('#play-again');
      await oneRun(n);
    }
    const last = await counts(page, cdp);
    t.diagnostic(`before ${JSON.stringify(first)}, after thirty runs ${JSON.stringify(last)}`);
    assert.deepEqual({ listeners: last.listeners, nodes: last.nodes, scripts: last.scripts },
      { listeners: first.listeners, nodes: first.nodes, scripts: first.scripts },
      `before ${JSON.stringify(first)}, after thirty runs ${JSON.stringify(last)}`);
    // The heap: within 64 kB (the browser's own caches come and go; a run
    // that kept its copy of the game's files would add 85 kB alone).
    assert.ok(last.heap - first.heap < 64e3,
      `the JS heap grew from ${first.heap} to ${last.heap} bytes in thirty runs`);
    assert.deepEqual(game.problems, []);
  } finally {
    await game.close();
  }
});
