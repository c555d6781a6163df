// The page around the show: loads the program and the data package behind the start
// screen, runs the show one loop body per animation frame in the largest 4:3 picture that
// fits, turns taps on the menu's labels and its own Escape button into the show's keys,
// shows the pages as text, takes a link to a page (#travel-2) to that page and keeps the
// address at the page open, offers the show again at its end, and says in words what keeps
// the show away.
"use strict";

// data.pack.gz = gzip("IPK2" + per file: u16 name length, UTF-8 name with "/", u32 size, then
// pieces until they make up the size: u32 zeros, u32 count, count bytes; little-endian).
// A piece's zeros are a run of zero bytes the build left out (web/pack_data.py).
const PACKAGE_URL = "data.pack.gz";
const PACKAGE_MAGIC = "IPK2";
// Where the package's files are for the program: its data folder.
const DATA_FOLDER = "/data";
// The program, and the page's deterministic mode (?check): web/wasm/CMakeLists.txt. The mode's
// harness (check.js) is served only with the check build, beside its program.
const PROGRAM_SCRIPT = "invitation.js";
const PROGRAM_CODE = "invitation.wasm";
const CHECK_SCRIPT = "invitation-check.js";
const CHECK_CODE = "invitation-check.wasm";
const CHECK_HARNESS = "check.js";
const CHECK_MODE = new URLSearchParams(location.search).has("check");
// A page built by scripts/web --watch names its build; watch.txt beside it names the latest.
const WATCH_FILE = "watch.txt";
const WATCH_INTERVAL_MS = 1000;
// The player, made on the browser's audio thread (music/worklet_processor.js).
const MUSIC_WORKLET = "music-worklet.js";
const MUSIC_CODE = "music-worklet.wasm";
// The music is rendered at this rate; the sound card resamples if it must.
const AUDIO_RATE = 44100;
const AUDIO_START_TIMEOUT_MS = 3000;
// The music wants no quick answers, only no gaps: the browser's larger device buffers, which a
// busy machine's scheduler leaves time to fill (the clock accounts for the longer latency).
const AUDIO_LATENCY = "playback";
// A click made before the page was ready starts the show this long after it is ready: for
// about 0.1 s after a load the browser is still at its own work (optimizing the program's hot
// code, a collection), and a show begun then misses a refresh in its first frames one time in
// two. That visitor is waiting anyway; a click on a ready page starts the show at once.
const EARLY_START_HOLD_MS = 200;
// What web_frame answers, in this order (web/live_main.cpp StatusField); phases as ShowPhase.
const STATUS = { OVER: 0, PHASE: 1, ORDER: 2, ROW: 3, ENTRY: 4, PAGE: 5, POSITION: 6, MUSIC_MS: 7 };
const STATUS_FIELDS = 8;
const VK_ESCAPE = 27;

const screenCanvas = document.getElementById("screen");
const startBox = document.getElementById("start");
const startButton = document.getElementById("start-button");
const progressText = document.getElementById("progress");
const errorBox = document.getElementById("error");
const endBox = document.getElementById("end");
const againButton = document.getElementById("again-button");
const fullscreenButton = document.getElementById("fullscreen-button");
const escapeButton = document.getElementById("escape-button");
const textView = document.getElementById("text");
const textClose = document.getElementById("text-close");

// The page's state for whoever watches it (the tests, the benchmarks): files, program,
// status, timings. The program gets its hooks when it is made (loadProgram), not from here.
const invitation = { files: null, program: null, audio: null, picture: null, status: null, frames: 0, timings: {} };
window.invitation = invitation;
invitation.STATUS = STATUS;

// The pages as the text view holds them: PAGE_IDS[entry][page] is a page's id ("travel-2"),
// PAGE_OF[id] its entry and page, in the menu's numbers.
const PAGE_IDS = [];
const PAGE_OF = {};
for (const section of document.querySelectorAll("#text section.page")) {
  const entry = Number(section.dataset.entry), page = Number(section.dataset.page);
  (PAGE_IDS[entry] = PAGE_IDS[entry] || [])[page] = section.id;
  PAGE_OF[section.id] = { entry, page };
}

