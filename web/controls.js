// The player's controls over the picture: buttons, the scrub bar with the show's scenes marked
// and named, the time and scan-out, the speed. They appear on pointer movement, a tap or focus,
// and fade after a few idle seconds (not while paused, dragged, pointed at or focused).
import { SCAN_OUTS_PER_SECOND } from "./address.js";

const IDLE_FADE_MS = 3000;
// A drag this near a scene's mark (in CSS pixels) lands on the scene's first scan-out.
const SNAP_PX = 8;
// While the show plays, the time and the slider's values are written at most this often: each
// write lays the bar out again, at every animation frame otherwise.
const TEXT_EVERY_MS = 100;

// m:ss.s, the time from the pass's first scan-out.
export function timeAt(index) {
  const tenths = Math.floor((index / SCAN_OUTS_PER_SECOND) * 10);
  const seconds = Math.floor(tenths / 10);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}.${tenths % 10}`;
}

// `actions` says what each control does: pause(), step(), stepBack(), seek(index, dragging),
// speed(x), copyLink(), keys(), fullscreen(), pressKey().
export function createControls(actions) {
  const element = (id) => document.getElementById(id);
  const bar = element("controls");
  const scrub = element("scrub");
  const track = element("track");
  const played = element("played");
  const thumb = element("thumb");
  const scenesList = element("scenes");
  const time = element("time");
  const playPause = element("play-pause");
  const speed = element("speed");

  let scenes = [];
  let scanOuts = 2; // until the program says
  let pass = 0; // the first scan-out of the pass shown, for a looping show
  let shown = { index: 0, paused: false, speed: 1 };
  let dragging = false;
  let pointedAt = false;
  let holds = 0; // reasons besides these to stay shown (the key list open)
  let fadeTimer = null;

  function stayShown() {
    return shown.paused || dragging || pointedAt || holds > 0;
  }
  function wake() {
    bar.classList.remove("faded");
    clearTimeout(fadeTimer);
    fadeTimer = setTimeout(() => {
      if (!stayShown()) {
        bar.classList.add("faded");
      }
    }, IDLE_FADE_MS);
  }

  function sceneAt(offset) {
    let current = 0;
    scenes.forEach((scene, i) => {
      if (offset >= scene.first) {
        current = i;
      }
    });
    return current;
  }

  // The scene names sit at their marks, pushed right where the one before needs the room.
  function layOutScenes() {
    const width = scrub.clientWidth;
    let free = 0;
    for (const [i, item] of [...scenesList.children].entries()) {
      const at = (scenes[i].first / (scanOuts - 1)) * width;
      const left = Math.max(at, free);
      item.style.left = `${left}px`;
      free = left + item.offsetWidth + 8;
    }
  }

  let textAt = -Infinity;
  let textTimer = null;
  let textOffset = 0;
  function drawText() {
    clearTimeout(textTimer);
    textTimer = null;
    textAt = performance.now();
    const scene = sceneAt(textOffset);
    const at = timeAt(textOffset);
    time.textContent = `${at} / ${timeAt(scanOuts - 1)} · scan-out ${pass + textOffset}`;
    scrub.setAttribute("aria-valuenow", String(textOffset));
    scrub.setAttribute(
      "aria-valuetext",
      `${at}, scan-out ${pass + textOffset}, ${scenes[scene]?.name ?? ""}`,
    );
  }

  // `playing`: the text may follow a moment later, never more than TEXT_EVERY_MS.
  function draw(offset, playing = false) {
    const fraction = offset / (scanOuts - 1);
    played.style.transform = `scaleX(${fraction})`;
    thumb.style.transform = `translateX(${fraction * 100}%)`;
    const scene = sceneAt(offset);
    [...scenesList.children].forEach((item, i) => item.classList.toggle("current", i === scene));
    textOffset = offset;
    const since = performance.now() - textAt;
    if (!playing || since >= TEXT_EVERY_MS) {
      drawText();
    } else {
      textTimer ??= setTimeout(drawText, TEXT_EVERY_MS - since);
    }
  }

  function offsetAtPointer(clientX) {
    const box = track.getBoundingClientRect();
    const x = Math.min(Math.max(clientX - box.left, 0), box.width);
    for (const scene of scenes) {
      if (Math.abs(x - (scene.first / (scanOuts - 1)) * box.width) <= SNAP_PX) {
        return scene.first;
      }
    }
    return Math.round((x / box.width) * (scanOuts - 1));
  }

  function seekTo(offset, asDragged = false) {
    const bounded = Math.min(Math.max(offset, 0), scanOuts - 1);
    draw(bounded);
    actions.seek(pass + bounded, asDragged);
  }

  scrub.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) {
      return;
    }
    dragging = true;
    scrub.classList.add("dragging");
    scrub.setPointerCapture(event.pointerId);
    seekTo(offsetAtPointer(event.clientX), true);
    wake();
  });
  scrub.addEventListener("pointermove", (event) => {
    if (dragging) {
      seekTo(offsetAtPointer(event.clientX), true);
    }
  });
  const endDrag = () => {
    if (dragging) {
      dragging = false;
      scrub.classList.remove("dragging");
      wake();
    }
  };
  scrub.addEventListener("pointerup", endDrag);
  scrub.addEventListener("pointercancel", endDrag);
  scrub.addEventListener("keydown", (event) => {
    const offset = shown.index - pass;
    const second = Math.round(SCAN_OUTS_PER_SECOND);
    const scene = sceneAt(offset);
    const moves = {
      ArrowLeft: offset - 1,
      ArrowRight: offset + 1,
      ArrowDown: offset - second,
      ArrowUp: offset + second,
      PageDown: offset > scenes[scene]?.first ? scenes[scene].first : scenes[scene - 1]?.first,
      PageUp: scenes[scene + 1]?.first ?? scanOuts - 1,
      Home: 0,
      End: scanOuts - 1,
    };
    if (event.code in moves && !event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      event.stopPropagation();
      seekTo(moves[event.code] ?? 0);
      wake();
    }
  });

  bar.addEventListener("pointerenter", () => {
    pointedAt = true;
    wake();
  });
  bar.addEventListener("pointerleave", () => {
    pointedAt = false;
    wake();
  });
  bar.addEventListener("focusin", wake);
  const buttons = {
    "play-pause": () => actions.pause(),
    "step-back": () => actions.stepBack(),
    "step-on": () => actions.step(),
    "copy-link": () => actions.copyLink(),
    "show-keys": () => actions.keys(),
    fullscreen: () => actions.fullscreen(),
    "press-a-key": () => actions.pressKey(),
  };
  for (const [id, act] of Object.entries(buttons)) {
    element(id).addEventListener("click", () => {
      act();
      wake();
    });
  }
  speed.addEventListener("change", () => actions.speed(Number(speed.value)));
  window.addEventListener("resize", layOutScenes);

  return {
    element: bar,
    wake,
    hide() {
      if (!stayShown()) {
        clearTimeout(fadeTimer);
        bar.classList.add("faded");
      }
    },
    isShown: () => !bar.classList.contains("faded"),
    hold(on) {
      holds += on ? 1 : -1;
      wake();
    },
    // The show's scenes ({name, first}) and the scan-outs of one pass.
    setShow(showScenes, passScanOuts) {
      scenes = showScenes;
      scanOuts = passScanOuts;
      scrub.setAttribute("aria-valuemax", String(scanOuts - 1));
      scenesList.replaceChildren(
        ...scenes.map((scene) =>
          Object.assign(document.createElement("li"), {
            textContent: scene.name.replace(/^the /, ""),
            title: scene.name,
          }),
        ),
      );
      track.querySelectorAll(".mark").forEach((mark) => mark.remove());
      for (const scene of scenes.slice(1)) {
        const mark = document.createElement("div");
        mark.className = "mark";
        mark.style.left = `${(scene.first / (scanOuts - 1)) * 100}%`;
        track.append(mark);
      }
      layOutScenes();
      draw(0);
    },
    // The scan-out shown, whether the show stands, at what speed it runs.
    update(state) {
      const wasPaused = shown.paused;
      shown = state;
      pass = state.index - (state.index % scanOuts);
      if (!dragging) {
        draw(state.index - pass, !state.paused);
      }
      bar.classList.toggle("paused", state.paused);
      if (state.paused !== wasPaused) {
        playPause.setAttribute("aria-label", state.paused ? "play" : "pause");
        playPause.title = state.paused ? "play (Ctrl+P)" : "pause (Ctrl+P)";
        wake();
      }
      // A speed the address asked for that the list lacks joins it.
      if (![...speed.options].some((option) => Number(option.value) === state.speed)) {
        speed.add(new Option(`${Number(state.speed.toFixed(3))}×`, String(state.speed)));
      }
      const chosen = [...speed.options].find((option) => Number(option.value) === state.speed);
      if (!chosen.selected) {
        chosen.selected = true;
      }
    },
    // Playing or not: the controls of a show that is not running are left out.
    setPlaying(playing) {
      bar.hidden = !playing;
      if (playing) {
        wake();
      }
    },
  };
}
