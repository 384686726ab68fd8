// The page as a player: a link to a moment, steps both ways, the scrub bar and its scenes, taps
// that show the controls, and the browser's own keys left to the browser.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  canvasHash,
  goldenHashes,
  hashAt,
  openBrowser,
  openPage,
  waitForState,
} from "./support.mjs";

let browser;
let golden;
before(async () => {
  browser = await openBrowser({
    hasTouch: true,
    permissions: ["clipboard-read", "clipboard-write"],
  });
  golden = await goldenHashes("hashes-nokey.txt");
});
after(async () => {
  await browser?.close();
});

// Until the canvas shows scan-out `index`.
async function shown(page, index) {
  await page.waitForFunction((wanted) => window.trails.shown === wanted, index, {
    timeout: 60_000,
  });
}

test("?at=2000&start-paused shows scan-out 2000 as the native program makes it; , and . step back and on; the link to the moment opens it", async () => {
  const { page, errors } = await openPage(browser, "?at=2000&start-paused");
  await shown(page, 2000);
  assert.equal(await canvasHash(page), hashAt(golden, 2000));
  assert.match(await page.textContent("#time"), /^0:28\.5 \/ 0:38\.8 · scan-out 2000$/);
  assert.equal(await page.getAttribute("#play-pause", "aria-label"), "play");

  await page.keyboard.press("Comma");
  await shown(page, 1999);
  assert.equal(await canvasHash(page), hashAt(golden, 1999));
  await page.click("#step-back");
  await shown(page, 1998);
  assert.equal(await canvasHash(page), hashAt(golden, 1998));
  await page.keyboard.press("Period");
  await shown(page, 1999);
  assert.equal(await canvasHash(page), hashAt(golden, 1999));
  assert.equal(await page.evaluate(() => window.trails.state), "running");

  // The link to this moment, and the page it opens, standing at the same picture.
  await page.click("#copy-link");
  await page.waitForFunction(() => document.getElementById("note").textContent.includes("copied"));
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, `${browser.address}?at=1999&start-paused`);
  const linked = await openPage(browser, new URL(link).search);
  await shown(linked.page, 1999);
  assert.equal(await canvasHash(linked.page), hashAt(golden, 1999));
  await linked.page.close();
  assert.deepEqual(errors, []);
  await page.close();
});

