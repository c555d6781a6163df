// The page's audio worklet (music-worklet.js and .wasm) loaded under node in a scope stripped to
// an audio worklet's and handed a module as the page hands it: for web.same-sound and the bench.
import fs from "node:fs";
import path from "node:path";
import url from "node:url";

// What an audio worklet's scope lacks (its shim must make up for it), and what it has.
// Returns the processor, the messages it posted, and whether it took the module.
export async function loadWorklet(workletJs, moduleBytes, rate) {
  for (const name of ["performance", "crypto", "TextDecoder", "TextEncoder", "atob", "btoa", "fetch", "setTimeout",
                      "setInterval", "queueMicrotask", "structuredClone", "URL"])
    delete globalThis[name];
  let Processor = null;
  const fromProcessor = [];
  globalThis.sampleRate = rate;
  globalThis.currentFrame = 0;
  globalThis.currentTime = 0;
  globalThis.AudioWorkletProcessor = class {
    constructor() {
      this.port = { onmessage: null, postMessage: message => fromProcessor.push(message) };
    }
  };
  globalThis.registerProcessor = (name, processor) => { Processor = processor; };
  await import(url.pathToFileURL(path.resolve(workletJs)).href);
  if (!Processor) throw new Error("the worklet registered no processor");
  const code = await WebAssembly.compile(fs.readFileSync(workletJs.replace(/\.js$/, ".wasm")));
  const processor = new Processor();
  const bytes = moduleBytes.buffer.slice(moduleBytes.byteOffset, moduleBytes.byteOffset + moduleBytes.length);
  await processor.port.onmessage({ data: { type: "module", bytes, code } });
  const loaded = fromProcessor.some(message => message.type === "loaded" && message.ok);
  return { processor, fromProcessor, loaded };
}
