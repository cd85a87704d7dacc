// Shared pieces of the browser tests: where the build and the headless
// machine's references are, Debian's Chromium, the page served on 127.0.0.1,
// and reading the canvas, the text panel and the sound the page plays.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

export const buildDir = path.resolve(process.env.EGGCATCH_WEB_BUILD || path.join(root, 'build-web'));
export const referenceDir = path.resolve(
  process.env.EGGCATCH_WEB_REFERENCE || path.join(buildDir, 'reference'));
export const noBackgroundDir = path.resolve(
  process.env.EGGCATCH_WEB_NO_BACKGROUND || path.join(buildDir, 'test-pages', 'no-background'));
export const artifactsDir = path.resolve(
  process.env.EGGCATCH_WEB_ARTIFACTS || path.join(buildDir, 'test-artifacts'));

export const WIDTH = 320;
export const HEIGHT = 200;
// Areas of the screen, corners included.
export const CLOCK_AREA = { x1: 0, y1: 0, x2: 127, y2: 15 };
export const WOLF_AREA = { x1: 76, y1: 81, x2: 242, y2: 183 };

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('Debian\'s chromium is not installed (apt-get install chromium)');
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true });
}

// The browser of a test file: started before its first test, after
// `check()` (which may assert that the files the tests need are there), and
// closed after its last.  open(...) opens a game in it, as openGame does.
export function browserForTests(check = null) {
  let browser;
  before(async () => {
    if (check) check();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });
  return { open: (...args) => openGame(browser, ...args) };
}

// Phones as the browser tests hold them: touch, three device pixels to a
// CSS pixel, a mobile viewport.
export const PHONE_PORTRAIT = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
};
export const PHONE_LANDSCAPE = {
  viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
};

// The page of `folder` in a new browser page; close() ends both.  `device`
// is a viewport ({ width, height }) or the options of a browser context
// (viewport, deviceScaleFactor, hasTouch, ...); `prepare(page)` runs before
// the page loads (to route its requests or script its browser); the files
// named in `hidden` are missing from the server.
export async function openGame(browser, folder, device = { width: 1000, height: 900 }, prepare = null,
  hidden = []) {
  const server = await serve(folder, 0, { hidden });
  const context = await browser.newContext('width' in device ? { viewport: device } : device);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  if (prepare) await prepare(page);
  await page.goto(server.url + 'eggcatch.html');
  return {
    page,
    problems,
    url: server.url,
    async close() {
      await context.close();
      await server.close();
    },
  };
}

// The largest 4:3 box a viewport holds, in CSS pixels.
export function largestBox({ width, height }) {
  return { width: Math.min(width, (height * 4) / 3), height: Math.min(height, (width * 3) / 4) };
}

// Binary PPM (P6, maxval 255) as { width, height, rgb }.
export function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = [];
  let i = 0;
  while (header.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[i]))) ++i;
    let token = '';
    while (!/\s/.test(String.fromCharCode(bytes[i]))) token += String.fromCharCode(bytes[i++]);
    header.push(token);
  }
  ++i;  // the one blank after the maximum
  if (header[0] !== 'P6' || header[3] !== '255') throw new Error(`${file}: not a binary PPM`);
  const width = Number(header[1]);
  const height = Number(header[2]);
  return { width, height, rgb: bytes.subarray(i, i + width * height * 3) };
}

// The headless machine's screens of the wolf's four poses.
export const POSES = ['upper-left', 'lower-left', 'lower-right', 'upper-right'];
export function readPoses() {
  const poses = {};
  for (const name of POSES) poses[name] = readPpm(reference(`pose-${name}.ppm`)).rgb;
  return poses;
}

export function reference(name) {
  return path.join(referenceDir, name);
}

export function referenceText(name) {
  return fs.readFileSync(reference(name), 'utf8');
}

// The canvas as RGB, 3 bytes a pixel.
export async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) {
      s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    }
    return btoa(s);
  });
  return Buffer.from(base64, 'base64');
}

function inArea(x, y, a) {
  return x >= a.x1 && x <= a.x2 && y >= a.y1 && y <= a.y2;
}

// Pixels that differ between two RGB screens, counted inside `only` (or
// everywhere) and outside `except`.
export function differingPixels(a, b, { only = null, except = null } = {}) {
  let count = 0;
  for (let y = 0; y < HEIGHT; ++y) {
    for (let x = 0; x < WIDTH; ++x) {
      if (only && !inArea(x, y, only)) continue;
      if (except && inArea(x, y, except)) continue;
      const i = (y * WIDTH + x) * 3;
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
    }
  }
  return count;
}

