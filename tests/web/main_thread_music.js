// A test fixture, never part of the page: put into the page before its own scripts, it runs
// the music worklet's processor on the page's main thread instead, fed by a script node (as
// the page played its music before the audio worklet), so that the live sound test can show
// that it hears the difference. Everything else is the page's own.
(() => {
  const REQUEST_FRAMES = 2048, QUANTUM = 128;
  let Processor = null;
  window.AudioWorkletProcessor = class {
    constructor() {
      const port = { onmessage: null, postMessage: message => queueMicrotask(() => this.node.port.deliver(message)) };
      this.port = port;
    }
  };
  window.registerProcessor = (name, processor) => { Processor = processor; };
  AudioWorklet.prototype.addModule = async function (url) {
    await import(new URL(url, location.href).href);
  };
  window.AudioWorkletNode = class {
    constructor(context, name, options) {
      const channels = options.outputChannelCount[0];
      const processor = new Processor();
      processor.node = this;
      const node = context.createScriptProcessor(REQUEST_FRAMES, 0, channels);
      const left = new Float32Array(QUANTUM), right = new Float32Array(QUANTUM);
      node.onaudioprocess = event => {
        const out = event.outputBuffer;
        const first = Math.round(event.playbackTime * context.sampleRate);
        for (let at = 0; at < out.length; at += QUANTUM) {
          window.currentFrame = first + at;
          left.fill(0);
          right.fill(0);
          processor.process([], [[left, right]], {});
          out.getChannelData(0).set(left, at);
          out.getChannelData(1).set(right, at);
        }
      };
      this.script = node;
      this.port = {
        onmessage: null,
        deliver: message => this.port.onmessage && this.port.onmessage({ data: message }),
        postMessage: message => queueMicrotask(() => processor.port.onmessage({ data: message })),
      };
    }
    connect(destination) { this.script.connect(destination); }
    disconnect() { this.script.onaudioprocess = null; this.script.disconnect(); }
  };
})();
