// The page's layout in Debian's Chromium: in windows of a desktop and on a
// phone held either way (and turned round), the picture is the largest 4:3
// box of the viewport in whole device pixels, wholly visible, with nothing
// to scroll; the note takes no room from it (beside it, below it, or over
// its edge only until the first key); the pixels stay sharp blocks.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  PHONE_LANDSCAPE, PHONE_PORTRAIT, buildDir, browserForTests, ended, largestBox, waitFor,
} from './helpers.mjs';

const browser = browserForTests();

function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// What the page shows at its present size, as a person would measure it:
// in the next frame that the browser draws (after it has told the page of
// a new size).
async function measure(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const rect = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    const panel = document.getElementById('panel');
    const esc = document.getElementById('esc-button');
    return {
      viewport: { width: document.documentElement.clientWidth, height: window.innerHeight },
      dpr: window.devicePixelRatio,
      scroll: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
      canvas: rect(document.getElementById('screen')),
      rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
      panel: rect(panel),
      panelOver: panel.classList.contains('over'),
      panelOpacity: Number(getComputedStyle(panel).opacity),
      esc: getComputedStyle(esc).display === 'none' ? null : rect(esc),
      marks: Array.from(document.querySelectorAll('.zone'), (z) => (
        getComputedStyle(z).display === 'none' || z.offsetParent === null ? null : rect(z))),
    };
  });
}

// Checks the picture against the largest 4:3 box; returns the measures.
async function checkPicture(page, what) {
  const m = await measure(page);
  const want = largestBox(m.viewport);
  const { canvas } = m;
  // As large as the viewport allows, to a device pixel's rounding.
  assert.ok(canvas.width <= want.width + 1e-6 && canvas.height <= want.height + 1e-6,
    `${what}: ${canvas.width} x ${canvas.height} exceeds the largest box ${want.width} x ${want.height}`);
  assert.ok(want.width - canvas.width < 4 / m.dpr + 1e-6 && want.height - canvas.height < 3 / m.dpr + 1e-6,
    `${what}: ${canvas.width} x ${canvas.height} is smaller than the largest box ${want.width} x ${want.height}`);
  // Exactly 4:3 in whole device pixels (to the 1/64 CSS pixel in which the
  // browser lays a page out).
  const dw = canvas.width * m.dpr;
  const dh = canvas.height * m.dpr;
  const grain = m.dpr / 64 + 1e-6;
  assert.ok(Math.abs(dw - Math.round(dw)) < grain && Math.abs(dh - Math.round(dh)) < grain,
    `${what}: ${dw} x ${dh} device pixels`);
  assert.equal(Math.round(dw) * 3, Math.round(dh) * 4, `${what}: ${dw} x ${dh} is not 4:3`);
  // Wholly visible, and the page does not scroll.
  assert.ok(canvas.x >= 0 && canvas.y >= 0 && canvas.x + canvas.width <= m.viewport.width + 1e-6 &&
    canvas.y + canvas.height <= m.viewport.height + 1e-6, `${what}: the picture leaves the viewport`);
  assert.ok(m.scroll.width <= m.viewport.width && m.scroll.height <= m.viewport.height,
    `${what}: the page scrolls (${m.scroll.width} x ${m.scroll.height})`);
  assert.ok(['pixelated', 'crisp-edges'].includes(m.rendering), `${what}: image-rendering ${m.rendering}`);
  return m;
}

