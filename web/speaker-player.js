// The PC speaker's player: it plays the samples that the program renders in
// machine time, block after block, each at its place on the audio context's
// clock.  Only the runs of sound become AudioBufferSourceNodes; silence is
// no node at all, only a later start for the next run, so the browser's
// audio thread mixes nothing while the speaker is quiet and the page does
// not wake for it.  The first block after a stop (or an underrun: the page
// stalled) starts `leadMs` from the context's present; each underrun makes
// that lead a little longer.  When the schedule has run deeper than that at
// the blocks' arrivals (the sound started late after its first key, the
// context's clock moves in steps, the clocks drift), silent samples are left
// out until it is back there, so that no sound is cut and none is later
// than it need be; when it runs short, silence is added; past `limitMs`
// what is scheduled is dropped outright and the schedule starts again.
(function () {
  'use strict';

  // Samples of exact silence in a row that end a run of sound (the square
  // wave's edges never hold so many).
  const QUIET = 8;

  class SpeakerPlayer {
    constructor(context, destination, options = {}) {
      this.context = context;
      this.destination = destination;
      this.rate = context.sampleRate;
      const frames = (ms) => Math.round((ms * this.rate) / 1000);
      this.lead = frames(options.leadMs ?? 15);
      // Each underrun adds this to the lead, up to the most.
      this.leadStep = frames(options.leadStepMs ?? 5);
      this.mostLead = frames(options.mostLeadMs ?? 40);
      this.slack = this.lead + frames(options.slackMs ?? 30);
      this.ceiling = this.slack + frames(options.aheadMs ?? 100);
      this.window = frames(options.windowMs ?? 500);
      this.limit = Math.max(this.slack, frames(options.limitMs ?? 2000));
      // The context frame of the next sample, or null: nothing scheduled.
      this.next = null;
      // Silent samples still to leave out, and the least time a block had
      // before it was due since `since`.
      this.trim = 0;
      this.lowest = Infinity;
      this.since = 0;
      this.quiet = QUIET;  // silent samples in a row so far
      this.nodes = [];     // { node, end } of the runs not yet over
      this.accepted = 0;   // samples placed on the clock
      // The context's times of the first samples of runs of sound (for
      // the benchmark's latency), the newest last.
      this.onsets = [];
      const player = this;
      this.stats = {
        received: 0, underruns: 0, dropped: 0, skipped: 0, added: 0, peak: 0, runs: 0,
        // Samples whose time on the context's clock has come.
        get played() { return Math.max(0, player.accepted - player.ahead()); },
        get level() { return player.ahead(); },
        get leadMs() { return (player.lead * 1000) / player.rate; },
      };
    }

    now() { return Math.floor(this.context.currentTime * this.rate); }

    // Frames scheduled ahead of the context's present.
    ahead() { return this.next === null ? 0 : Math.max(0, this.next - this.now()); }

    // Stops every run still to play and forgets the schedule: a new
    // program run starts on a fresh one.
    reset() {
      for (const { node } of this.nodes) {
        try { node.stop(); } catch { /* never started or already over */ }
      }
      this.nodes = [];
      this.next = null;
      this.quiet = QUIET;
      this.trim = 0;
      this.lowest = Infinity;
    }

    // How much silence to leave out (or, below zero, to add): the schedule
    // is kept `lead` ahead of the context at the blocks' arrivals, the least
    // of them over a window, so that the sound is as early as the page's
    // wakes allow; a schedule far too deep is brought back at once to
    // `slack` (the window then finds how much more can go), and one
    // that has run short (the context's clock runs faster than the page's)
    // gains silence before it runs dry.
    measure(now) {
      const depth = this.next - now;
      if (depth > this.slack + Math.max(0, this.trim)) this.trim = depth - this.slack;
      else if (depth < this.lead / 2 && this.trim >= 0) this.trim = depth - this.lead;
      if (this.trim !== 0) {
        this.lowest = Infinity;
        this.since = now;
        return;
      }
      this.lowest = Math.min(this.lowest, depth);
      if (now - this.since >= this.window) {
        if (this.lowest > this.lead) this.trim = this.lowest - this.lead;
        this.lowest = Infinity;
        this.since = now;
      }
    }

    // Places the next block of samples, in order after the last.
    play(samples) {
      const now = this.now();
      this.stats.received += samples.length;
      this.nodes = this.nodes.filter((n) => n.end > now);
      if (this.next !== null && this.next < now) {
        // The page was late: what should have played by now could not.
        // Its wakes are later than the lead allowed for, so the lead grows.
        ++this.stats.underruns;
        this.reset();
        this.lead = Math.min(this.mostLead, this.lead + this.leadStep);
      }
      const depth = this.next === null ? this.lead : this.next - now;
      if (depth + samples.length > this.limit) {
        // Far too deep: only the newest samples are kept.
        if (this.next !== null) this.stats.dropped += this.next - now;
        this.reset();
        const keep = this.slack - this.lead;
        if (samples.length > keep) {
          this.stats.dropped += samples.length - keep;
          samples = samples.subarray(samples.length - keep);
        }
      }
      if (this.next === null) {
        this.next = now + this.lead;
        this.since = now;
      }
      this.measure(now);
      let i = 0;
      const n = samples.length;
      while (i < n) {
        // Silence: only time, less of it while the schedule is too deep.
        const from = i;
        while (i < n && samples[i] === 0) ++i;
        let silent = i - from;
        // A block reaches at most `aheadMs` past its arrival; silence that
        // would reach further (the first block after a late start holds
        // all the sound since its key) is left out at once.
        const over = this.next + silent - now - this.ceiling;
        if (over > Math.max(0, this.trim)) this.trim = over;
        if (this.trim > 0) {
          // Every gap keeps at least QUIET samples, so that runs of sound
          // stay apart and a few zeros within a tone are never touched.
          const skip = Math.min(this.trim, silent, this.quiet + silent - QUIET);
          if (skip > 0) {
            this.trim -= skip;
            this.stats.skipped += skip;
            silent -= skip;
          }
        } else if (this.trim < 0 && this.quiet + silent >= QUIET) {
          this.stats.added += -this.trim;
          silent -= this.trim;
          this.trim = 0;
        }
        this.next += silent;
        this.accepted += silent;
        this.quiet += silent;
        if (i >= n) break;
        // A run of sound: up to the first long enough silence.
        const first = i;
        let last = i;
        while (i < n && i - last <= QUIET) {
          if (samples[i] !== 0) last = i;
          ++i;
        }
        i = last + 1;
        this.schedule(samples.subarray(first, i));
      }
    }

    schedule(run) {
      const at = this.next;
      const buffer = this.context.createBuffer(1, run.length, this.rate);
      buffer.copyToChannel(run, 0);
      const node = new AudioBufferSourceNode(this.context, { buffer });
      node.connect(this.destination);
      node.start(at / this.rate);
      this.nodes.push({ node, end: at + run.length });
      ++this.stats.runs;
      // Where the run starts, if silence came before it.
      if (this.quiet >= QUIET) {
        this.onsets.push(at / this.rate);
        if (this.onsets.length > 100) this.onsets.splice(0, this.onsets.length - 100);
      }
      let peak = this.stats.peak;
      for (let k = 0; k < run.length; ++k) peak = Math.max(peak, Math.abs(run[k]));
      this.stats.peak = peak;
      this.quiet = 0;
      this.next += run.length;
      this.accepted += run.length;
    }
  }

  window.SpeakerPlayer = SpeakerPlayer;
})();
