// The page's benchmark: the browser build in Debian's Chromium (headless),
// measured as a player meets it.  It ends with one line per figure,
// "name: value", as the program's benchmark does:
//   page_idle_cpu_fraction   renderer plus GPU process, of one core, in idle
//                            play with the sound on (goal <= 0.03)
//   page_wakeups_per_s       the renderer's context switches a second, all
//                            its threads (goal <= 250)
//   page_tone_latency_ms     a key's event to the first sample of its click
//                            leaving the sound player, plus the audio
//                            context's output and base latency (aim <= 30)
//   page_tone_latency_page_ms, page_tone_latency_output_ms   its two parts:
//                            the page's own, and the browser's output
//   page_first_picture_ms    loading on Chromium's "Fast 3G" line to the
//                            first picture drawn (goal <= 5000)
//   page_download_bytes / page_download_gzip_bytes   the page's files
//
//   node bench/page/page-figures.mjs [--only cpu|latency|load|size] [--firefox]
// --firefox measures the idle play and the latency in Debian's Firefox ESR
// instead, as page_firefox_... (with the Firefox tests' launcher).
// with the build in build-web/ (or EGGCATCH_WEB_BUILD) and the browser
// tests' node_modules installed (tools/bench.sh --page does both).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from '../../tests/web/node_modules/playwright-core/index.mjs';
import { serve } from '../../tests/web/server.mjs';
import { launchFirefox } from '../../tests/web/firefox.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const build = path.resolve(process.env.EGGCATCH_WEB_BUILD || path.join(root, 'build-web'));
const only = (() => {
  const i = process.argv.indexOf('--only');
  return i >= 0 ? process.argv[i + 1] : null;
})();
const inFirefox = process.argv.includes('--firefox');
// Firefox's figures are named page_firefox_...
const prefix = inFirefox ? 'page_firefox_' : 'page_';
const verbose = Boolean(process.env.EGGCATCH_BENCH_VERBOSE);
const figures = [];
const say = (...a) => { if (verbose) console.error(...a); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'],
    { encoding: 'utf8' }).trim();
}

async function waitFor(probe, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await probe();
    if (v || Date.now() > end) return v;
    await sleep(50);
  }
}

// Clock ticks of a process (all its threads), and the context switches of
// its threads, from /proc.
const TICK = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICK;
}
function switches(pid, byThread = null) {
  let total = 0;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
      let n = 0;
      for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) n += Number(m[1]);
      total += n;
      if (byThread) {
        const name = status.match(/^Name:\s+(.*)$/m)[1] + ' ' + task;
        byThread[name] = n;
        byThread[name + ' (nonvoluntary)'] = Number(status.match(/^nonvoluntary_ctxt_switches:\s+(\d+)/m)[1]);
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        byThread[name + ' (cpu ms)'] = ((Number(f[11]) + Number(f[12])) * 1000) / TICK;
      }
    } catch {
      // the thread has ended
    }
  }
  return total;
}

// The browser's processes that draw and sound the page: { renderers, gpu },
// each a list of { id }.  In Firefox a page runs in a "Web Content"
// process, and the picture is put together in its GPU process where there
// is one, else in the browser's own (its parent process).
async function processes(browser) {
  if (inFirefox) {
    const root = browser.process().pid;
    // Every process, by its parent.
    const byParent = new Map();
    for (const entry of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
        const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        if (!byParent.has(parent)) byParent.set(parent, []);
        byParent.get(parent).push(Number(entry));
      } catch {
        // gone meanwhile
      }
    }
    const all = [];
    for (let todo = [root]; todo.length;) {
      const pid = todo.pop();
      all.push(pid);
      todo.push(...(byParent.get(pid) || []));
    }
    // Each process's kind by its name: "Web Content", "GPU Process",
    // "Utility Process" (sound), the browser's own "firefox-esr", ...
    const kind = (pid) => { try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; } };
    const renderers = all.filter((pid) => kind(pid) === 'Web Content').map((id) => ({ id }));
    const gpuProcesses = all.filter((pid) => kind(pid) === 'GPU Process');
    const gpu = (gpuProcesses.length ? gpuProcesses : [root]).map((id) => ({ id }));
    say(`firefox processes: ${all.map((pid) => `${pid} ${kind(pid)}`).join(', ')}`);
    return { renderers, gpu };
  }
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  // The page's renderer is the busiest one; the GPU process draws for it.
  return { renderers: processInfo.filter((p) => p.type === 'renderer'), gpu: processInfo.filter((p) => p.type === 'GPU') };
}

