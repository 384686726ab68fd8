// The watcher's keys in the page: pause, step, the key list and the picture as a download, which
// the show never sees; any other key still ends the show.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import {
  canvasPixels,
  decodePng,
  frameHash,
  goldenHashes,
  hashAt,
  openBrowser,
  openPage,
  runNative,
  scanOuts,
  sleepInPage,
  waitForState,
} from "./support.mjs";

let browser;
let folder;
before(async () => {
  browser = await openBrowser();
  folder = await mkdtemp(join(tmpdir(), "trails-web-"));
});
after(async () => {
  await browser?.close();
  await rm(folder, { recursive: true, force: true });
});

test("paused, the scan-out stands; a step is one scan-out on; Ctrl+F5 downloads it as --screenshot saves it, with a note; F1 shows the keys", async () => {
  const golden = await goldenHashes("hashes-nokey.txt");
  // On the virtual clock a show that runs reaches its end in about two seconds.
  const { page, errors } = await openPage(browser, "?clock=virtual&seek=480&start-paused");
  await page.waitForFunction(() => window.trails.scanOuts === 481);
  await sleepInPage(page, 2000);
  assert.equal(await scanOuts(page), 481);

  await page.keyboard.press("Period");
  await page.waitForFunction(() => window.trails.scanOuts === 482);
  await sleepInPage(page, 300);
  assert.equal(await scanOuts(page), 482);

  // The note shows for a few seconds, which the native run below may outlast on a loaded
  // machine: every text it shows is kept.
  await page.evaluate(() => {
    const note = document.getElementById("note");
    window.notesShown = [];
    new MutationObserver(() => window.notesShown.push(note.textContent)).observe(note, {
      childList: true,
      characterData: true,
      subtree: true,
    });
  });
  const downloaded = page.waitForEvent("download");
  await page.keyboard.press("Control+F5");
  const download = await downloaded;
  assert.equal(download.suggestedFilename(), "trails-00481.png");
  const saved = decodePng(await readFile(await download.path()));
  const nativePath = join(folder, "native-481.png");
  assert.equal(runNative(["--screenshot", `481:${nativePath}`]).status, 0);
  const native = decodePng(await readFile(nativePath));
  assert.deepEqual([saved.width, saved.height], [320, 200]);
  assert.ok(saved.rgba.equals(native.rgba), "the page's PNG has the native one's pixels");
  assert.deepEqual(saved.chunks.get("pHYs"), native.chunks.get("pHYs"));
  assert.equal(frameHash(saved.rgba), hashAt(golden, 481));
  await page.waitForFunction(() => window.notesShown.includes("saved trails-00481.png"));

  // The controls say it is paused, and the keys are a list of text: the picture stays the
  // show's own.
  assert.ok((await canvasPixels(page)).rgba.equals(saved.rgba), "the canvas is the scan-out");
  await page.keyboard.press("F1");
  await page.waitForSelector("#key-list", { state: "visible" });
  assert.ok((await canvasPixels(page)).rgba.equals(saved.rgba), "the key list is not drawn in");
  await page.keyboard.press("Shift+Slash");
  await page.waitForSelector("#key-list", { state: "hidden" });

  // Played on from there, the show gives every one of its scan-outs as a plain run does.
  await page.keyboard.press("Control+P");
  await waitForState(page, "ended");
  assert.equal(await page.evaluate(() => window.trails.frameHashes()), golden);
  assert.equal(await page.evaluate(() => window.trails.status), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("in real time, Ctrl+P holds the show, hidden or not, and it goes on with nothing skipped; a key ends it", async () => {
  const { page, errors } = await openPage(browser);
  await waitForState(page, "running");
  await page.waitForFunction(() => window.trails.scanOuts > 20);
  await page.keyboard.press("Control+P");
  await sleepInPage(page, 100);
  const pausedAt = await scanOuts(page);
  await sleepInPage(page, 500);
  await page.evaluate(async () => {
    const setHidden = (hidden) => {
      Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    setHidden(true);
    await new Promise((done) => setTimeout(done, 300));
    setHidden(false);
  });
  await sleepInPage(page, 200);
  assert.equal(await scanOuts(page), pausedAt);

  await page.keyboard.press("Control+P");
  const resumedAt = await scanOuts(page);
  await sleepInPage(page, 1000);
  // About 70 a second: not the second's worth held back on top.
  const ran = (await scanOuts(page)) - resumedAt;
  assert.ok(ran >= 35 && ran <= 76, `${ran} scan-outs in the second after resuming`);

  await page.keyboard.press("KeyQ");
  await waitForState(page, "ended", 10_000);
  assert.equal(await page.evaluate(() => window.trails.status), 0);
  assert.deepEqual(errors, []);
  await page.close();
});