class PageError extends Error {}

function setState(state) {
  document.body.dataset.state = state;
}

// Every reason is shown once, one a line, in the order they came.
function showError(text) {
  setState("error");
  startBox.hidden = true;
  endBox.hidden = true;
  const shown = errorBox.textContent ? errorBox.textContent.split("\n") : [];
  if (!shown.includes(text)) errorBox.textContent = [...shown, text].join("\n");
  errorBox.hidden = false;
}

function mark(name) {
  invitation.timings[name] = performance.now();
}

// What the program calls on the page, handed to it when it is made: its own messages
// ("texture data\scr1.bmp not found!") and its loading steps' times.
const PROGRAM_HOOKS = {
  showMessage: text => showError(`The invitation cannot run: ${text}`),
  markTime: name => mark(name),
};

// --- The picture: the largest 4:3 rectangle, centred, black bars -----------------------

// The canvas covers the window and has one texel per device pixel; the program draws the
// picture into the rectangle FitPicture gives for that size and clears the rest black.
// The same rule as FitPicture (platform/display_modes.cpp), here for the taps: x and y
// from the lower left, as GL counts.
function fitPicture(width, height) {
  width = Math.max(1, width);
  height = Math.max(1, height);
  let w = width, h = height;
  if (width * 3 > height * 4) w = Math.floor((height * 4) / 3);
  else if (width * 3 < height * 4) h = Math.floor((width * 3) / 4);
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h };
}

function resize(width, height) {
  if (screenCanvas.width !== width) screenCanvas.width = width;
  if (screenCanvas.height !== height) screenCanvas.height = height;
  invitation.picture = fitPicture(width, height);
  if (invitation.program) invitation.program._web_resize(width, height);
}

// One texel per device pixel: the CSS size times devicePixelRatio, again after every
// resize and every change of the ratio (a zoom, another screen), which resizes nothing.
function watchSize() {
  const measure = () => {
    const ratio = window.devicePixelRatio || 1;
    resize(Math.max(1, Math.round(screenCanvas.clientWidth * ratio)),
           Math.max(1, Math.round(screenCanvas.clientHeight * ratio)));
  };
  const watchRatio = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
      .addEventListener("change", () => { measure(); watchRatio(); }, { once: true });
  };
  new ResizeObserver(measure).observe(screenCanvas);
  watchRatio();
  measure();
}

// The point of a pointer event in the picture: x and y from -1 to 1, y upwards.
function picturePoint(event) {
  const rect = invitation.picture, box = screenCanvas.getBoundingClientRect();
  const ratioX = screenCanvas.width / Math.max(1, box.width), ratioY = screenCanvas.height / Math.max(1, box.height);
  const x = (event.clientX - box.left) * ratioX, y = screenCanvas.height - (event.clientY - box.top) * ratioY;
  return { x: ((x - rect.x) / rect.width) * 2 - 1, y: ((y - rect.y) / rect.height) * 2 - 1 };
}

// --- The data package ---------------------------------------------------------------------

