// The picture is the largest that fits the window at the monitor's shape, centred on black; the
// controls fit a phone either way up.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openBrowser, openPage } from "./support.mjs";

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

const LAYOUTS = [
  { window: [1280, 720], query: "", picture: [160, 0, 960, 720] },
  { window: [800, 800], query: "", picture: [0, 100, 800, 600] },
  { window: [1280, 720], query: "?square-pixels", picture: [64, 0, 1152, 720] },
  { window: [640, 640], query: "?square-pixels", picture: [0, 120, 640, 400] },
];

for (const layout of LAYOUTS) {
  const [width, height] = layout.window;
  test(`in a ${width}x${height} window${layout.query ? ` with ${layout.query.slice(1)}` : ""}`, async () => {
    const { page } = await openPage(
      browser,
      `${layout.query}${layout.query ? "&" : "?"}clock=virtual&key-at=start`,
    );
    await page.setViewportSize({ width, height });
    const box = await page.locator("#screen").boundingBox();
    assert.deepEqual(
      [box.x, box.y, box.width, box.height].map((value) => Math.round(value)),
      layout.picture,
    );
    const rendering = await page.$eval(
      "#screen",
      (canvas) => getComputedStyle(canvas).imageRendering,
    );
    assert.equal(rendering, "pixelated");
    await page.close();
  });
}

// A phone either way up: every control on the screen, apart from the others and large enough
// to tap; the picture above them fits the width.
for (const [width, height] of [
  [390, 844],
  [844, 390],
]) {
  test(`on a ${width}x${height} phone screen every control is on the screen and large enough to tap`, async () => {
    const { page } = await openPage(browser, "?seek=480&start-paused");
    await page.setViewportSize({ width, height });
    await page.waitForFunction(() => window.trails.shown === 480);
    const boxes = await page.$$eval("#controls button, #controls select, #scrub", (controls) =>
      controls.map((control) => {
        const box = control.getBoundingClientRect();
        return { id: control.id, x: box.x, y: box.y, width: box.width, height: box.height };
      }),
    );
    for (const box of boxes) {
      assert.ok(box.x >= 0 && box.x + box.width <= width, `${box.id} across: ${box.x}`);
      assert.ok(box.y >= 0 && box.y + box.height <= height, `${box.id} down: ${box.y}`);
      assert.ok(box.height >= 40 && box.width >= 40, `${box.id}: ${box.width}x${box.height}`);
    }
    for (const [i, a] of boxes.entries()) {
      for (const b of boxes.slice(i + 1)) {
        const apart =
          a.x + a.width <= b.x ||
          b.x + b.width <= a.x ||
          a.y + a.height <= b.y ||
          b.y + b.height <= a.y;
        assert.ok(apart, `${a.id} and ${b.id} overlap`);
      }
    }
    const picture = await page.locator("#screen").boundingBox();
    assert.ok(picture.width <= width && picture.x >= 0);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), width);
    await page.close();
  });
}
