// node worklet_render.mjs WORKLET_JS MODULE OUT: the browser's audio worklet (the page's
// music-worklet.js and .wasm) run under node in a scope stripped to an audio worklet's,
// rendering 128-frame quanta with the level schedule of music_render.cpp, written as
// 16-bit interleaved samples to compare with the native player's. Exit 1 when the worklet
// refuses the module, as the native player does.
import fs from "node:fs";
import { loadWorklet } from "./worklet_scope.mjs";

const [workletJs, modulePath, outPath] = process.argv.slice(2);
const QUANTUM = 128;
const FRAMES_PER_PICTURE = 735, PLAIN_PICTURES = 480, FADE_PICTURES = 120, SILENT_PICTURES = 30;
const total = (PLAIN_PICTURES + FADE_PICTURES + SILENT_PICTURES) * FRAMES_PER_PICTURE;

const { processor, fromProcessor, loaded } = await loadWorklet(workletJs, fs.readFileSync(modulePath), 44100);
if (!loaded) {
  process.stderr.write(`worklet: cannot play ${modulePath}\n`);
  process.exit(1);
}

// The native render sets each level at a picture's instant; its offline output has
// rendered one frame past that instant already, so the level takes effect a frame later.
const changes = [];
for (let step = 1; step <= FADE_PICTURES; ++step)
  changes.push({ frame: (PLAIN_PICTURES + step - 1) * FRAMES_PER_PICTURE + 1,
                 level: Math.fround(1 - Math.fround(step / FADE_PICTURES)) });   // as float sums

const samples = new Int16Array(total * 2);
let rendered = 0;
const left = new Float32Array(QUANTUM), right = new Float32Array(QUANTUM);
while (rendered < total) {
  while (changes.length && changes[0].frame < rendered + QUANTUM) {
    const change = changes.shift();
    processor.port.onmessage({ data: { type: "level", level: change.level, frame: change.frame } });
  }
  globalThis.currentFrame = rendered;
  if (!processor.process([], [[left, right]], {})) throw new Error("the processor stopped");
  const count = Math.min(QUANTUM, total - rendered);
  for (let i = 0; i < count; ++i) {
    samples[2 * (rendered + i)] = Math.round(left[i] * 32768);
    samples[2 * (rendered + i) + 1] = Math.round(right[i] * 32768);
  }
  rendered += QUANTUM;
}
fs.writeFileSync(outPath, new Uint8Array(samples.buffer));
const reports = fromProcessor.filter(message => message.type === "rendered");
const last = reports[reports.length - 1];
process.stderr.write(`worklet: ${total} frames in ${rendered / QUANTUM} quanta, ${reports.length} reports, ` +
                     `last at ${last.rendered} frames\n`);
