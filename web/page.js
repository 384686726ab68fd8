// The page around the show: it creates the compiled program (trails.js, trails.wasm), gives it a
// clock, takes its pictures onto the canvas and its output onto a text screen, hands it keys,
// and offers the pictures it saves as downloads.
import { pngOf, toRgba } from "./card_pixels.js";

(() => {
  // A timer this late was held back by the browser, not delayed by the show's own work.
  const LATE_TIMER_MS = 250;
  // How long a paused show waits for a key before it looks around again.
  const IDLE_MS = 100;
  const WIDTH = 320;
  const HEIGHT = 200;
  const COUNT = /^[0-9]{1,12}$/;
  const SECONDS = /^(?=.{2,13}$)[0-9]+(\.[0-9]+)?s$/; // a time, as the native --seek takes it

  const stage = document.getElementById("stage");
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const textScreen = document.getElementById("text-screen");
  const outputView = document.getElementById("output");
  const exitStatusView = document.getElementById("exit-status");
  const playAgainButton = document.getElementById("play-again");
  const fullscreenButton = document.getElementById("fullscreen");

  const PARAMETERS = [
    "card",
    "key-at",
    "square-pixels",
    "clock",
    "loop",
    "seek",
    "start-paused",
    "crt",
  ];
  // A flag's value, as the native program takes `--crt=0`: alone it is on.
  const FLAG_VALUES = new Map([
    ["", true],
    ["1", true],
    ["true", true],
    ["yes", true],
    ["on", true],
    ["0", false],
    ["false", false],
    ["no", false],
    ["off", false],
  ]);

  // Edits from `a` to `b` (an insertion, a deletion, a change, two neighbours swapped).
  function editsBetween(a, b) {
    const d = Array.from({ length: a.length + 1 }, (_, i) =>
      Array.from({ length: b.length + 1 }, (_, j) => (i === 0 ? j : j === 0 ? i : 0)),
    );
    for (let i = 1; i <= a.length; ++i) {
      for (let j = 1; j <= b.length; ++j) {
        const change = a[i - 1] === b[j - 1] ? 0 : 1;
        d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change);
        if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) {
          d[i][j] = Math.min(d[i][j], d[i - 2][j - 2] + 1);
        }
      }
    }
    return d[a.length][b.length];
  }

  // The name a mistyped one was most likely meant to be, by the native program's rule: the one
  // name it begins, or the nearest within one slip (two in a long word); null when none is.
  function nearestName(word, names) {
    const begun = names.filter(
      (name) => word.length >= 3 && name.length > word.length && name.startsWith(word),
    );
    if (begun.length === 1) {
      return begun[0];
    }
    let nearest = null;
    let fewest = (word.length >= 6 ? 2 : 1) + 1;
    for (const name of names) {
      const edits = editsBetween(word, name);
      if (edits < fewest) {
        fewest = edits;
        nearest = name;
      }
    }
    return nearest;
  }

  // What the address asks for, checked as the native program checks its options: a name it
  // does not know or one given twice is refused, and the first complaint is the one made.
  function readSettings(search) {
    const params = new URLSearchParams(search);
    let problem = null;
    const complain = (text) => {
      problem ??= text;
    };
    const seen = new Set();
    for (const name of params.keys()) {
      if (!PARAMETERS.includes(name)) {
        const nearest = nearestName(name, PARAMETERS);
        complain(`unknown option '${name}'` + (nearest ? `: did you mean ${nearest}?` : ""));
      } else if (seen.has(name)) {
        complain(`${name} may be given only once`);
      }
      seen.add(name);
    }
    const flag = (name) => {
      const value = params.get(name);
      if (value === null) {
        return false;
      }
      const on = FLAG_VALUES.get(value.toLowerCase());
      if (on === undefined) {
        complain(`${name}: must be nothing, or one of 1, true, yes, on, 0, false, no, off`);
      }
      return on === true;
    };
    const settings = {
      card: params.get("card") ?? "standard",
      keyAtStart: false,
      keyAtRetrace: -1,
      squarePixels: flag("square-pixels"),
      virtualClock: false,
      passes: 1,
      seek: -1,
      startPaused: flag("start-paused"),
      crt: flag("crt"),
      problem: null,
    };
    const keyAt = params.get("key-at");
    if (keyAt === "start") {
      settings.keyAtStart = true;
    } else if (keyAt !== null) {
      if (COUNT.test(keyAt)) {
        settings.keyAtRetrace = Number(keyAt);
      } else {
        complain("key-at: must be 'start' or a retrace number (0, 1, 2, ...)");
      }
    }
    const clock = params.get("clock") ?? "real";
    if (clock === "virtual") {
      settings.virtualClock = true;
    } else if (clock !== "real") {
      complain("clock: must be one of real, virtual");
    }
    // `loop` alone is for ever (0 passes), as --loop without a count.
    const loop = params.get("loop");
    if (loop === "") {
      settings.passes = 0;
    } else if (loop !== null) {
      if (COUNT.test(loop) && Number(loop) >= 1) {
        settings.passes = Number(loop);
      } else {
        complain("loop: must be a number of passes (1, 2, ...)");
      }
    }
    const seek = params.get("seek");
    if (seek !== null) {
      if (COUNT.test(seek)) {
        settings.seek = Number(seek);
      } else if (SECONDS.test(seek)) {
        // As the native --seek reads a time: the nearest scan-out, 70.086 a second.
        settings.seek = Math.round((parseFloat(seek) * 25175000) / (800 * 449));
      } else {
        complain("seek: must be a scan-out from 0 (2000) or seconds from the start (28.5s)");
      }
    }
    settings.problem = problem;
    return settings;
  }

  const settings = readSettings(location.search);
  document.documentElement.classList.toggle("square-pixels", settings.squarePixels);

  // The state tests and tools read.
  const trails = {
    state: "loading",
    status: undefined,
    scanOuts: 0,
    output: "",
    // For measuring: milliseconds from the show's start to its end, and of them the time
    // spent hashing the scan-outs.
    playMs: undefined,
    hashingMs: 0,

    frameHashes: () => hashLines.join(""),
    playAgain: () => play(),
  };
  window.trails = trails;
  let hashLines = [];
  let keys = [];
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

  function takeScanOut(index, hashHigh, hashLow, hashMs) {
    const hash = hashHigh.toString(16).padStart(8, "0") + hashLow.toString(16).padStart(8, "0");
    hashLines.push(`${index} ${hash}\n`);
    trails.hashingMs += hashMs;
    trails.scanOuts = index + 1;
  }

  function wordsAt(pixels, width, height) {
    const first = pixels >>> 2;
    return program.HEAPU32.subarray(first, first + width * height);
  }

  // The newest picture, drawn on the next animation frame: the show's 70 Hz and the screen's
  // refresh meet here, whatever the screen's rate.
  let program = null;
  let newest = new Uint32Array(WIDTH * HEIGHT);
  let newestIsDrawn = true;
  let image = context.createImageData(WIDTH, HEIGHT);
  let displaySize = "";

  // A picture that must be shown at `displayWidth` x `displayHeight` device pixels (the CRT
  // look, whose lines must each fall on whole pixels) sets the picture's size on the page;
  // otherwise the style fits it to the window.
  function show(pixels, width, height, displayWidth, displayHeight) {
    if (width !== canvas.width || height !== canvas.height) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      newest = new Uint32Array(width * height);
    }
    newest.set(wordsAt(pixels, width, height));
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
    toRgba(newest, image);
    context.putImageData(image, 0, 0);
  }

  function waitForFrame() {
    return new Promise((drawn) =>
      requestAnimationFrame(() => {
        drawNewest();
        drawn();
      }),
    );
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
        takeKey: () => keys.shift(),
      },
    });
  }

  function showEnd(output, status) {
    trails.output = output.map((line) => `${line}\n`).join("");
    trails.status = status;
    trails.state = "ended";
    drawNewest();
    outputView.textContent = trails.output;
    exitStatusView.textContent = status === null ? "" : `exit status ${status}`;
    textScreen.hidden = false;
    playAgainButton.focus();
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
    trails.output = "";
    trails.playMs = undefined;
    trails.hashingMs = 0;
    hashLines = [];
    keys = [];
    textScreen.hidden = true;
    context.fillStyle = "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    const output = [];
    if (settings.problem !== null) {
      output.push(`trails: ${settings.problem}`);
      playing = false;
      showEnd(output, 64);
      return;
    }
    let status = null;
    try {
      program = await createProgram(output);
      trails.state = "running";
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
          settings.startPaused ? 1 : 0,
          settings.crt ? 1 : 0,
          settings.squarePixels ? 1 : 0,
        ],
        { async: true },
      );
      trails.playMs = performance.now() - started;
    } catch (error) {
      output.push(`trails: the page could not run the program: ${error.message ?? error}`);
    }
    program = null;
    playing = false;
    showEnd(output, status);
  }

  function takesBrowserShortcut(event) {
    return (
      event.ctrlKey &&
      !event.altKey &&
      !event.metaKey &&
      (event.code === "KeyP" || (event.code === "F5" && !event.shiftKey))
    );
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener("keydown", (event) => {
    if (event.altKey && (event.code === "Enter" || event.code === "NumpadEnter")) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (trails.state !== "running") {
      return;
    }
    keys.push({
      code: event.code,
      shift: event.shiftKey,
      control: event.ctrlKey,
      alt: event.altKey,
    });
    wake();
    // The browser's own shortcuts stay with the browser, but for those that are the show's
    // hotkeys (print, reload past the cache; F1, help, has no Ctrl and is taken anyway).
    if ((!event.ctrlKey && !event.metaKey) || takesBrowserShortcut(event)) {
      event.preventDefault();
    }
  });
  window.addEventListener("resize", wake);
  // A touch screen has no keys: a tap on the picture is the key that ends the show.
  canvas.addEventListener("pointerdown", (event) => {
    if (event.pointerType !== "mouse" && trails.state === "running") {
      keys.push({ code: "Space" });
      wake();
    }
  });
  fullscreenButton.addEventListener("click", toggleFullscreen);
  playAgainButton.addEventListener("click", () => play());

  play();
})();