async function loadPackage(onProgress) {
  if (typeof DecompressionStream !== "function")
    throw new PageError("This browser cannot unpack the invitation's data (it has no DecompressionStream). " +
                        "A current Chrome, Firefox or Safari can.");
  let response;
  try {
    response = await fetch(PACKAGE_URL);
  } catch (error) {
    throw new PageError(`The invitation's data package (${PACKAGE_URL}) could not be fetched: ${error.message}`);
  }
  if (response.status === 404)
    throw new PageError(`The invitation's data package (${PACKAGE_URL}) is missing on the server.`);
  if (!response.ok)
    throw new PageError(`The invitation's data package (${PACKAGE_URL}) could not be loaded (HTTP ${response.status}).`);
  const total = Number(response.headers.get("Content-Length")) || 0;
  let fetched;
  try {
    fetched = await readAll(response.body, received => { if (total) onProgress(Math.min(1, received / total)); });
  } catch (error) {
    throw new PageError(`The invitation's data package (${PACKAGE_URL}) could not be fetched: ${error.message}`);
  }
  mark("packageFetched");
  // A host that sends .gz files with a gzip Content-Encoding has the browser unpack it already.
  if (!(fetched[0] === 0x1f && fetched[1] === 0x8b)) return unpack(fetched);
  let bytes;
  try {
    // A stream made here, not a Blob's: a Blob's bytes go through the browser's own process.
    const source = new ReadableStream({ start(controller) { controller.enqueue(fetched); controller.close(); } });
    bytes = await readAll(source.pipeThrough(new DecompressionStream("gzip")));
  } catch (error) {
    throw new PageError(`The invitation's data package (${PACKAGE_URL}) is damaged: it does not decompress.`);
  }
  return unpack(bytes);
}

// A stream's bytes in one array; `onChunk` hears how many have come so far.
async function readAll(stream, onChunk = () => {}) {
  const chunks = [];
  let size = 0;
  const reader = stream.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    size += value.byteLength;
    onChunk(size);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return bytes;
}

function unpack(bytes) {
  const damaged = why => new PageError(`The invitation's data package (${PACKAGE_URL}) is damaged: ${why}.`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const text = new TextDecoder("utf-8", { fatal: true });
  if (bytes.length < 4 || String.fromCharCode(...bytes.subarray(0, 4)) !== PACKAGE_MAGIC)
    throw damaged("it is not an invitation data package");
  const files = new Map();
  let at = 4;
  while (at < bytes.length) {
    if (at + 2 > bytes.length) throw damaged("it ends inside a file's name");
    const nameLength = view.getUint16(at, true);
    if (nameLength === 0 || at + 2 + nameLength + 4 > bytes.length) throw damaged("it ends inside a file's name");
    let name;
    try {
      name = text.decode(bytes.subarray(at + 2, at + 2 + nameLength));
    } catch (error) {
      throw damaged("a file's name is not UTF-8");
    }
    const size = view.getUint32(at + 2 + nameLength, true);
    // Allocated zeroed: the runs left out are already there.
    const file = new Uint8Array(size);
    let filled = 0;
    at += 2 + nameLength + 4;
    while (filled < size) {
      if (at + 8 > bytes.length) throw damaged(`${name} is cut short`);
      const zeros = view.getUint32(at, true), count = view.getUint32(at + 4, true);
      if (zeros + count === 0 || filled + zeros + count > size) throw damaged(`${name} does not add up to its size`);
      if (at + 8 + count > bytes.length) throw damaged(`${name} is cut short`);
      file.set(bytes.subarray(at + 8, at + 8 + count), filled + zeros);
      filled += zeros + count;
      at += 8 + count;
    }
    files.set(name, file);
  }
  if (files.size === 0) throw damaged("it holds no files");
  return files;
}

// --- The program ----------------------------------------------------------------------------

function loadScript(url) {
  return new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = url;
    script.onload = resolve;
    script.onerror = () => reject(new PageError(`The invitation's program (${url}) could not be loaded.`));
    document.head.appendChild(script);
  });
}

// The program's code, fetched and compiled as it arrives; the browser compiles off the
// page's thread, so this goes on while the page unpacks the package and opens the sound.
function compileProgram(url) {
  return fetch(url).then(response => {
    if (!response.ok) throw new PageError(`The invitation's program (${url}) could not be loaded (HTTP ${response.status}).`);
    // Streaming compilation wants the type application/wasm; some hosts send another.
    if ((response.headers.get("Content-Type") || "").startsWith("application/wasm"))
      return WebAssembly.compileStreaming(response);
    return response.arrayBuffer().then(bytes => WebAssembly.compile(bytes));
  }, error => {
    throw new PageError(`The invitation's program (${url}) could not be fetched: ${error.message}`);
  });
}

