// The page's speaker player (web/speaker-player.js) against an audio context
// of our own whose clock the test moves: every run of sound is played whole
// and in order, silence is left out only while the schedule is too deep and
// added only while it is short, a late page starts the schedule again a
// little further ahead, and a new program run stops what was still to play.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = fs.readFileSync(path.join(here, '..', '..', 'web', 'speaker-player.js'), 'utf8');
const RATE = 48000;
const ms = (n) => Math.round((n * RATE) / 1000);

// A context whose render position is `frame`, and the runs it was handed:
// each its first frame on the context's clock and its samples.
function fakeContext() {
  const context = {
    sampleRate: RATE,
    frame: 0,
    get currentTime() { return this.frame / RATE; },
    started: [],
    createBuffer(channels, length, rate) {
      assert.equal(channels, 1);
      assert.equal(rate, RATE);
      return { length, data: new Float32Array(length), copyToChannel(from, channel) { assert.equal(channel, 0); this.data.set(from); } };
    },
  };
  class AudioBufferSourceNode {
    constructor(ctx, { buffer }) {
      assert.equal(ctx, context);
      this.buffer = buffer;
      this.stopped = false;
    }
    connect(destination) { this.destination = destination; }
    start(when) {
      const at = when * RATE;
      assert.ok(Math.abs(at - Math.round(at)) < 1e-6, `a run starts between frames (${at})`);
      assert.ok(at >= context.frame, `a run starts at ${at}, before the context's present ${context.frame}`);
      context.started.push({ at: Math.round(at), samples: this.buffer.data, node: this });
    }
    stop() { this.stopped = true; }
  }
  const window = {};
  vm.runInNewContext(source, { window, AudioBufferSourceNode });
  return { context, SpeakerPlayer: window.SpeakerPlayer };
}

// The speaker's sound as the program renders it: `tones` of [startMs,
// lengthMs] at the speaker's level (a square wave, its sign switching every
// 24 samples), silence between.
function rendered(totalMs, tones) {
  const s = new Float32Array(ms(totalMs));
  for (const [start, length] of tones) {
    for (let i = ms(start); i < ms(start + length); ++i) s[i] = (Math.floor(i / 24) % 2 ? -0.25 : 0.25);
  }
  return s;
}

// Runs of sound (between 8 or more silent samples) of a stream: [first, end).
function runs(samples) {
  const found = [];
  let i = 0;
  while (i < samples.length) {
    while (i < samples.length && samples[i] === 0) ++i;
    if (i >= samples.length) break;
    const first = i;
    let last = i;
    while (i < samples.length && i - last <= 8) {
      if (samples[i] !== 0) last = i;
      ++i;
    }
    found.push([first, last + 1]);
    i = last + 1;
  }
  return found;
}

// The program's wakes: every `wakeMs` the context's clock moves on (by
// `clockMs` of it, `wakeMs` unless told) and the page hands over the next
// `wakeMs` of the stream; `lateAt` adds lateness to chosen wakes.
function play(player, context, stream, { wakeMs = 20, clockMs = wakeMs, firstMs = 0, lateAt = {} } = {}) {
  const depths = [];
  let at = 0;
  let wake = 0;
  let first = ms(firstMs);
  while (at < stream.length) {
    const n = first || ms(wakeMs);
    first = 0;
    context.frame += lateAt[wake] ? ms(lateAt[wake]) : 0;
    player.play(stream.subarray(at, Math.min(stream.length, at + n)));
    depths.push(player.next - context.frame);
    at += n;
    context.frame += ms(clockMs);
    ++wake;
  }
  return depths;
}

// What the context plays: the runs it was handed, those that follow each
// other without a gap (a run of sound across two blocks) joined.
function played(context) {
  const joined = [];
  for (const r of context.started) {
    const last = joined[joined.length - 1];
    if (last && last.at + last.samples.length === r.at) {
      const both = new Float32Array(last.samples.length + r.samples.length);
      both.set(last.samples);
      both.set(r.samples, last.samples.length);
      last.samples = both;
    } else {
      joined.push({ at: r.at, samples: r.samples });
    }
  }
  return joined;
}

// Each run of sound of the stream is played whole, as one, in order.
function assertWhole(context, stream) {
  const want = runs(stream);
  const heard = played(context);
  assert.equal(heard.length, want.length, 'one run played for each run of sound');
  for (const [k, [first, end]] of want.entries()) {
    assert.deepEqual(Array.from(heard[k].samples), Array.from(stream.subarray(first, end)), `run ${k} is whole`);
    if (k > 0) assert.ok(heard[k].at >= heard[k - 1].at + heard[k - 1].samples.length + 8, `run ${k} after run ${k - 1}`);
  }
  return heard;
}