async function openPage(browser, server, query = '', viewport = { width: 960, height: 720 }) {
  let context;
  let page;
  if (inFirefox) {
    context = await browser.createBrowserContext();
    page = await context.newPage();
    await page.setViewport(viewport);
  } else {
    context = await browser.newContext({ viewport });
    page = await context.newPage();
  }
  await page.goto(server.url + 'eggcatch.html' + query);
  await waitFor(() => page.evaluate(() => window.eggcatchPage.framesShown > 0));
  return { context, page };
}

// Idle play with the sound on: a key starts the sound, then the game runs
// on its own for the measured seconds.
async function cpuFigures(browser, server) {
  const { context, page } = await openPage(browser, server);
  await page.keyboard.press('g');
  await waitFor(() => page.evaluate(() => (window.eggcatchPage.audio.player?.played ?? 0) > 0));
  // Idle from here: the page wakes more often for 3 s after a key
  // (src/host/web/web_face.cpp), then settles.
  await sleep(4000);
  const { renderers, gpu } = await processes(browser);
  const cpuNow = (p) => { try { return cpuSeconds(p.id); } catch { return 0; } };
  const seconds = Number(process.env.EGGCATCH_PAGE_BENCH_SECONDS || 10);
  const before = renderers.map(cpuNow);
  const gpuBefore = gpu.map(cpuNow);
  const threadsBefore = renderers.map(() => ({}));
  const sw = renderers.map((p, i) => switches(p.id, threadsBefore[i]));
  const t0 = performance.now();
  const countsBefore = await page.evaluate(() => Object.assign({}, window.eggcatchPage.counts));
  await sleep(seconds * 1000);
  const countsAfter = await page.evaluate(() => Object.assign({}, window.eggcatchPage.counts));
  for (const k of Object.keys(countsAfter)) say(`  page ${k}: ${((countsAfter[k] - countsBefore[k]) / seconds).toFixed(1)}/s`);
  const elapsed = (performance.now() - t0) / 1000;
  const used = renderers.map((p, i) => cpuNow(p) - before[i]);
  const busiest = used.indexOf(Math.max(...used));
  const gpuUsed = gpu.reduce((s, p, i) => s + cpuNow(p) - gpuBefore[i], 0);
  const threadsAfter = {};
  const rendererWakes = switches(renderers[busiest].id, threadsAfter) - sw[busiest];
  let voluntary = 0;
  for (const [name, n] of Object.entries(threadsAfter)) {
    if (/\(nonvoluntary\)$/.test(name)) voluntary -= n - (threadsBefore[busiest][name] || 0);
    else if (!/\(cpu ms\)$/.test(name)) voluntary += n - (threadsBefore[busiest][name] || 0);
  }
  for (const [name, n] of Object.entries(threadsAfter)) {
    const d = n - (threadsBefore[busiest][name] || 0);
    if (d > elapsed) say(`  ${name}: ${(d / elapsed).toFixed(0)}/s`);
  }
  const code = await page.evaluate(() => window.eggcatchPage.exitCode);
  if (code !== null) throw new Error(`the game ended during the measurement (exit code ${code})`);
  say(`renderer ${used[busiest].toFixed(3)} s, GPU ${gpuUsed.toFixed(3)} s in ${elapsed.toFixed(2)} s`);
  figures.push([prefix + 'idle_cpu_fraction', ((used[busiest] + gpuUsed) / elapsed).toFixed(4)]);
  figures.push([prefix + 'renderer_cpu_fraction', (used[busiest] / elapsed).toFixed(4)]);
  figures.push([prefix + 'wakeups_per_s', (rendererWakes / elapsed).toFixed(0)]);
  // The switches the renderer asked for itself: without those a busy
  // machine forces on it.
  figures.push([prefix + 'wakeups_voluntary_per_s', (voluntary / elapsed).toFixed(0)]);
  await context.close();
}

