// Debian's Firefox ESR for the browser tests, driven by puppeteer-core over
// WebDriver BiDi (no browser download: /usr/bin/firefox-esr, or FIREFOX).
// Headless Firefox starts Web Audio only with a sound server to play to, so
// each launch brings a private PulseAudio server with a null sink, gone
// again when the browser closes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import puppeteer from 'puppeteer-core';
import { serve } from './server.mjs';

export function firefoxPath() {
  const file = process.env.FIREFOX || '/usr/bin/firefox-esr';
  if (!fs.existsSync(file)) throw new Error(`${file} is missing (apt-get install firefox-esr)`);
  return file;
}

// A PulseAudio server of our own on a socket in a new folder.
async function startSoundServer() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'eggcatch-ff-pulse-'));
  const socket = path.join(dir, 'native');
  const server = spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '-n', '--use-pid-file=no',
    '--disable-shm', '--load=module-null-sink sink_name=eggcatch_null',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`], {
    stdio: 'ignore', env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: dir },
  });
  for (let i = 0; i < 100 && !fs.existsSync(socket); ++i) await new Promise((r) => setTimeout(r, 50));
  if (!fs.existsSync(socket)) {
    server.kill();
    throw new Error('the private PulseAudio server did not start');
  }
  return {
    socket,
    async close() {
      if (server.exitCode === null) {
        const gone = new Promise((resolve) => server.once('exit', resolve));
        server.kill();
        await gone;
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function launchFirefox() {
  const sound = await startSoundServer();
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: firefoxPath(),
      headless: true,
      env: { ...process.env, PULSE_SERVER: `unix:${sound.socket}` },
      extraPrefsFirefox: {
        // Gamepads without a pad's permission prompt; sound after a key.
        'dom.gamepad.enabled': true,
        'media.autoplay.default': 0,
      },
    });
  } catch (error) {
    await sound.close();
    throw error;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      await sound.close();
    }
  };
  return browser;
}

// The page of `folder` in a new Firefox page, as helpers.mjs's openGame
// does it in Chromium: `viewport` its size (with hasTouch for a touch
// screen), `init` a script to run before the page's own, `hidden` files
// missing from the server.
export async function openGameInFirefox(browser, folder, viewport = { width: 1000, height: 900 },
  { init = null, hidden = [] } = {}) {
  const server = await serve(folder, 0, { hidden });
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.setViewport(viewport);
  if (init) await page.evaluateOnNewDocument(init);
  await page.goto(server.url + 'eggcatch.html');
  return {
    page,
    problems,
    async close() {
      await context.close();
      await server.close();
    },
  };
}
