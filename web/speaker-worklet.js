// The PC speaker's player on the audio thread: it plays the samples that the
// program renders in machine time, in order, from a queue that it keeps a
// steady cushion deep.  When the queue runs dry (the page stalled) it waits
// in silence until the cushion is full again; when it grows far too deep
// (the program caught up after a stall, or the clocks drifted) it drops the
// oldest samples down to the cushion.  A message { reset: true } empties it
// for the next program run.
class SpeakerPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = (options && options.processorOptions) || {};
    this.cushion = Math.round((o.cushionMs || 40) * sampleRate / 1000);
    this.limit = this.cushion + Math.round((o.slackMs || 120) * sampleRate / 1000);
    this.queue = [];
    this.offset = 0;  // samples of queue[0] already played
    this.level = 0;   // samples waiting
    this.filling = true;
    this.stats = { received: 0, played: 0, underruns: 0, dropped: 0, peak: 0 };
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
      }
      return;
    }
    this.queue.push(samples);
    this.level += samples.length;
    this.stats.received += samples.length;
    if (this.level > this.limit) this.drop(this.level - this.cushion);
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
    if (this.filling && this.level >= this.cushion) this.filling = false;
    if (!this.filling) {
      while (i < out.length && this.queue.length > 0) {
        const block = this.queue[0];
        const n = Math.min(out.length - i, block.length - this.offset);
        for (let k = 0; k < n; ++k) {
          const v = block[this.offset + k];
          out[i + k] = v;
          if (Math.abs(v) > this.stats.peak) this.stats.peak = Math.abs(v);
        }
        i += n;
        this.offset += n;
        this.level -= n;
        this.stats.played += n;
        if (this.offset === block.length) {
          this.queue.shift();
          this.offset = 0;
        }
      }
      if (i < out.length) {
        ++this.stats.underruns;
        this.filling = true;
      }
    }
    out.fill(0, i);
    this.sinceReport += out.length;
    if (this.sinceReport >= sampleRate / 10) {
      this.sinceReport = 0;
      this.port.postMessage(Object.assign({ level: this.level }, this.stats));
    }
    return true;
  }
}

registerProcessor('pc-speaker', SpeakerPlayer);