test("the scrub bar names the four scenes, and dragged to the fountain's mark shows its first scan-out", async () => {
  const { page, errors } = await openPage(browser, "?seek=0&start-paused");
  await shown(page, 0);
  assert.deepEqual(await page.locator("#scenes li").allTextContents(), [
    "fractal",
    "burst",
    "fountain",
    "flow",
  ]);
  // The marks are those of the burst, the fountain and the flow.
  const fountain = await page.locator("#track .mark").nth(1).boundingBox();
  const track = await page.locator("#track").boundingBox();
  const y = track.y + track.height / 2;
  await page.mouse.move(track.x + track.width * 0.6, y);
  await page.mouse.down();
  await page.mouse.move(fountain.x + fountain.width / 2 + 3, y, { steps: 8 });
  await page.mouse.up();
  await shown(page, 171);
  assert.equal(await canvasHash(page), hashAt(golden, 171));
  assert.equal(await page.getAttribute("#scrub", "aria-valuenow"), "171");
  assert.match(await page.getAttribute("#scrub", "aria-valuetext"), /scan-out 171, the fountain$/);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a tap on the picture shows the controls and never ends the show; press a key ends it", async () => {
  const { page, errors } = await openPage(browser);
  await waitForState(page, "running");
  // Faded once the pointer has been still for a while.
  await page.waitForFunction(() => document.getElementById("controls").matches(".faded"));
  await page.tap("#screen");
  const faded = () => document.getElementById("controls").matches(".faded");
  assert.equal(await page.evaluate(faded), false);
  const tappedAt = await page.evaluate(() => window.trails.scanOuts);
  await page.waitForFunction((at) => window.trails.scanOuts > at + 35, tappedAt);
  assert.equal(await page.evaluate(() => window.trails.state), "running");
  await page.tap("#press-a-key");
  await waitForState(page, "ended", 10_000);
  assert.equal(await page.evaluate(() => window.trails.status), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

// Each reaches the browser as it was struck, and none reaches the show.
const BROWSER_KEYS = [
  "F5",
  "Shift+F5",
  "F11",
  "F12",
  "Control+KeyL",
  "Control+KeyD",
  "Control+Shift+KeyI",
  "Control+Shift+F5",
  "Meta+KeyC",
  "Alt+ArrowLeft",
  "Alt+ArrowRight",
  "Alt+Home",
  "Tab",
  "Shift+Tab",
];

test("the browser keeps F5, F11, F12, Tab, Back and Forward and its Ctrl and Meta keys; Escape in fullscreen only leaves it", async () => {
  const { page, errors } = await openPage(browser, "?clock=virtual&seek=100&start-paused");
  await shown(page, 100);
  await page.evaluate(() => {
    window.held = [];
    window.addEventListener("keydown", (event) => {
      if (event.defaultPrevented) {
        window.held.push(event.code);
      }
    });
  });
  for (const key of BROWSER_KEYS) {
    await page.keyboard.press(key);
  }
  assert.deepEqual(await page.evaluate(() => window.held), []);
  await page.keyboard.press("Alt+Enter");
  assert.equal(await page.evaluate(() => document.fullscreenElement !== null), true);
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => document.fullscreenElement === null);
  // The step comes after all of them: had one gone to the show, it would be playing on.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press("Period");
  await shown(page, 101);
  assert.deepEqual(
    await page.evaluate(() => [window.trails.state, window.trails.paused]),
    ["running", true],
  );
  assert.deepEqual(errors, []);
  await page.close();
});

test("F1 shows the key list as text, Escape puts it away; a key that is no hotkey still ends the show", async () => {
  const { page, errors } = await openPage(browser, "?clock=virtual&seek=100&start-paused");
  await shown(page, 100);
  const before = await canvasHash(page);
  await page.keyboard.press("F1");
  await page.waitForSelector("#key-list", { state: "visible" });
  assert.match(await page.textContent("#key-list"), /Ctrl\+P\s*pause \/ play/);
  assert.equal(await canvasHash(page), before, "the picture stays the show's");
  assert.equal(await page.getAttribute("#show-keys", "aria-expanded"), "true");
  await page.keyboard.press("Escape");
  await page.waitForSelector("#key-list", { state: "hidden" });
  assert.equal(await page.evaluate(() => window.trails.state), "running");
  await page.keyboard.press("KeyQ");
  await waitForState(page, "ended");
  assert.equal(await page.evaluate(() => window.trails.status), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("keyboard alone: Tab reaches every control, each a labelled button or the slider, and focus shows; the speed goes both ways", async () => {
  const { page, errors } = await openPage(browser, "?seek=0&start-paused");
  await shown(page, 0);
  const reached = [];
  for (let i = 0; i < 12; ++i) {
    await page.keyboard.press("Tab");
    reached.push(
      await page.evaluate(() => {
        const focused = document.activeElement;
        const style = getComputedStyle(focused);
        return {
          id: focused.id,
          name: focused.getAttribute("aria-label") ?? focused.labels?.[0]?.textContent.trim() ??
            focused.textContent.trim(),
          outlined: style.outlineStyle !== "none" && style.outlineWidth !== "0px",
          controlsShown: getComputedStyle(document.getElementById("controls")).opacity === "1",
        };
      }),
    );
  }
  const ids = reached.map((control) => control.id);
  const CONTROLS = ["scrub", "play-pause", "step-back", "step-on", "speed", "copy-link"];
  for (const id of [...CONTROLS, "show-keys", "fullscreen", "press-a-key"]) {
    assert.ok(ids.includes(id), `${id} is reached by Tab (${ids})`);
  }
  for (const control of reached.filter((each) => each.id)) {
    assert.ok(control.name, `${control.id} has a name`);
    assert.ok(control.outlined, `${control.id} shows its focus`);
    assert.ok(control.controlsShown, `the controls show while ${control.id} has the focus`);
  }
  // The slider takes the arrows itself: a second on, and back.
  await page.focus("#scrub");
  await page.keyboard.press("ArrowUp");
  await shown(page, 70);
  await page.keyboard.press("ArrowLeft");
  await shown(page, 69);
  // The speed's list reaches the watcher, and the keys' speed reaches the list.
  await page.selectOption("#speed", "2");
  await page.waitForFunction(() => window.trails.speed === 2);
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press("Shift+Comma");
  await page.waitForFunction(() => window.trails.speed === 1);
  assert.equal(await page.inputValue("#speed"), "1");
  // A button takes Enter: play, and the show plays on.
  await page.focus("#play-pause");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.trails.shown > 75);
  assert.equal(await page.evaluate(() => window.trails.state), "running");
  assert.deepEqual(errors, []);
  await page.close();
});

test("a step back at the show's end shows its picture at once", async () => {
  const { page, errors } = await openPage(browser, "?at=2720&start-paused");
  await shown(page, 2720);
  assert.equal(await canvasHash(page), hashAt(golden, 2720));
  await page.keyboard.press("Comma");
  await shown(page, 2719);
  assert.equal(await canvasHash(page), hashAt(golden, 2719));
  assert.equal(await page.evaluate(() => window.trails.state), "running");
  assert.deepEqual(errors, []);
  await page.close();
});