// The program instantiated from its compiled code, its script loaded beside.
async function loadProgram(compiled) {
  const url = CHECK_MODE ? CHECK_SCRIPT : PROGRAM_SCRIPT;
  const hooks = { ...PROGRAM_HOOKS };
  if (CHECK_MODE) {
    await loadScript(CHECK_HARNESS);
    Object.assign(hooks, window.invitationCheck.hooks);
  }
  await loadScript(url);
  const create = CHECK_MODE ? window.createInvitationCheck : window.createInvitation;
  let fail;
  const failure = new Promise((_, reject) => { fail = reject; });
  const instantiateWasm = (imports, receive) => {
    compiled.then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)))
      .catch(fail);
    return {};
  };
  try {
    return await Promise.race([failure, create({ canvas: screenCanvas, instantiateWasm, print: text => console.log(text),
                                                 printErr: text => console.warn(text), ...hooks })]);
  } catch (error) {
    if (error instanceof PageError) throw error;
    throw new PageError(`The invitation's program (${url}) does not run in this browser: ${error.message || error}`);
  }
}

// The package's files into the program's data folder.
function storeFiles(program, files) {
  for (const [name, bytes] of files) {
    const path = `${DATA_FOLDER}/${name}`;
    const folder = path.slice(0, path.lastIndexOf("/"));
    program.FS.mkdirTree(folder);
    // The program only reads them: the file system may keep the unpacked bytes as they are.
    program.FS.writeFile(path, bytes, { canOwn: true });
  }
}

// --- Start, the loop and the end -------------------------------------------------------------

// The audio context is made before the click and held still; the click lets it play.
function makeAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) throw new PageError("This browser cannot play sound (it has no Web Audio), and the invitation is timed to its music.");
  let audio;
  try {
    audio = new Context({ sampleRate: AUDIO_RATE, latencyHint: AUDIO_LATENCY });
  } catch (error) {
    throw new PageError(`No sound can be played here (${error.message}), and the invitation is timed to its music.`);
  }
  if (audio.state === "running") audio.suspend();
  return audio;
}

// The player's module on the context's audio thread; it compiles there while the GPU
// works through the pictures.
async function addMusicWorklet(audio) {
  try {
    await audio.audioWorklet.addModule(MUSIC_WORKLET);
  } catch (error) {
    throw new PageError(`The invitation's music player (${MUSIC_WORKLET}) could not be loaded: ${error.message || error}`);
  }
}

async function resumeAudio(audio) {
  const timeout = new Promise((_, reject) => setTimeout(
    () => reject(new PageError("The sound does not start in this browser, and the invitation is timed to its music.")),
    AUDIO_START_TIMEOUT_MS));
  await Promise.race([audio.resume(), timeout]);
}

// The network's part, started at the page's first moment, before anything else holds the
// page's thread: the package, the program's code and the music player's.
let loading = null;

function startLoading() {
  if (loading) return loading;
  mark("navigationToScript");
  const compiled = compileProgram(CHECK_MODE ? CHECK_CODE : PROGRAM_CODE);
  loading = {
    musicCode: CHECK_MODE ? null : compileProgram(MUSIC_CODE),
    files: loadPackage(share => { progressText.textContent = `Loading… ${Math.round(share * 100)}%`; })
      .then(files => { mark("packageUnpacked"); return files; }),
    program: loadProgram(compiled).then(program => { mark("programCompiled"); return program; }),
  };
  // Whoever waits for them hears of their failures; a page that cannot run never does.
  compiled.catch(() => {});
  loading.files.catch(() => {});
  loading.program.catch(() => {});
  if (loading.musicCode) loading.musicCode.catch(() => {});
  return loading;
}

