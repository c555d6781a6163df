// The audio worklet's processor around the player (music/worklet.cpp, whose glue comes
// just before this in the same file): it is handed the player's compiled code and the
// module's bytes once over its port,
// renders every 128-frame quantum on the audio thread, and reports to the page how far it
// has rendered and the positions read, for the page's music clock (music/web_audio.js).

// The processor's name, as the page asks for it (music/web_audio.js).
const MUSIC_PROCESSOR = "invitation-music";
// Quanta between two reports: about 12 ms at 44100 Hz, two slices' readings each.
const REPORT_QUANTA = 4;

let musicPlayer = null;   // the player's instance, made once for every processor

class MusicProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.program = null;
    this.ended = false;
    this.startFrame = -1;   // the context frame of the music's first frame
    this.rendered = 0;
    this.quanta = 0;
    this.port.onmessage = event => this.receive(event.data);
  }

  async receive(message) {
    if (message.type === "module") {
      let program = null, ok = false;
      try {
        // The code comes compiled from the page (a worklet's scope cannot fetch).
        const code = message.code;
        musicPlayer = musicPlayer || createMusicPlayer({
          // Never fetched; named so that the glue does not reach for URL, which the scope lacks.
          locateFile: name => name,
          instantiateWasm(imports, receive) {
            WebAssembly.instantiate(code, imports).then(instance => receive(instance, code));
            return {};
          },
        });
        program = await musicPlayer;
        const bytes = new Uint8Array(message.bytes);
        const at = program._malloc(Math.max(1, bytes.length));
        program.HEAPU8.set(bytes, at);
        ok = program._worklet_open(at, bytes.length) === 1;
        program._free(at);
      } catch (error) {
        this.port.postMessage({ type: "loaded", ok: false, why: String(error && error.message || error) });
        return;
      }
      this.program = ok ? program : null;
      this.port.postMessage({ type: "loaded", ok });
      if (ok) this.report();
    } else if (message.type === "level") {
      if (this.program) this.program._worklet_set_level(message.level, message.frame === undefined ? -1 : message.frame);
    } else if (message.type === "close") {
      if (this.program) this.program._worklet_close();
      this.program = null;
      this.ended = true;
    }
  }

  // How far it has rendered, where the music began on the context's timeline, and the
  // readings taken since the last report (slice, order, row, order starts each).
  report() {
    const program = this.program;
    const countAt = program._malloc(4);
    const at = program._worklet_readings(countAt) >> 2;
    const count = program.HEAP32[countAt >> 2];
    program._free(countAt);
    const readings = program.HEAP32.slice(at, at + count * 4);
    this.port.postMessage({ type: "rendered", startFrame: this.startFrame, rendered: this.rendered, readings },
                          [readings.buffer]);
  }

  process(inputs, outputs) {
    if (this.ended) return false;
    const program = this.program;
    const output = outputs[0];
    if (!program || !output || output.length < 2) return true;   // silence until the module is in
    const left = output[0], right = output[1];
    const count = left.length;
    const pointer = program._worklet_render(count);
    if (!pointer) return true;
    if (this.startFrame < 0) this.startFrame = currentFrame;
    const samples = program.HEAP16.subarray(pointer >> 1, (pointer >> 1) + count * 2);
    for (let i = 0; i < count; ++i) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
    this.rendered += count;
    if (++this.quanta % REPORT_QUANTA === 0 || this.rendered === count) this.report();
    return true;
  }
}

registerProcessor(MUSIC_PROCESSOR, MusicProcessor);
