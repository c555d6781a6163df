// The page's audio output for music/web_audio.cpp: an audio worklet node on the page's
// audio context (Module.audioContext, whose worklet holds the player: music/worklet.cpp
// and music/worklet_processor.js), handed the player's code (Module.musicCode, compiled
// by the page) and the module's bytes once; its reports of what it has rendered, and the
// context's output timestamp, give what is heard now.
mergeInto(LibraryManager.library, {
  $webAudio: null,

  // 1 when the node is made; whether the player takes the module comes later, as the
  // promise Module.musicLoaded (true or the reason it does not play).
  web_audio_open__deps: ["$webAudio", "web_audio_reading"],
  web_audio_open: function (bytes, size, rate, channels) {
    // The page's own context, handed over when the page made it (web/page.js): one owner.
    const context = Module["audioContext"];
    if (!context || context.sampleRate !== rate || typeof AudioWorkletNode !== "function") return 0;
    let node;
    try {
      node = new AudioWorkletNode(context, "invitation-music",
                                  { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [channels] });
    } catch (error) {
      return 0;
    }
    const state = { context: context, node: node, startFrame: -1, rendered: 0, level: 1 };
    let loaded;
    Module["musicLoaded"] = new Promise(resolve => { loaded = resolve; });
    node.port.onmessage = function (event) {
      const message = event.data;
      if (message.type === "loaded") {
        loaded(message.ok ? true : (message.why || "the player cannot load it as a module"));
      } else if (message.type === "rendered" && webAudio === state) {
        if (message.startFrame >= 0) state.startFrame = message.startFrame;
        state.rendered = message.rendered;
        const readings = message.readings;
        for (let i = 0; i + 3 < readings.length; i += 4)
          _web_audio_reading(readings[i], readings[i + 1], readings[i + 2], readings[i + 3]);
      }
    };
    // A copy: the player takes it over.
    const copy = HEAPU8.slice(bytes, bytes + size).buffer;
    node.port.postMessage({ type: "module", bytes: copy, code: Module["musicCode"] }, [copy]);
    webAudio = state;
    return 1;
  },

  web_audio_start__deps: ["$webAudio"],
  web_audio_start: function () {
    if (webAudio) webAudio.node.connect(webAudio.context.destination);
  },

  web_audio_close__deps: ["$webAudio"],
  web_audio_close: function () {
    if (!webAudio) return;
    webAudio.node.port.postMessage({ type: "close" });
    webAudio.node.port.onmessage = null;
    webAudio.node.disconnect();
    webAudio = null;
  },

  // Sent only when it changes: the show sets it every frame.
  web_audio_set_level__deps: ["$webAudio"],
  web_audio_set_level: function (level) {
    if (!webAudio || webAudio.level === level) return;
    webAudio.level = level;
    webAudio.node.port.postMessage({ type: "level", level: level });
  },

  // The frame heard now: the context time at the speaker (its output timestamp, moved on
  // to this instant) from where the music's first frame plays; 0 before it, never beyond
  // what the worklet has reported rendered.
  web_audio_heard_frame__deps: ["$webAudio"],
  web_audio_heard_frame: function () {
    const state = webAudio;
    if (!state || state.startFrame < 0) return 0;
    const context = state.context;
    let now;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0)
      now = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    else
      now = context.currentTime - (context.outputLatency || context.baseLatency || 0);
    const heard = now * context.sampleRate - state.startFrame;
    return Math.max(0, Math.min(state.rendered, heard));
  },
});
