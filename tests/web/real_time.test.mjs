// In real time the page paces the show at the card's 70 Hz, a key ends it as natively, and it
// hashes the scan-outs only when asked.
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { openBrowser, openPage, RETRACES_PER_SECOND, runNative, waitForState } from "./support.mjs";

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

// Scan-outs and milliseconds over two seconds of the page's own clock.
function countForTwoSeconds(page) {
  return page.evaluate(async () => {
    const start = { scanOuts: window.trails.scanOuts, ms: performance.now() };
    await new Promise((done) => setTimeout(done, 2000));
    return { scanOuts: window.trails.scanOuts - start.scanOuts, ms: performance.now() - start.ms };
  });
}

async function textScreen(page) {
  await page.waitForSelector("#play-again", { state: "visible" });
  return {
    output: await page.textContent("#output"),
    exitStatus: await page.textContent("#exit-status"),
    visible: await page.isVisible("#text-screen"),
  };
}

test("70 scan-outs a second; Alt+Enter is fullscreen; a key ends the show as natively", async () => {
  const { page, errors } = await openPage(browser);
  await waitForState(page, "running");
  const counted = await countForTwoSeconds(page);
  const expected = (counted.ms / 1000) * RETRACES_PER_SECOND;
  assert.ok(
    Math.abs(counted.scanOuts - expected) <= 6,
    `${counted.scanOuts} scan-outs in ${counted.ms.toFixed(0)} ms, ${expected.toFixed(0)} expected`,
  );

  // The picture for the README: the page as it looks two seconds into the show, its controls
  // shown by the pointer's movement (make web-screenshot keeps it as docs/images/web.png;
  // otherwise it goes to a temporary folder).
  const folder = await mkdtemp(join(tmpdir(), "trails-web-"));
  const screenshotPath = process.env.TRAILS_WEB_SCREENSHOT ?? join(folder, "web.png");
  try {
    await page.mouse.move(640, 360);
    await page.mouse.move(700, 400);
    const faded = () => document.getElementById("controls").matches(".faded");
    assert.equal(await page.evaluate(faded), false);
    await page.screenshot({ path: screenshotPath });
    const png = await readFile(screenshotPath);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1280, 720]);
  } finally {
    await rm(folder, { recursive: true, force: true });
  }

  await page.keyboard.press("Alt+Enter");
  assert.equal(await page.evaluate(() => document.fullscreenElement !== null), true);
  await page.keyboard.press("Alt+Enter");
  assert.equal(await page.evaluate(() => window.trails.state), "running");

  await page.keyboard.press("KeyQ");
  await waitForState(page, "ended", 10_000);
  const native = runNative(["--key-at", "100"]);
  assert.equal(await page.evaluate(() => window.trails.status), native.status);
  assert.equal(await page.evaluate(() => window.trails.output), native.output);
  assert.deepEqual(await textScreen(page), {
    output: native.output,
    exitStatus: `The show has ended. It ran to its end, or a key ended it. (exit status ${native.status})`,
    visible: true,
  });
  assert.equal(await page.evaluate(() => window.trails.frameHashes()), "");
  assert.equal(await page.evaluate(() => window.trails.hashingMs), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("while the page is hidden the show pauses, and it resumes where it was", async () => {
  const { page, errors } = await openPage(browser);
  await waitForState(page, "running");
  await page.waitForFunction(() => window.trails.scanOuts > 20);
  const counts = await page.evaluate(async () => {
    const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
    // What the browser does as the tab goes to the background and comes back.
    const setHidden = (hidden) => {
      Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    };
    setHidden(true);
    const hiddenAt = window.trails.scanOuts;
    await sleep(1000);
    const whileHidden = window.trails.scanOuts - hiddenAt;
    setHidden(false);
    const shown = { scanOuts: window.trails.scanOuts, ms: performance.now() };
    await sleep(500);
    return {
      whileHidden,
      afterShown: window.trails.scanOuts - shown.scanOuts,
      ms: performance.now() - shown.ms,
    };
  });
  assert.equal(counts.whileHidden, 0);
  const expected = (counts.ms / 1000) * RETRACES_PER_SECOND;
  assert.ok(
    Math.abs(counts.afterShown - expected) <= 4,
    `${counts.afterShown} scan-outs in the ${counts.ms.toFixed(0)} ms after, ${expected.toFixed(0)} expected`,
  );
  assert.deepEqual(errors, []);
  await page.close();
});