// Polls `probe` until it returns something truthy (returned) or the time is
// up (then the last value is returned).
export async function waitFor(probe, { timeoutMs = 10000, everyMs = 40 } = {}) {
  const end = Date.now() + timeoutMs;
  let value;
  for (;;) {
    value = await probe();
    if (value || Date.now() > end) return value;
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

// Waits `ms` of the page's own clock.
export const inPage = (page, ms) => page.evaluate((t) => new Promise((resolve) => setTimeout(resolve, t)), ms);

// The game as the tests follow it: machine time, frames shown, the sound
// posted and played (and what its player dropped, left out or ran short
// of), the sound's state, the pause, the exit code and the page's clock.
export const lookAtGame = (page) => page.evaluate(() => {
  const p = window.eggcatchPage;
  const player = p.audio.player || {};
  return {
    machineMs: p.machineMs, frames: p.framesShown, posted: p.audio.posted, played: player.played ?? 0,
    dropped: player.dropped ?? 0, skipped: player.skipped ?? 0, underruns: player.underruns ?? 0,
    sound: p.soundContext?.state,
    paused: p.paused, code: p.exitCode, now: performance.now(),
  };
});

// Asserts that the game held still from `before` to `after` (two looks at
// it, `while` saying why): machine time on by a frame's worth at most, no
// sound made or played, nothing drawn, and the PC's screen still `picture`
// in its pixels (whatever the page shows over it).
export async function assertHeldStill(page, before, after, picture, why) {
  assert.ok(after.machineMs - before.machineMs <= 30,
    `machine time went on ${after.machineMs - before.machineMs} ms while ${why}`);
  assert.equal(after.frames, before.frames, `nothing is drawn while ${why}`);
  assert.equal(after.posted, before.posted, `no sound is made while ${why}`);
  assert.equal(after.played, before.played, `the player is still while ${why}`);
  assert.deepEqual(await canvasRgb(page), picture, `the picture stays as it was while ${why}`);
}

// Waits until the canvas matches `expected` in the given area; returns the
// count of pixels that still differ.
export async function settle(page, expected, area, timeoutMs = 8000) {
  let differing = -1;
  await waitFor(async () => {
    differing = differingPixels(await canvasRgb(page), expected, area);
    return differing === 0;
  }, { timeoutMs });
  return differing;
}

// Waits for the program to end; returns its exit code (null if it has not).
export async function ended(page, timeoutMs = 15000) {
  await waitFor(() => exitCode(page).then((c) => c !== null), { timeoutMs, everyMs: 100 });
  return exitCode(page);
}

export async function saveArtifacts(page, name) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, name.replace(/[^\w.-]+/g, '_') + '.png');
  await page.screenshot({ path: file });
  return file;
}

export async function exitCode(page) {
  return page.evaluate(() => window.eggcatchPage.exitCode);
}

// Starts keeping a copy of every block of samples the program (its current
// run) hands to the page's sound player.
export async function recordSound(page) {
  await page.evaluate(() => {
    const glue = window.eggcatchPage.glue;
    if (glue.recorded) {
      glue.recorded.length = 0;
      return;
    }
    const post = glue.postAudio;
    glue.recorded = [];
    glue.postAudio = (samples) => {
      glue.recorded.push(samples.slice());
      post(samples);
    };
  });
}

