// node bench/web/quantum_bench.mjs BUILD_DIR [SECONDS]: the page's audio worklet (BUILD_DIR/web's
// music-worklet.js and .wasm) run under node in a scope stripped to an audio worklet's, as
// web.same-sound runs it, rendering SECONDS (default 90) of the program's module
// (BUILD_DIR/data/phatfunk.mod) 128 frames at a time: the time per quantum (mean, 99th
// percentile, longest) against its 2.9 ms budget, the first quantum apart (its code is new).
// A worklet's scope has no clock: the timing is node's, around each process() call.
import fs from "node:fs";
import path from "node:path";
import { loadWorklet } from "../../tests/web/worklet_scope.mjs";

const [build, secondsArg] = process.argv.slice(2);
if (!build) {
  process.stderr.write("usage: node bench/web/quantum_bench.mjs BUILD_DIR [SECONDS]\n");
  process.exit(2);
}
const QUANTUM = 128, RATE = 44100;
const BUDGET_MS = QUANTUM / RATE * 1000;
const quanta = Math.ceil(Number(secondsArg || 90) * RATE / QUANTUM);
const now = performance.now.bind(performance);
const workletJs = path.join(build, "web", "music-worklet.js");
const { processor, fromProcessor, loaded } =
  await loadWorklet(workletJs, fs.readFileSync(path.join(build, "data", "phatfunk.mod")), RATE);
if (!loaded) throw new Error("the worklet refused the module");

const left = new Float32Array(QUANTUM), right = new Float32Array(QUANTUM);
const times = [];
for (let i = 0; i < quanta; ++i) {
  globalThis.currentFrame = i * QUANTUM;
  const before = now();
  processor.process([], [[left, right]], {});
  times.push(now() - before);
}
const first = times.shift();
const sorted = [...times].sort((a, b) => a - b);
const mean = times.reduce((a, b) => a + b, 0) / times.length;
const at = share => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
const over = times.filter(t => t > BUDGET_MS).length;
console.log(`${quanta} quanta of ${QUANTUM} frames (${(quanta * QUANTUM / RATE).toFixed(1)} s of music), budget ` +
            `${BUDGET_MS.toFixed(2)} ms each`);
console.log(`first quantum ${first.toFixed(3)} ms; then mean ${(mean * 1000).toFixed(1)} us ` +
            `(${(100 * mean / BUDGET_MS).toFixed(2)} % of the budget), median ${(at(0.5) * 1000).toFixed(1)} us, ` +
            `p99 ${(at(0.99) * 1000).toFixed(1)} us, longest ${sorted[sorted.length - 1].toFixed(3)} ms; ` +
            `${over} over the budget`);
