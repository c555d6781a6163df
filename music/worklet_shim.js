// What emscripten's glue asks of its global scope and an audio worklet's scope lacks;
// put before the glue of the worklet's player (music/worklet.cpp), so it runs first.
if (typeof globalThis.performance === "undefined") {
  // The audio thread's own clock where there is one: nothing here measures time.
  globalThis.performance = { now: () => (typeof currentTime === "number" ? currentTime * 1000 : Date.now()) };
}
if (typeof globalThis.crypto === "undefined") {
  // Only ever asked for to seed the player's random numbers, which the show's module does
  // not use (the offline render is the same on every run).
  globalThis.crypto = {
    getRandomValues(array) {
      for (let i = 0; i < array.length; ++i) array[i] = Math.floor(Math.random() * 256);
      return array;
    },
  };
}
