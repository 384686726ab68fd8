// Which keys are the page's, which the browser's and which the show's. The program tells its
// hotkeys from keys for the show; the page keeps back what the browser does with a key of its
// own, and takes the key list for itself, as real text.

// The key list, in the order shown: the program's hotkeys as the page has them.
export const KEY_LIST = [
  ["Ctrl+P", "pause / play"],
  [".", "one scan-out on (pauses)"],
  [",", "one scan-out back (pauses)"],
  ["[  ]", "a second back / on"],
  ["{  }", "the scene's start / the next scene"],
  ["Alt+1 … Alt+4", "a scene: the fractal, the burst, the fountain, the flow"],
  ["<  >", "slower / faster (¼, ½, 1, 2 and 4 times)"],
  ["Ctrl+F5", "the picture as trails-NNNNN.png"],
  ["Alt+Enter", "fullscreen / window"],
  ["F1, ?", "this list"],
];

const BROWSER_KEYS = new Set(["F5", "F11", "F12", "Tab"]);
// Held alone they give the PC no key; the browser may have a use for them (Alt, its menus).
const MODIFIERS = new Set(
  ["Shift", "Control", "Alt", "Meta"].flatMap((key) => [`${key}Left`, `${key}Right`]),
);
// The program's hotkeys that are held with Ctrl, as the browser would otherwise take them
// (print, reload past the cache).
const CONTROL_HOTKEYS = new Set(["KeyP", "F5"]);

// A key the browser does something with of its own, which it keeps: reload, fullscreen, its
// tools, moving the focus, Back and Forward and the home page (Alt+Left, Alt+Right, Alt+Home),
// and every Ctrl or Meta combination that is not a hotkey. AltGr, which some systems report as
// Ctrl+Alt, makes characters and is no combination.
export function browserKeeps(event) {
  if (MODIFIERS.has(event.code) || (BROWSER_KEYS.has(event.code) && !event.ctrlKey)) {
    return true;
  }
  if (event.altKey && ["ArrowLeft", "ArrowRight", "Home"].includes(event.code)) {
    return true;
  }
  if (event.metaKey) {
    return true;
  }
  if (event.ctrlKey && !event.getModifierState?.("AltGraph")) {
    return !(CONTROL_HOTKEYS.has(event.code) && !event.altKey && !event.shiftKey);
  }
  return false;
}

// The key list's own keys.
export function isKeyListKey(event) {
  return (
    !event.ctrlKey &&
    !event.altKey &&
    !event.metaKey &&
    (event.code === "F1" || (event.code === "Slash" && event.shiftKey))
  );
}

// What a focused control does with a key itself (a button takes Enter and Space), which is
// then no key for the show.
export function controlTakes(event) {
  const target = event.target;
  if (!(target instanceof Element) || target === document.body) {
    return false;
  }
  if (target.matches("button, a")) {
    return ["Enter", "NumpadEnter", "Space"].includes(event.code);
  }
  if (target.matches("select")) {
    return ["Enter", "Space", "ArrowUp", "ArrowDown", "Escape"].includes(event.code);
  }
  return false;
}

export function fillKeyList(rows) {
  rows.replaceChildren(
    ...KEY_LIST.map(([keys, meaning]) => {
      const row = document.createElement("tr");
      const th = document.createElement("th");
      th.scope = "row";
      for (const [i, key] of keys.split(/, | {2}/).entries()) {
        if (i > 0) {
          th.append(" ");
        }
        th.append(Object.assign(document.createElement("kbd"), { textContent: key }));
      }
      row.append(th, Object.assign(document.createElement("td"), { textContent: meaning }));
      return row;
    }),
  );
}
