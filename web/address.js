// The page's address: what it asks for, checked as the native program checks its options, and
// the address of a moment of the show to hand to someone else.

export const PARAMETERS = [
  "card",
  "key-at",
  "square-pixels",
  "clock",
  "loop",
  "seek",
  "at",
  "t",
  "start-paused",
  "speed",
  "crt",
  "hashes",
];
// The three ways of naming where the show starts; one at most.
const STARTS = ["seek", "at", "t"];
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
const COUNT = /^[0-9]{1,12}$/;
// Digits with at most one point among them, as people write a time or a speed.
const DECIMAL = /^(?=.{1,12}$)[0-9]+(\.[0-9]+)?$/;
// A retrace every 800 x 449 dots of the 25.175 MHz dot clock.
export const SCAN_OUTS_PER_SECOND = 25_175_000 / (800 * 449);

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
export function nearestName(word, names) {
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

// The scan-out on screen `seconds` into the show, to the nearest, as the native --seek 28.5s.
export function scanOutAtSeconds(seconds) {
  return Math.round(seconds * SCAN_OUTS_PER_SECOND);
}

// What the address asks for. A name the page does not know, one given twice or a bad value is
// refused, and the first complaint is the one made (`problem`), worded as the native option's.
export function readSettings(search) {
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
  const starts = STARTS.filter((name) => params.has(name));
  if (starts.length > 1) {
    complain(`${starts[0]} and ${starts[1]} cannot be given together`);
  }
  const flag = (name, otherwise = false) => {
    const value = params.get(name);
    if (value === null) {
      return otherwise;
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
    seekName: "seek",
    startPaused: flag("start-paused"),
    speed: 1,
    crt: flag("crt"),
    hashes: false,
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
  // The clock of tests and measurements hashes every scan-out unless told not to; real time
  // only when asked, since the hash is a good part of the page's work.
  settings.hashes = flag("hashes", settings.virtualClock);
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
  // As --seek: a scan-out, or seconds with an "s"; `at` names a scan-out and `t` a time.
  const startForms = {
    seek: [(text) => (text.endsWith("s") ? seconds(text.slice(0, -1)) : count(text)),
      "must be a scan-out from 0 (2000) or seconds from the start (28.5s)"],
    at: [count, "must be a scan-out from 0 (e.g. 2000)"],
    t: [seconds, "must be seconds from the start (e.g. 28.5)"],
  };
  for (const [name, [parse, rule]] of Object.entries(startForms)) {
    const value = params.get(name);
    if (value !== null) {
      settings.seekName = name;
      settings.seek = parse(value) ?? -1;
      if (settings.seek < 0) {
        complain(`${name}: ${rule}`);
      }
    }
  }
  const speed = params.get("speed");
  if (speed !== null) {
    settings.speed = speedOf(speed) ?? 1;
    if (speedOf(speed) === null) {
      complain("speed: must be from 1/4 to 4 (e.g. 0.5, 1/4, 2)");
    }
  }
  settings.problem = problem;
  return settings;
}

function count(text) {
  return COUNT.test(text) ? Number(text) : null;
}

function seconds(text) {
  return DECIMAL.test(text) ? scanOutAtSeconds(Number(text)) : null;
}

// A speed as --speed takes it: from 1/4 to 4, as a decimal or a fraction (0.5, 1/4, 2).
function speedOf(text) {
  const [over, under, ...more] = text.split("/");
  if (!DECIMAL.test(over) || more.length > 0 || (under !== undefined && !DECIMAL.test(under))) {
    return null;
  }
  const speed = Number(over) / Number(under ?? 1);
  return speed >= 0.25 && speed <= 4 ? speed : null;
}

// The address of this page at scan-out `index`, standing there if `paused`: what it asks for
// of the picture is kept, where and how it starts is replaced.
export function linkToMoment(href, index, paused) {
  const url = new URL(href);
  for (const name of [...STARTS, "start-paused", "key-at"]) {
    url.searchParams.delete(name);
  }
  url.searchParams.set("at", String(index));
  if (paused) {
    url.searchParams.set("start-paused", "");
  }
  // A flag alone reads best as its name alone.
  url.search = url.searchParams.toString().replace(/=(?=&|$)/g, "");
  url.hash = "";
  return url.href;
}