// A key to its click: the page notes each key event's time on the audio
// context's clock; the player notes the first sample of each run of sound
// after silence as it leaves it.  On the ideal machine, as the window's
// benchmark, so that the click follows its key at once (the period PC
// first draws the wolf).
async function latencyFigures(browser, server) {
  const { context, page } = await openPage(browser, server, '?machine=ideal');
  await page.keyboard.press('g');
  await waitFor(() => page.evaluate(() => (window.eggcatchPage.audio.player?.played ?? 0) > 0));
  const keys = ['Home', 'PageUp', 'PageDown', 'End'];
  const latencies = [];
  for (let i = 0; i < 12; ++i) {
    await sleep(400 + Math.random() * 100);
    const key = keys[i % keys.length];
    const r = await page.evaluate(async (k) => {
      const audio = window.eggcatchPage.audio;
      const ctx = window.eggcatchPage.soundContext;
      const onsetsBefore = audio.onsets.length;
      // The key as the page receives it, timed on the context's clock.
      const keyAt = ctx.currentTime;
      window.dispatchEvent(new KeyboardEvent('keydown', { key: k, code: k, bubbles: true }));
      window.dispatchEvent(new KeyboardEvent('keyup', { key: k, code: k, bubbles: true }));
      const end = performance.now() + 1000;
      while (audio.onsets.length === onsetsBefore && performance.now() < end) {
        await new Promise((res) => setTimeout(res, 5));
      }
      const onset = audio.onsets.find((t, j) => j >= onsetsBefore && t >= keyAt);
      return onset === undefined ? null : {
        ms: (onset - keyAt) * 1000, output: (ctx.outputLatency || 0) * 1000, base: (ctx.baseLatency || 0) * 1000,
      };
    }, key);
    if (r) latencies.push(r);
    say(key, r);
  }
  say('player', await page.evaluate(() => JSON.stringify(Object.assign({}, window.eggcatchPage.audio.player,
    { played: window.eggcatchPage.audio.player.played }))));
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted.length ? sorted[sorted.length >> 1].toFixed(1) : 'nan';
  };
  figures.push([prefix + 'tone_latency_ms', median(latencies.map((r) => r.ms + r.output + r.base))]);
  // Its two parts: the page's own (the key to the click's first sample on
  // the context's clock), and what the browser says its output adds.
  figures.push([prefix + 'tone_latency_page_ms', median(latencies.map((r) => r.ms))]);
  figures.push([prefix + 'tone_latency_output_ms', median(latencies.map((r) => r.output + r.base))]);
  await context.close();
}

// Loading on a slow line, the cache off: Chromium's DevTools "Fast 3G".
async function loadFigures(browser, server) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 562.5, downloadThroughput: 180 * 1024, uploadThroughput: 84 * 1024,
  });
  await page.goto(server.url + 'eggcatch.html', { waitUntil: 'commit' });
  // From the start of the navigation, as the page's clock counts.
  const ms = await waitFor(() => page.evaluate(() => window.eggcatchPage?.firstPictureMs), 60000);
  say(`first picture after ${ms} ms`);
  figures.push(['page_first_picture_ms', ms ? ms.toFixed(0) : 'nan']);
  await context.close();
}

function sizeFigures() {
  const files = ['eggcatch.html', 'page.js', 'eggcatch.js', 'eggcatch.wasm', 'eggcatch.data', 'eggcatch.data.js',
    'speaker-player.js'];
  let plain = 0;
  let gzip = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(build, f));
    const z = zlib.gzipSync(bytes, { level: 9 }).length;
    say(`${f}: ${bytes.length} bytes, ${z} gzipped`);
    plain += bytes.length;
    gzip += z;
  }
  figures.push(['page_download_bytes', String(plain)]);
  figures.push(['page_download_gzip_bytes', String(gzip)]);
}

// Served as most web servers serve such files: compressed (or plain, as
// python3 -m http.server does, with EGGCATCH_PAGE_BENCH_PLAIN set).
const server = await serve(build, 0, { gzip: !process.env.EGGCATCH_PAGE_BENCH_PLAIN });
const browser = inFirefox ? await launchFirefox() : await chromium.launch({ executablePath: chromiumPath(), headless: true,
  args: ['--autoplay-policy=no-user-gesture-required'] });
try {
  if ((!only || only === 'size') && !inFirefox) sizeFigures();
  if (!only || only === 'cpu') await cpuFigures(browser, server);
  if (!only || only === 'latency') await latencyFigures(browser, server);
  // Firefox has no throttled line to load the page on.
  if ((!only || only === 'load') && !inFirefox) await loadFigures(browser, server);
} finally {
  await browser.close();
  await server.close();
}
for (const [name, value] of figures) console.log(`${name}: ${value}`);