// Everything recorded so far, as one run of samples.
export async function recordedSound(page) {
  const base64 = await page.evaluate(() => {
    const blocks = window.eggcatchPage.glue.recorded;
    let s = '';
    for (const block of blocks) {
      const bytes = new Uint8Array(block.buffer, block.byteOffset, block.byteLength);
      for (let i = 0; i < bytes.length; i += 0x8000) {
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
    }
    return btoa(s);
  });
  const bytes = new Uint8Array(Buffer.from(base64, 'base64'));
  return new Float32Array(bytes.buffer, 0, bytes.length / 4);
}

// Runs of sound in a run of samples, between at least 8 samples of exact
// silence: each with its start and length in milliseconds, edge to edge.
export function soundSpans(samples, rate) {
  const spans = [];
  let i = 0;
  const n = samples.length;
  while (i < n) {
    while (i < n && samples[i] === 0) ++i;
    if (i >= n) break;
    const first = i;
    let last = i;
    let quiet = 0;
    while (i < n && quiet < 8) {
      if (samples[i] === 0) {
        ++quiet;
      } else {
        quiet = 0;
        last = i;
      }
      ++i;
    }
    // A band-limited edge touches the samples within two of it: the first
    // sound lies between 1 and 2 samples before the start edge, the last as
    // far after the end edge.
    spans.push({ startMs: ((first + 1.5) / rate) * 1000, lengthMs: ((last - first - 3) / rate) * 1000 });
  }
  return spans;
}

// The square wave's frequency between two times, from the spacing of its
// zero crossings.
export function frequencyBetween(samples, rate, fromMs, toMs) {
  const from = Math.max(0, Math.floor((fromMs / 1000) * rate));
  const to = Math.min(samples.length - 1, Math.ceil((toMs / 1000) * rate));
  const crossings = [];
  for (let k = from; k < to; ++k) {
    const a = samples[k];
    const b = samples[k + 1];
    if ((a > 0 && b < 0) || (a < 0 && b > 0)) crossings.push(k + a / (a - b));
  }
  if (crossings.length < 2) return NaN;
  const halfPeriod = (crossings[crossings.length - 1] - crossings[0]) / (crossings.length - 1);
  return rate / (2 * halfPeriod);
}

// The wolf's clicks in a run of samples: 500 Hz for 20 ms, 20 ms of
// silence, 350 Hz for 20 ms.  Each counts by its second tone, which no
// other sound of the game is like.
export function countClicks(samples, rate) {
  let clicks = 0;
  for (const span of soundSpans(samples, rate)) {
    if (Math.abs(span.lengthMs - 20) > 0.5) continue;
    const f = frequencyBetween(samples, rate, span.startMs + 2, span.startMs + 18);
    if (Math.abs(f - 350) < 5) ++clicks;
  }
  return clicks;
}

// Tones that follow each other without a pause sound as one run: also
// those a few microseconds apart, as the port accesses between one tone's
// end and the next one's start leave them on the period PC, far less than a
// sample of silence.
export function spansOfTones(tones) {
  const spans = [];
  for (const t of tones) {
    const last = spans[spans.length - 1];
    if (last && Math.abs(last.startMs + last.lengthMs - t.startMs) < 0.01) {
      last.lengthMs = t.startMs + t.lengthMs - last.startMs;
    } else {
      spans.push({ startMs: t.startMs, lengthMs: t.lengthMs });
    }
  }
  return spans;
}

// Checks that the end of a recording sounds like `tones` (start and length
// in milliseconds, frequency in Hz): the same runs of sound, at the same
// distances from each other and as long, to a tenth of a millisecond, and
// within each tone the same pitch, to half a percent.  Returns a list of
// what differs (empty when nothing does).
export function differencesFromTones(samples, rate, tones) {
  const problems = [];
  const want = spansOfTones(tones);
  const heard = soundSpans(samples, rate).slice(-want.length);
  if (heard.length !== want.length) {
    return [`${heard.length} runs of sound, not ${want.length}`];
  }
  const shift = heard[0].startMs - want[0].startMs;
  for (let i = 0; i < want.length; ++i) {
    const start = heard[i].startMs - shift;
    if (Math.abs(start - want[i].startMs) > 0.1) {
      problems.push(`run ${i} starts at ${start.toFixed(3)} ms, not ${want[i].startMs.toFixed(3)}`);
    }
    if (Math.abs(heard[i].lengthMs - want[i].lengthMs) > 0.1) {
      problems.push(`run ${i} lasts ${heard[i].lengthMs.toFixed(3)} ms, not ${want[i].lengthMs.toFixed(3)}`);
    }
  }
  for (const [i, t] of tones.entries()) {
    const margin = Math.min(5, t.lengthMs / 4);
    const f = frequencyBetween(samples, rate, t.startMs + shift + margin,
      t.startMs + shift + t.lengthMs - margin);
    if (!(Math.abs(f / t.frequency - 1) < 0.005)) {
      problems.push(`tone ${i} sounds at ${f.toFixed(2)} Hz, not ${t.frequency.toFixed(2)}`);
    }
  }
  return problems;
}

export function referenceTones(name) {
  return referenceText(name).trim().split('\n').filter(Boolean).map((line) => {
    const [startMs, lengthMs, frequency] = line.split(' ').map(Number);
    return { startMs, lengthMs, frequency };
  });
}
