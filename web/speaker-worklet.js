// The PC speaker's player on the audio thread: it plays the samples that the
// program renders in machine time, in order, from a queue that it keeps a
// steady cushion deep.  When the queue runs dry (the page stalled) it waits
// in silence until the cushion is full again.  The program hands over its
// samples up to `aheadMs` before they are due, so the queue is at most the
// cushion and that deep; when it has grown deeper than that and its slack
// (the sound started late after its first key, the program caught up after
// a stall, the clocks drifted) the player leaves out silent samples until it
// is back there, so that no sound is cut; past its limit it drops the
// oldest samples outright.  A message
// { reset: true } empties it for the next program run.
class SpeakerPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = (options && options.processorOptions) || {};
    const samples = (ms) => Math.round((ms * sampleRate) / 1000);
    this.cushion = samples(o.cushionMs ?? 10);
    this.target = this.cushion + samples(o.aheadMs ?? 40);
    this.slack = this.target + samples(o.slackMs ?? 30);
    this.limit = Math.max(this.slack, samples(o.limitMs ?? 2000));
    this.queue = [];
    this.offset = 0;  // samples of queue[0] already played
    this.level = 0;   // samples waiting
    this.filling = true;
    this.catchingUp = false;
    this.quiet = 0;   // silent samples played in a row
    this.stats = { received: 0, played: 0, underruns: 0, dropped: 0, skipped: 0, peak: 0 };
    this.sinceReport = 0;
    this.port.onmessage = (e) => this.receive(e.data);
  }

  receive(samples) {
    if (!(samples instanceof Float32Array)) {
      // A new program run: its sound starts on a fresh cushion.
      if (samples && samples.reset) {
        this.queue = [];
        this.offset = 0;
        this.level = 0;
        this.filling = true;
        this.catchingUp = false;
      }
      return;
    }
    this.queue.push(samples);
    this.level += samples.length;
    this.stats.received += samples.length;
    if (this.level > this.limit) this.drop(this.level - this.cushion);
    if (this.level > this.slack) this.catchingUp = true;
  }

  drop(count) {
    this.stats.dropped += count;
    this.level -= count;
    while (count > 0) {
      const left = this.queue[0].length - this.offset;
      if (left > count) {
        this.offset += count;
        return;
      }
      count -= left;
      this.queue.shift();
      this.offset = 0;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    let onset = -1;
    if (this.filling && this.level >= this.cushion) this.filling = false;
    if (!this.filling) {
      while (i < out.length && this.queue.length > 0) {
        const block = this.queue[0];
        const v = block[this.offset];
        ++this.offset;
        --this.level;
        if (this.offset === block.length) {
          this.queue.shift();
          this.offset = 0;
        }
        if (v === 0) {
          // Too deep: silence is left out until the queue is as deep as it
          // should be.
          if (this.catchingUp) {
            if (this.level > this.target) {
              ++this.stats.skipped;
              continue;
            }
            this.catchingUp = false;
          }
          ++this.quiet;
        } else {
          if (this.quiet >= 8 && onset < 0) onset = i;
          this.quiet = 0;
          if (Math.abs(v) > this.stats.peak) this.stats.peak = Math.abs(v);
        }
        out[i++] = v;
        ++this.stats.played;
      }
      if (i < out.length) {
        ++this.stats.underruns;
        this.filling = true;
      }
    }
    if (i < out.length) this.quiet += out.length - i;
    out.fill(0, i);
    this.sinceReport += out.length;
    if (onset >= 0 || this.sinceReport >= sampleRate / 4) {
      this.sinceReport = 0;
      const report = Object.assign({ level: this.level }, this.stats);
      // Where on the context's clock the run of sound starts.
      if (onset >= 0) report.onsets = [(currentFrame + onset) / sampleRate];
      this.port.postMessage(report);
    }
    return true;
  }
}

registerProcessor('pc-speaker', SpeakerPlayer);
