// The page as an installed app in Debian's Chromium: after one visit its
// service worker holds the game's files, so that the page reloads and plays
// with the network gone; the browser finds it installable (a manifest with
// the icons, a service worker).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  WOLF_AREA, browserForTests, buildDir, readPoses, settle, waitFor,
} from './helpers.mjs';

const browser = browserForTests();

const poses = readPoses();

test('after one visit the page installs, reloads and plays with no network', async () => {
  const game = await browser.open(buildDir);
  try {
    const page = game.page;
    assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs');
    // The service worker has kept every file once it is active.
    const active = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      return registration.active && registration.active.state;
    });
    assert.equal(active, 'activated');
    const cdp = await page.context().newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    // The test's browser context is an off-the-record one, where Chromium
    // installs nothing: that says nothing of the page.
    const errors = installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
    assert.deepEqual(errors, [], 'the browser would install the page');
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], 'the manifest reads without errors');
    assert.match(manifest.url, /eggcatch\.webmanifest$/);

    await page.context().setOffline(true);
    // The network is really gone for the page.
    assert.equal(await page.evaluate(() => fetch('/no-such-file?' + Math.random()).then(() => 'online', () => 'offline')),
      'offline');
    await page.reload();
    assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage && window.eggcatchPage.framesShown > 0)),
      'the page loads from the kept files');
    assert.equal(await settle(page, poses['lower-left'], { only: WOLF_AREA }), 0, 'the game runs offline');
    assert.equal(await page.evaluate(() => window.eggcatchPage.failure), null);
    await page.keyboard.press('PageUp');
    assert.equal(await settle(page, poses['upper-right'], { only: WOLF_AREA }), 0, 'and takes keys');
    assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.audio.rate > 0)), 'with sound');
    assert.deepEqual(game.problems, []);
  } finally {
    await game.close();
  }
});
