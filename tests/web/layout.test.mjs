// The picture is the largest that fits the window at the monitor's shape, centred on black.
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