describe('the speaker player', () => {
  test('on time, it plays the stream as it is: every run whole, every gap as long', () => {
    const { context, SpeakerPlayer } = fakeContext();
    context.frame = ms(1000);
    const player = new SpeakerPlayer(context, 'gain', { leadMs: 15 });
    const stream = rendered(3000, [[100, 20], [140, 20], [600, 200], [1500, 90], [2290, 50], [2340, 50]]);
    play(player, context, stream);
    const heard = assertWhole(context, stream);
    const offset = heard[0].at - runs(stream)[0][0];
    assert.equal(offset, ms(1000 + 15), 'the first sample plays the lead after the context\'s present');
    for (const [k, [first]] of runs(stream).entries()) assert.equal(heard[k].at - first, offset, `run ${k} keeps its place`);
    assert.ok(context.started.every((r) => r.node.destination === 'gain'), 'all sound goes to the destination given');
    assert.equal(player.stats.underruns, 0);
    assert.equal(player.stats.skipped, 0);
    assert.equal(player.stats.peak, 0.25);
    // The onsets are the runs' first samples on the context's clock.
    assert.deepEqual(Array.from(player.onsets), heard.map((r) => r.at / RATE));
  });

  const cases = [
    {
      what: 'a backlog (the sound started late after its key) is caught up in silence',
      options: { firstMs: 900 },
      deeper: true,
      // At once: the first block reaches no further than the next ones may,
      // but for its sound, which cannot be left out.
      firstDepthMs: 15 + 30 + 100,
    },
    {
      what: 'a context\'s clock slower than the page\'s is caught up in silence',
      options: { clockMs: 19.6 },
      deeper: true,
    },
    {
      what: 'a context\'s clock faster than the page\'s gains silence before it runs dry',
      options: { clockMs: 20.4 },
      deeper: false,
    },
  ];
  for (const c of cases) {
    test(c.what, () => {
      const { context, SpeakerPlayer } = fakeContext();
      const player = new SpeakerPlayer(context, 'gain', { leadMs: 15, windowMs: 500 });
      // A beep every 400 ms (an egg's step), a click in between.
      const tones = [];
      for (let t = 0; t < 9600; t += 400) tones.push([t + 50, 200], [t + 300, 20], [t + 340, 20]);
      const stream = rendered(10000, tones);
      const depths = play(player, context, stream, c.options);
      assertWhole(context, stream);
      if (c.firstDepthMs) {
        const sound = runs(stream.subarray(0, ms(c.options.firstMs)));
        const most = ms(c.firstDepthMs) + sound.reduce((n, [first, end]) => n + end - first + 8, 0);
        assert.ok(depths[0] <= most, `${depths[0] / 48} ms deep after the first block, more than ${most / 48}`);
      }
      assert.equal(player.stats.underruns, 0, 'never dry');
      assert.ok(c.deeper ? player.stats.skipped > 0 : player.stats.added > 0, JSON.stringify(player.stats));
      // In the last seconds the schedule stays near its lead.
      const late = depths.slice(-100);
      assert.ok(Math.min(...late) >= ms(5) && Math.max(...late) <= ms(15 + 30 + 20),
        `depths ${Math.min(...late) / 48}..${Math.max(...late) / 48} ms`);
    });
  }

  test('a late page starts the schedule again, a little further ahead', () => {
    const { context, SpeakerPlayer } = fakeContext();
    const player = new SpeakerPlayer(context, 'gain', { leadMs: 15, leadStepMs: 5, mostLeadMs: 25 });
    const stream = rendered(2000, [[30, 20], [500, 100], [1200, 50]]);
    play(player, context, stream, { lateAt: { 10: 40, 40: 40, 70: 40 } });
    assert.equal(player.stats.underruns, 3);
    assert.equal(player.stats.leadMs, 25, 'the lead grows by its step, to its most');
    assertWhole(context, stream);
  });

  test('a new program run stops what is still to play and starts afresh', () => {
    const { context, SpeakerPlayer } = fakeContext();
    const player = new SpeakerPlayer(context, 'gain', { leadMs: 15 });
    player.play(rendered(100, [[0, 60]]));
    assert.equal(context.started.length, 1);
    player.reset();
    assert.ok(context.started[0].node.stopped, 'the run still to play is stopped');
    context.frame += ms(5);
    player.play(rendered(20, [[0, 10]]));
    assert.equal(context.started[1].at, context.frame + ms(15));
  });

  test('far too deep, only the newest sound is kept', () => {
    const { context, SpeakerPlayer } = fakeContext();
    const player = new SpeakerPlayer(context, 'gain', { leadMs: 15, slackMs: 30, limitMs: 2000 });
    const stream = rendered(3000, [[100, 50], [2980, 10]]);
    player.play(stream);
    assert.equal(player.stats.dropped, stream.length - ms(30));
    assert.equal(context.started.length, 1, 'only the last tone is left');
    assert.deepEqual(Array.from(context.started[0].samples), Array.from(stream.subarray(ms(2980), ms(2990))));
  });
});
