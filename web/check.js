// The page's deterministic mode (?check), for the tests only: served beside the check build's
// program (build/web-check), never with the public page. page.js loads it before it makes the
// program, which gets its checkFrame hook; the tests call invitation.runCheck over the
// DevTools protocol.
"use strict";

(function () {
  let frames = {};
  window.invitationCheck = {
    hooks: { checkFrame: (index, rgb, width, height) => { frames[index] = { rgb, width, height }; } },
  };

  function allocateString(program, text) {
    const bytes = new TextEncoder().encode(text);
    const pointer = program._malloc(bytes.length + 1);
    program.HEAPU8.set(bytes, pointer);
    program.HEAPU8[pointer + bytes.length] = 0;
    return pointer;
  }

  // The whole show as the capture runs it: the frames listed are handed back as RGB, with the
  // per-frame log and the sha256 of the sound.
  invitation.runCheck = async function (keys, fps, wanted) {
    const program = await invitation.prepare();
    const canvas = document.getElementById("screen");
    canvas.style.width = "640px";
    canvas.style.height = "480px";
    canvas.width = 640;
    canvas.height = 480;
    frames = {};
    const keysPointer = program.stringToNewUTF8 ? program.stringToNewUTF8(keys) : allocateString(program, keys);
    const list = program._malloc(Math.max(1, wanted.length) * 4);
    program.HEAP32.set(wanted, list >> 2);
    const started = performance.now();
    const result = program._web_check_run(keysPointer, fps, 640, 480, list, wanted.length);
    const seconds = (performance.now() - started) / 1000;
    program._free(list);
    program._free(keysPointer);
    const log = program.UTF8ToString(program._web_check_log());
    const countPointer = program._malloc(4);
    const soundPointer = program._web_check_sound(countPointer);
    const count = program.HEAP32[countPointer >> 2];
    program._free(countPointer);
    const sound = program.HEAPU8.slice(soundPointer, soundPointer + count * 2);
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", sound));
    const soundSha256 = Array.from(digest, b => b.toString(16).padStart(2, "0")).join("");
    invitation.checkFrames = frames;
    return { result, log, soundSha256, samples: count, seconds, frames: Object.keys(frames).map(Number) };
  };

  // A frame of the last check run as base64 of its RGB bytes (rows from the top).
  invitation.checkFrameBase64 = function (index) {
    const rgb = invitation.checkFrames[index].rgb;
    let text = "";
    for (let at = 0; at < rgb.length; at += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(at, at + 0x8000));
    return btoa(text);
  };
})();