// Everything before the show, behind the start screen: the program and the package in
// parallel, then the pictures decoded, uploaded and drawn once.
async function prepare() {
  const { files: packageLoad, program: programLoad, musicCode } = startLoading();
  const [files, program] = await Promise.all([packageLoad, programLoad]);
  invitation.files = files;
  storeFiles(program, files);
  mark("filesStored");
  if (CHECK_MODE) {
    invitation.program = program;
    return program;
  }
  resize(screenCanvas.width, screenCanvas.height);
  if (!program._web_start(screenCanvas.width, screenCanvas.height))
    throw new PageError(errorBox.textContent || "The invitation cannot start here (its WebGL 2 could not be set up).");
  // The sound's context once the pictures are on their way to the GPU: a page's first one
  // waits while the browser starts its audio service (0.1 to 0.2 s), and the GPU works meanwhile.
  invitation.audio = makeAudio();
  // The page owns the context; the program plays on it.
  program.audioContext = invitation.audio;
  mark("audioMade");
  await addMusicWorklet(invitation.audio);
  program.musicCode = await musicCode;
  mark("workletAdded");
  if (!program._web_start_music())
    throw new PageError(errorBox.textContent || "The invitation cannot start here (its music could not be played).");
  const loaded = await program.musicLoaded;
  if (loaded !== true)
    throw new PageError(`The invitation cannot run: its music does not play (${loaded}).`);
  mark("ready");
  invitation.program = program;
  return program;
}

// The page's own key (the Escape button): down for one frame, so that the show sees it,
// then up for the next.
let pendingPress = 0, pendingRelease = 0;

function frame() {
  if (document.body.dataset.state !== "running") return;
  const program = invitation.program;
  if (pendingRelease) {
    program._web_key(pendingRelease, 0);
    pendingRelease = 0;
  }
  if (pendingPress) {
    program._web_key(pendingPress, 1);
    pendingRelease = pendingPress;
    pendingPress = 0;
  }
  const at = program._web_frame() >> 2;
  const status = Array.from(program.HEAP32.subarray(at, at + STATUS_FIELDS));
  invitation.status = status;
  invitation.frames++;
  if (invitation.frames === 1) mark("firstFrame");
  if (status[STATUS.OVER]) {
    setState("ended");
    endBox.hidden = false;
    if (textView.classList.contains("closed")) againButton.focus();
    return;
  }
  if (status[STATUS.PHASE] === PHASE_MENU) followPage(status[STATUS.ENTRY], status[STATUS.PAGE]);
  requestAnimationFrame(frame);
}

// --- Links to a page and the address -------------------------------------------------------

const PHASE_MENU = 2;
// The page a link named ("#travel-2"), for the show to go to once it is started.
let linkedPage = null;

