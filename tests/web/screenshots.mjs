// Takes the README's pictures of the page on a phone, held upright and
// sideways, a few seconds into a game with the wolf turned by a tap:
//   node screenshots.mjs [OUT_FOLDER]      (default: docs/ of the checkout)
// with the browser build in build-web/ (or EGGCATCH_WEB_BUILD).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  PHONE_LANDSCAPE, PHONE_PORTRAIT, buildDir, launchBrowser, openGame, waitFor,
} from './helpers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] || path.join(here, '..', '..', 'docs'));
const browser = await launchBrowser();
try {
  for (const [name, phone] of [['phone-portrait', PHONE_PORTRAIT], ['phone-landscape', PHONE_LANDSCAPE]]) {
    // Two device pixels to a CSS pixel keep the pictures small.
    const game = await openGame(browser, buildDir, { ...phone, deviceScaleFactor: 2 });
    try {
      const page = game.page;
      await waitFor(() => page.evaluate(() => window.eggcatchPage.framesShown > 0));
      await new Promise((r) => setTimeout(r, 4000));
      const box = await page.locator('#screen').boundingBox();
      await page.touchscreen.tap(box.x + box.width * 0.8, box.y + box.height * 0.3);
      await new Promise((r) => setTimeout(r, 2500));
      const file = path.join(out, `${name}.png`);
      await page.screenshot({ path: file });
      console.log(`Wrote ${file}`);
    } finally {
      await game.close();
    }
  }
} finally {
  await browser.close();
}
