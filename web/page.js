// The page around the show: it creates the compiled program (trails.js, trails.wasm), gives it a
// clock, takes its pictures onto the canvas and its output onto a text screen, hands it keys and
// the controls' commands, and offers the pictures it saves as downloads.
import { linkToMoment, readSettings } from "./address.js";
import { pngOf } from "./card_pixels.js";
import { createControls } from "./controls.js";
import { fitTextScreen, hideEndScreen, showEndScreen } from "./end_screen.js";
import { browserKeeps, controlTakes, fillKeyList, isKeyListKey } from "./keys.js";

(() => {
  // A timer this late was held back by the browser, not delayed by the show's own work.
  const LATE_TIMER_MS = 250;
  // How long a paused show waits for a key before it looks around again.
  const IDLE_MS = 100;
  const NOTE_MS = 2500;
  const WIDTH = 320;
  const HEIGHT = 200;

  const element = (id) => document.getElementById(id);
  const stage = element("stage");
  const canvas = element("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const endElements = {
    textScreen: element("text-screen"),
    output: element("output"),
    end: element("end"),
    exitStatus: element("exit-status"),
    playAgain: element("play-again"),
    plainPage: element("plain-page"),
  };
  const keyList = element("key-list");
  const keysButton = element("show-keys");
  const fullscreenButton = element("fullscreen");
  const noteView = element("note");

  const settings = readSettings(location.search);
  document.documentElement.classList.toggle("square-pixels", settings.squarePixels);

  // The state tests and tools read.
  const trails = {
    state: "loading",
    status: undefined,
    scanOuts: 0, // one more than the newest scan-out made
    shown: -1, // the scan-out on the canvas
    paused: false,
    speed: settings.speed,
    output: "",
    // Whether the scan-outs are hashed: on the virtual clock unless told not to, in real time
    // only when asked.
    hashes: settings.hashes,
    // For measuring: milliseconds from the show's start to its end, and of them the time
    // spent hashing the scan-outs.
    playMs: undefined,
    hashingMs: 0,

    frameHashes: () => hashLines.join(""),
    playAgain: () => play(),
  };
  window.trails = trails;
  // By scan-out: one gone back to is made again, with the same hash.
  let hashLines = [];
  // What the program takes next: keys ({code, shift, control, alt}) and the controls' commands
  // ({seek: index} and {speed: times}).
  let events = [];
  function toProgram(event) {
    if (trails.state === "running") {
      events.push(event);
      wake();
    }
  }
  // A paused show waiting for a key, or for the window to change.
  let wakeIdle = null;
  function wake() {
    wakeIdle?.();
  }
  function idle() {
    return new Promise((resume) => {
      const timer = setTimeout(woken, IDLE_MS);
      function woken() {
        clearTimeout(timer);
        wakeIdle = null;
        resume();
      }
      wakeIdle = woken;
    });
  }

  // The show's time: the page's monotonic clock, standing still while the page is hidden, so
  // that the show pauses there instead of racing through the retraces it missed.
  const showClock = {
    origin: 0,
    hiddenSince: null,
    hiddenTotal: 0,
    whenVisible: [],
    start() {
      this.origin = performance.now();
      this.hiddenTotal = 0;
      this.hiddenSince = document.hidden ? this.origin : null;
    },
    now() {
      return (this.hiddenSince ?? performance.now()) - this.origin - this.hiddenTotal;
    },
    visibilityChanged() {
      if (document.hidden) {
        this.hiddenSince ??= performance.now();
        return;
      }
      if (this.hiddenSince !== null) {
        this.hiddenTotal += performance.now() - this.hiddenSince;
        this.hiddenSince = null;
      }
      this.whenVisible.splice(0).forEach((resume) => resume());
    },
    async waitUntil(ms) {
      for (;;) {
        if (this.hiddenSince !== null) {
          await new Promise((resume) => this.whenVisible.push(resume));
          continue;
        }
        const left = ms - this.now();
        if (left <= 0) {
          return;
        }
        await new Promise((resume) => setTimeout(resume, left));
        // A timer the browser held back (a page in the background) counts as a pause too.
        const late = this.now() - ms;
        if (late > LATE_TIMER_MS) {
          this.hiddenTotal += late;
        }
      }
    },
  };
  document.addEventListener("visibilitychange", () => showClock.visibilityChanged());

  // One turn of the event loop without a timer's minimum delay.
  const turns = new MessageChannel();
  const turnWaiters = [];
  turns.port1.onmessage = () => turnWaiters.shift()();
  function yieldTurn() {
    return new Promise((resume) => {
      turnWaiters.push(resume);
      turns.port2.postMessage(null);
    });
  }

  function takeScanOut(index, hashed, hashHigh, hashLow, hashMs) {
    if (hashed) {
      const high = hashHigh.toString(16).padStart(8, "0");
      hashLines[index] = `${index} ${high}${hashLow.toString(16).padStart(8, "0")}\n`;
      trails.hashingMs += hashMs;
    }
    trails.scanOuts = index + 1;
  }

  function wordsAt(pixels, width, height) {
    const first = pixels >>> 2;
    return program.HEAPU32.subarray(first, first + width * height);
  }

  // The newest picture, drawn on the next animation frame: the show's 70 Hz and the screen's
  // refresh meet here, whatever the screen's rate.
  let program = null;
  let newestIndex = -1;
  let newestIsDrawn = true;
  let image = context.createImageData(WIDTH, HEIGHT);
  let displaySize = "";

  // A picture that must be shown at `displayWidth` x `displayHeight` device pixels (the CRT
  // look, whose lines must each fall on whole pixels) sets the picture's size on the page;
  // otherwise the style fits it to the window.
  function show(index, pixels, width, height, displayWidth, displayHeight) {
    if (width !== canvas.width || height !== canvas.height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
    }
    // The program hands over the canvas's own bytes (R, G, B, A).
    new Uint32Array(image.data.buffer).set(wordsAt(pixels, width, height));
    newestIndex = index;
    newestIsDrawn = false;
    const scale = window.devicePixelRatio;
    const size = displayWidth > 0 ? `${displayWidth}x${displayHeight}/${scale}` : "";
    if (size !== displaySize) {
      displaySize = size;
      stage.style.width = size ? `${displayWidth / scale}px` : "";
      stage.style.height = size ? `${displayHeight / scale}px` : "";
      stage.style.aspectRatio = size ? "auto" : "";
    }
  }

  function viewArea() {
    const scale = window.devicePixelRatio;
    return {
      width: Math.floor(window.innerWidth * scale),
      height: Math.floor(window.innerHeight * scale),
    };
  }

  function drawNewest() {
    if (newestIsDrawn) {
      return;
    }
    newestIsDrawn = true;
    context.putImageData(image, 0, 0);
    trails.shown = newestIndex;
    controls.update({ index: newestIndex, paused: trails.paused, speed: trails.speed });
  }

  function waitForFrame() {
    return new Promise((drawn) =>
      requestAnimationFrame(() => {
        drawNewest();
        drawn();
      }),
    );
  }

  // Where the watcher's controls stand: paused or playing, and how fast.
  function playback(paused, speed) {
    trails.paused = paused;
    trails.speed = speed;
    controls.update({ index: Math.max(trails.shown, 0), paused, speed });
  }

  let noteTimer = null;
  function note(text) {
    noteView.textContent = text;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => {
      noteView.textContent = "";
    }, NOTE_MS);
  }

  // The picture is copied at once: the program goes on while the file is made.
  function savePicture(index, pixels, width, height, aspectNum, aspectDen) {
    const words = wordsAt(pixels, width, height).slice();
    const name = `trails-${String(index).padStart(5, "0")}.png`;
    pngOf(words, width, height, { num: aspectNum, den: aspectDen }).then((png) => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(png);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
      note(`saved ${name}`);
    });
  }

  let animating = false;
  function animate() {
    drawNewest();
    animating = trails.state === "running";
    if (animating) {
      requestAnimationFrame(animate);
    }
  }

  // The compiled program is fetched and compiled once; every play gets a fresh instance of it,
  // as a fresh PC.
  let compiled = null;
  function compileProgram() {
    if (compiled === null) {
      const attempt = fetch("trails.wasm")
        .then((response) => {
          if (!response.ok) {
            throw new Error(`trails.wasm: ${response.status} ${response.statusText}`);
          }
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes));
      // One that failed (the network, the server) is tried again by the next play.
      attempt.catch(() => {
        if (compiled === attempt) {
          compiled = null;
        }
      });
      compiled = attempt;
    }
    return compiled;
  }

  async function createProgram(output) {
    const module = await compileProgram();
    return createTrails({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
        return {};
      },
      print: (line) => output.push(line),
      printErr: (line) => output.push(line),
      page: {
        showTime: () => showClock.now(),
        waitUntil: (ms) => showClock.waitUntil(ms),
        yieldTurn,
        idle,
        waitForFrame,
        scanOut: takeScanOut,
        show,
        viewArea,
        savePicture,
        playback,
        scenes: (scenes, scanOuts) => controls.setShow(scenes, scanOuts),
        takeEvent: () => events.shift(),
      },
    });
  }

  function showEnd(output, status, canPlay) {
    trails.output = output.map((line) => `${line}\n`).join("");
    trails.status = status;
    trails.state = "ended";
    drawNewest();
    controls.setPlaying(false);
    showKeyList(false);
    showEndScreen(endElements, { output, status, canPlay });
  }

  let playing = false;
  async function play() {
    if (playing) {
      return;
    }
    playing = true;
    trails.state = "loading";
    trails.status = undefined;
    trails.scanOuts = 0;
    trails.shown = -1;
    trails.paused = settings.startPaused;
    trails.speed = settings.speed;
    trails.output = "";
    trails.playMs = undefined;
    trails.hashingMs = 0;
    hashLines = [];
    events = [];
    hideEndScreen(endElements);
    context.fillStyle = "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    const output = [];
    if (settings.problem !== null) {
      output.push(`trails: ${settings.problem}`);
      playing = false;
      showEnd(output, 64, false);
      return;
    }
    let status = null;
    try {
      program = await createProgram(output);
      trails.state = "running";
      controls.setPlaying(true);
      if (!animating) {
        animating = true;
        requestAnimationFrame(animate);
      }
      showClock.start();
      const started = performance.now();
      status = await program.ccall(
        "trails_play",
        "number",
        [
          "string",
          "number",
          "number",
          "number",
          "number",
          "number",
          "string",
          "number",
          "number",
          "number",
          "number",
          "number",
        ],
        [
          settings.card,
          settings.keyAtStart ? 1 : 0,
          settings.keyAtRetrace,
          settings.virtualClock ? 1 : 0,
          settings.passes,
          settings.seek,
          settings.seekName,
          settings.startPaused ? 1 : 0,
          settings.speed,
          settings.crt ? 1 : 0,
          settings.squarePixels ? 1 : 0,
          settings.hashes ? 1 : 0,
        ],
        { async: true },
      );
      trails.playMs = performance.now() - started;
    } catch (error) {
      output.push(`trails: the page could not run the program: ${error.message ?? error}`);
    }
    program = null;
    playing = false;
    // A usage error of the program's (a seek past the show's end) is the address's too.
    showEnd(output, status, status !== 64);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  document.addEventListener("fullscreenchange", () => {
    const on = document.fullscreenElement !== null;
    fullscreenButton.setAttribute("aria-label", on ? "leave fullscreen" : "fullscreen");
  });

  function showKeyList(shown) {
    if (shown === !keyList.hidden) {
      return;
    }
    keyList.hidden = !shown;
    keysButton.setAttribute("aria-expanded", String(shown));
    controls.hold(shown);
    if (shown) {
      element("key-list-close").focus();
    } else if (keyList.contains(document.activeElement)) {
      keysButton.focus();
    }
  }

  async function copyLink() {
    const link = linkToMoment(location.href, Math.max(trails.shown, 0), trails.paused);
    try {
      await navigator.clipboard.writeText(link);
      note("link to this moment copied");
    } catch {
      // Not a secure context (an address on the network, say): the link to copy by hand.
      note(link);
    }
  }

  const controls = createControls({
    pause: () => toProgram({ code: "KeyP", control: true }),
    step: () => toProgram({ code: "Period" }),
    stepBack: () => toProgram({ code: "Comma" }),
    seek: (index) => {
      // Only the newest place dragged to is worth going to.
      events = events.filter((event) => event.seek === undefined);
      toProgram({ seek: index });
    },
    speed: (times) => toProgram({ speed: times }),
    copyLink,
    keys: () => showKeyList(keyList.hidden),
    fullscreen: toggleFullscreen,
    pressKey: () => toProgram({ code: "Space" }),
  });
  controls.setPlaying(false);
  fillKeyList(element("key-rows"));

  window.addEventListener("keydown", (event) => {
    if (event.altKey && (event.code === "Enter" || event.code === "NumpadEnter")) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    // Escape in fullscreen is the way out of it, wherever the browser lets the page see it.
    if (event.code === "Escape" && document.fullscreenElement) {
      event.preventDefault();
      document.exitFullscreen();
      return;
    }
    if (event.code === "Escape" && !keyList.hidden) {
      showKeyList(false);
      return;
    }
    if (browserKeeps(event) || controlTakes(event) || trails.state !== "running") {
      return;
    }
    event.preventDefault();
    if (isKeyListKey(event)) {
      showKeyList(keyList.hidden);
      return;
    }
    toProgram({
      code: event.code,
      shift: event.shiftKey,
      control: event.ctrlKey,
      alt: event.altKey,
    });
  });
  window.addEventListener("resize", () => {
    wake();
    fitTextScreen(endElements);
  });
  // A tap or a click on the picture is for the controls, never for the show: a touch screen
  // ends it from them ("press a key").
  canvas.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "mouse" || !controls.isShown()) {
      controls.wake();
    } else {
      controls.hide();
    }
  });
  window.addEventListener("pointermove", (event) => {
    if (event.pointerType === "mouse") {
      controls.wake();
    }
  });
  element("key-list-close").addEventListener("click", () => showKeyList(false));
  endElements.playAgain.addEventListener("click", () => play());

  play();
})();