function pageOfHash(hash) {
  const id = decodeURIComponent((hash || "").replace(/^#/, ""));
  return Object.prototype.hasOwnProperty.call(PAGE_OF, id) ? id : null;
}

// The address names the page open, replacing the entry in the history: a visitor shares
// the page they read, and Back leaves the invitation rather than turning its pages.
function followPage(entry, page) {
  const id = PAGE_IDS[entry] && PAGE_IDS[entry][page];
  if (id && location.hash !== "#" + id) history.replaceState(history.state, "", "#" + id);
}

// The show goes to a page through its own keys, once its menu has begun.
function aimShow(id) {
  const target = PAGE_OF[id];
  if (target && invitation.program) invitation.program._web_aim_page(target.entry, target.page);
}

// The page the visitor is at: the show's, while its menu runs; else the text view's
// topmost page in sight while it is open; else the address's.
function currentPage() {
  const status = invitation.status;
  if (document.body.dataset.state === "running" && status && status[STATUS.PHASE] === PHASE_MENU) {
    const id = PAGE_IDS[status[STATUS.ENTRY]] && PAGE_IDS[status[STATUS.ENTRY]][status[STATUS.PAGE]];
    if (id) return id;
  }
  if (!textView.classList.contains("closed")) {
    let seen = null;
    for (const section of textView.querySelectorAll("section.page"))
      if (section.getBoundingClientRect().top <= textView.clientHeight / 3) seen = section.id;
    if (seen) return seen;
  }
  return pageOfHash(location.hash);
}

// --- The pages as text ----------------------------------------------------------------------

let textOpener = null;

function openText(id) {
  textOpener = document.activeElement;
  textView.classList.remove("closed");
  const section = id && document.getElementById(id);
  if (section) section.scrollIntoView({ block: "start" });
  else textView.scrollTop = 0;
  textClose.focus({ preventScroll: true });
}

function closeText() {
  if (textView.classList.contains("closed")) return;
  textView.classList.add("closed");
  if (textOpener && textOpener.isConnected && textOpener.offsetParent !== null) textOpener.focus();
  else if (document.body.dataset.state === "running") screenCanvas.focus();
  textOpener = null;
}

// While the text is read, its keys scroll it and never reach the show; Escape closes it.
function keepKeysInText(event) {
  if (textView.classList.contains("closed")) return;
  event.stopPropagation();
  if (event.type === "keydown" && event.key === "Escape") {
    event.preventDefault();
    closeText();
  }
}

// --- Rebuilt while open (scripts/web --watch) -----------------------------------------------

function watchBuild(stamp) {
  const check = async () => {
    let latest;
    try {
      const response = await fetch(WATCH_FILE, { cache: "no-store" });
      if (!response.ok) return;
      latest = (await response.text()).trim();
    } catch (error) {
      return;   // the server is restarting: ask again
    }
    if (latest && latest !== stamp) {
      // Opened again at the page the visitor was at, as a link to it: the text view there,
      // and the show there after Start (sound needs a new gesture).
      const id = currentPage();
      history.replaceState(history.state, "", location.pathname + location.search + (id ? "#" + id : ""));
      location.reload();
    }
  };
  setInterval(check, WATCH_INTERVAL_MS);
}

function begin() {
  closeText();
  startBox.hidden = true;
  endBox.hidden = true;
  setState("running");
  screenCanvas.focus();
  invitation.frames = 0;
  invitation.status = null;
  invitation.program._web_begin();
  if (linkedPage) aimShow(linkedPage);
  linkedPage = null;
  requestAnimationFrame(frame);
}

let preparing = null;   // prepare(), started by the page's first moment unless in check mode

function prepareBehindStart() {
  preparing = prepare();
  preparing.then(() => {
    if (document.body.dataset.state === "loading") {
      setState("ready");
      progressText.textContent = "Ready.";
    }
  }, error => showError(error instanceof PageError ? error.message : `The invitation cannot load: ${error}`));
}

// The show begins in the click's own task; the sound follows as soon as the browser lets it
// (the intro waits for the music's clock). Sound that does not start stops the show with words.
function beginWithSound(what) {
  const resumed = resumeAudio(invitation.audio);
  begin();
  resumed.catch(error => showError(error instanceof PageError ? error.message : `The invitation cannot ${what}: ${error}`));
}

async function start(event) {
  if (document.body.dataset.state === "error" || startButton.disabled) return;
  startButton.disabled = true;
  mark("startGesture");
  // The click's own time: one made while the loading held the page's thread is handled after it.
  invitation.timings.startClicked = event.timeStamp;
  const early = !invitation.program || event.timeStamp < invitation.timings.ready;
  try {
    if (!invitation.program) {
      setState("starting");
      progressText.textContent = "Starting as soon as everything is loaded…";
    }
    await preparing;
  } catch (error) {
    showError(error instanceof PageError ? error.message : `The invitation cannot start: ${error}`);
    return;
  }
  const wait = early ? invitation.timings.ready + EARLY_START_HOLD_MS - performance.now() : 0;
  if (wait > 0) {
    await new Promise(resolve => setTimeout(resolve, wait));
    if (document.body.dataset.state === "error") return;
  }
  beginWithSound("start");
}

function playAgain() {
  beginWithSound("start again");
}

// --- Controls -------------------------------------------------------------------------------

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else if (document.fullscreenEnabled) document.documentElement.requestFullscreen().catch(() => {});
}

// Phones have no Escape key: the button presses it for one frame.
function sendEscape() {
  if (document.body.dataset.state !== "running") return;
  pendingPress = VK_ESCAPE;
  screenCanvas.focus();
}

// The controls stay out of the picture's way: shown when the pointer moves or a finger
// touches, faded out a few seconds later.
const CONTROLS_IDLE_MS = 3000;
let controlsTimer = 0;
function wakeControls() {
  document.body.classList.remove("idle");
  clearTimeout(controlsTimer);
  controlsTimer = setTimeout(() => document.body.classList.add("idle"), CONTROLS_IDLE_MS);
}

// The canvas's WebGL 2 context, made as the page starts, while the network brings the rest,
// with the attributes platform/web.cpp asks for (it is handed this one): what the native
// frame shows, no alpha over the page, no smoothed edges.
const CONTEXT_ATTRIBUTES = { alpha: false, antialias: false, depth: true, stencil: false, premultipliedAlpha: false };

function makeContext() {
  try {
    return screenCanvas.getContext("webgl2", CONTEXT_ATTRIBUTES);
  } catch (error) {
    return null;
  }
}

function init() {
  if (!CHECK_MODE && typeof AudioWorkletNode !== "function") {
    showError("This browser makes sound for pages only when they come over https:// (or from this computer), " +
              "and the invitation is timed to its music. Open it at its https:// address.");
    return false;
  }
  startLoading();
  if (!makeContext()) {
    showError("This browser cannot show WebGL 2, which the invitation draws with. " +
              "Turn on hardware acceleration, or try another browser.");
    return false;
  }
  screenCanvas.tabIndex = -1;
  screenCanvas.addEventListener("webglcontextlost", event => {
    event.preventDefault();
    showError("The browser took WebGL away from the invitation (its graphics context was lost). Reload the page.");
  });
  if (CHECK_MODE) {
    invitation.prepare = prepare;
    return true;
  }
  watchSize();
  startButton.addEventListener("click", start);
  startButton.focus();
  againButton.addEventListener("click", playAgain);
  for (const button of document.querySelectorAll(".read-button"))
    button.addEventListener("click", () => openText(currentPage()));
  textClose.addEventListener("click", closeText);
  textView.addEventListener("keydown", keepKeysInText);
  textView.addEventListener("keyup", keepKeysInText);
  // A link followed inside the page (the text view's contents, an address typed): the text
  // goes there by itself; the show goes there once its menu runs, or after Start.
  window.addEventListener("hashchange", () => {
    const id = pageOfHash(location.hash);
    if (!id) return;
    if (document.body.dataset.state === "running") aimShow(id);
    else linkedPage = id;
  });
  linkedPage = pageOfHash(location.hash);
  if (linkedPage) openText(linkedPage);
  document.documentElement.classList.remove("linked");
  const watch = document.querySelector('meta[name="invitation-watch"]');
  if (watch) watchBuild(watch.content);
  escapeButton.addEventListener("click", sendEscape);
  screenCanvas.addEventListener("pointerdown", event => {
    if (document.body.dataset.state !== "running" || !invitation.picture) return;
    const point = picturePoint(event);
    invitation.program._web_tap(point.x, point.y);
  });
  for (const type of ["pointermove", "pointerdown", "keydown"]) window.addEventListener(type, wakeControls);
  wakeControls();
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener("click", () => { toggleFullscreen(); screenCanvas.focus(); });
  document.addEventListener("fullscreenchange", () => {
    fullscreenButton.textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
  });
  window.addEventListener("keydown", event => {
    if ((event.key === "f" || event.key === "F") && !event.repeat && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      toggleFullscreen();
    }
  });
  return true;
}

if (init() && !CHECK_MODE) prepareBehindStart();