describe('the picture fills the largest 4:3 box', () => {
  const cases = [
    // A whole multiple of the screen's width fits these two exactly.
    { what: 'a 1280 x 720 window', device: { width: 1280, height: 720 }, exact: { width: 960, height: 720 } },
    { what: 'a 640 x 480 window', device: { width: 640, height: 480 }, exact: { width: 640, height: 480 } },
    { what: 'a 390 x 844 phone', device: PHONE_PORTRAIT },
    { what: 'an 844 x 390 phone', device: PHONE_LANDSCAPE },
    { what: 'a 1000 x 900 window', device: { width: 1000, height: 900 } },
    { what: 'a 320 x 240 window', device: { width: 320, height: 240 }, exact: { width: 320, height: 240 } },
    // A little taller than 4:3: the picture gives up a little for the note.
    { what: 'a 1280 x 1000 window', device: { width: 1280, height: 1000 }, noteAside: true },
    { what: 'a 1024 x 800 window', device: { width: 1024, height: 800 }, noteAside: true },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const game = await browser.open(buildDir, c.device);
      try {
        const page = game.page;
        await waitFor(() => page.evaluate(() => window.eggcatchPage.framesShown > 0));
        const m = c.noteAside ? await measure(page) : await checkPicture(page, c.what);
        if (c.noteAside) {
          assert.ok(!m.panelOver, `${c.what}: the note lies over the picture`);
          const want = largestBox(m.viewport);
          assert.ok(m.canvas.height >= want.height * 0.875 - 1 && m.canvas.height < want.height,
            `${c.what}: the picture is ${m.canvas.height} high of ${want.height}`);
          assert.ok(m.canvas.y >= 0 && m.canvas.y + m.canvas.height <= m.viewport.height &&
            m.scroll.height <= m.viewport.height, `${c.what}: the picture leaves the viewport`);
        }
        if (c.exact) assert.deepEqual({ width: m.canvas.width, height: m.canvas.height }, c.exact);

        // The note: beside or below the picture, or over it only until the
        // first key.
        if (m.panelOver) {
          await page.keyboard.press('g');
          const gone = await waitFor(async () => (await measure(page)).panelOpacity === 0);
          assert.ok(gone, `${c.what}: the note over the picture stays after a key`);
        } else {
          assert.ok(!overlap(m.panel, m.canvas), `${c.what}: the note covers the picture`);
          assert.ok(m.panel.y + m.panel.height <= m.viewport.height && m.panel.x + m.panel.width <= m.viewport.width,
            `${c.what}: the note leaves the viewport`);
        }

        // On a touch screen: the four marks in the picture's corners, and
        // the Esc button, off the picture where there is room for it.
        const touch = Boolean(c.device.hasTouch);
        assert.equal(m.esc !== null, touch, `${c.what}: the Esc button ${touch ? 'is missing' : 'shows'}`);
        if (touch) {
          assert.ok(!overlap(m.esc, m.canvas), `${c.what}: the Esc button covers the picture`);
          const [ul, ll, ur, lr] = m.marks;
          for (const mark of m.marks) {
            assert.ok(mark && overlap(mark, m.canvas), `${c.what}: a corner's mark is missing`);
          }
          const cx = m.canvas.x + m.canvas.width / 2;
          const cy = m.canvas.y + m.canvas.height / 2;
          assert.ok(ul.x < cx && ul.y < cy && ll.x < cx && ll.y > cy && ur.x > cx && ur.y < cy &&
            lr.x > cx && lr.y > cy, `${c.what}: the marks are not in their corners`);
        } else {
          assert.deepEqual(m.marks, [null, null, null, null], `${c.what}: touch marks without touch`);
        }
      } finally {
        await game.close();
      }
    });
  }

  test('turning a phone round keeps the whole picture, as large as it can be', async () => {
    const game = await browser.open(buildDir, PHONE_PORTRAIT);
    try {
      const page = game.page;
      await waitFor(() => page.evaluate(() => window.eggcatchPage.framesShown > 0));
      const sizes = [PHONE_LANDSCAPE.viewport, PHONE_PORTRAIT.viewport, { width: 360, height: 640 },
        { width: 640, height: 360 }, { width: 768, height: 1024 }, { width: 1024, height: 768 }];
      let before = await checkPicture(page, 'portrait');
      for (const size of sizes) {
        await page.setViewportSize(size);
        const what = `turned to ${size.width} x ${size.height}`;
        const m = await waitFor(async () => {
          const now = await measure(page);
          return now.viewport.width === size.width && now.viewport.height === size.height && now;
        });
        assert.ok(m, `${what}: the viewport did not change`);
        const after = await checkPicture(page, what);
        assert.notEqual(after.canvas.width, before.canvas.width, `${what}: the picture kept its size`);
        before = after;
      }
    } finally {
      await game.close();
    }
  });
});

// After the game the page is the text screen with "Play again": at every
// phone size, held either way, the button is in the window as the page
// comes (nothing to scroll to find it), and the picture's note is gone.
describe('after the game "Play again" is on the screen', () => {
  const phones = [
    [844, 390], [667, 375], [390, 844], [375, 667], [320, 480], [568, 320], [480, 320],
  ];
  for (const [width, height] of phones) {
    test(`a ${width} x ${height} phone`, async () => {
      const game = await browser.open(buildDir,
        { ...PHONE_PORTRAIT, viewport: { width, height } });
      try {
        const page = game.page;
        await waitFor(() => page.evaluate(() => window.eggcatchPage.framesShown > 0));
        await page.keyboard.press('Escape');
        assert.equal(await ended(page), 0, 'the game has ended');
        for (const scroll of ['as the page left it', 'scrolled to the top']) {
          if (scroll !== 'as the page left it') await page.evaluate(() => window.scrollTo(0, 0));
          const r = await page.evaluate(async () => {
            await new Promise((resolve) => requestAnimationFrame(resolve));
            const b = document.getElementById('play-again').getBoundingClientRect();
            const t = document.getElementById('text-screen').getBoundingClientRect();
            return { top: b.top, bottom: b.bottom, left: b.left, right: b.right, height: window.innerHeight,
              width: document.documentElement.clientWidth, textWidth: t.width, textScroll: document.getElementById('text-screen').scrollWidth };
          });
          assert.ok(r.top >= 0 && r.bottom <= r.height && r.left >= 0 && r.right <= r.width,
            `${width} x ${height}, ${scroll}: "Play again" at ${r.left},${r.top}-${r.right},${r.bottom}`);
          assert.ok(r.textScroll <= r.textWidth + 1, `${width} x ${height}: the text screen's lines are cut`);
        }
        assert.ok(await page.isVisible('#play-again'));
        await page.click('#play-again');
        assert.ok(await waitFor(() => page.evaluate(() => window.eggcatchPage.runs === 2)), 'it plays again');
        assert.deepEqual(game.problems, []);
      } finally {
        await game.close();
      }
    });
  }
});
