// A looping page plays the show again on a clean machine, scan-outs numbered on; a page can
// start at a scan-out; the CRT look changes what the canvas shows and nothing of the frames.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  canvasPixels,
  frameHash,
  goldenHashes,
  hashAt,
  openBrowser,
  openPage,
  scanOuts,
  sleepInPage,
  waitForState,
} from "./support.mjs";

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

test("loop=2 plays the show twice, the second pass's 2721 scan-outs those of the first", async () => {
  const golden = await goldenHashes("hashes-nokey.txt");
  const { page, errors } = await openPage(browser, "?loop=2&clock=virtual");
  await waitForState(page, "ended");
  const lines = (await page.evaluate(() => window.trails.frameHashes())).trim().split("\n");
  assert.equal(lines.length, 5442);
  const first = lines.slice(0, 2721);
  assert.equal(`${first.join("\n")}\n`, golden);
  const second = lines.slice(2721).map((line) => line.split(" "));
  assert.deepEqual(
    second.map(([index]) => Number(index)),
    first.map((_, i) => 2721 + i),
  );
  assert.deepEqual(
    second.map(([, hash]) => hash),
    first.map((line) => line.split(" ")[1]),
  );
  assert.equal(await page.evaluate(() => window.trails.status), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("seek=2000 shows scan-out 2000 first, having made every one before it, then goes on in real time", async () => {
  const golden = await goldenHashes("hashes-nokey.txt");
  // The first picture the page draws on its canvas.
  const keepFirstDrawn = () => {
    const draw = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
      if (this.canvas.id === "screen" && !window.firstDrawn) {
        window.firstDrawn = new Uint8Array(image.data);
      }
      return draw.call(this, image, ...rest);
    };
  };
  const { page, errors } = await openPage(browser, "?seek=2000", { beforeLoad: keepFirstDrawn });
  await page.waitForFunction(() => window.firstDrawn !== undefined, null, { timeout: 60_000 });
  const first = await page.evaluate(() => window.firstDrawn);
  assert.equal(frameHash(first), hashAt(golden, 2000));
  const goneOn = await scanOuts(page);
  await sleepInPage(page, 500);
  const ran = (await scanOuts(page)) - goneOn;
  assert.ok(ran >= 15 && ran <= 40, `${ran} scan-outs in half a second after the seek`);
  const hashes = await page.evaluate(() => window.trails.frameHashes());
  assert.ok(golden.startsWith(hashes), "every scan-out up to now is the plain run's");
  await page.keyboard.press("KeyQ");
  await waitForState(page, "ended", 10_000);
  assert.deepEqual(errors, []);
  await page.close();
});

// The darker line keeps 5/8 of the bright line's light, channel by channel.
function darker(byte) {
  return (byte * 5) >> 3;
}

test("crt: the canvas holds bright and dark line pairs at whole-number scales; the frames are the plain run's", async () => {
  const golden = await goldenHashes("hashes-nokey.txt");
  // Paused in the fountain, over a picture with plenty in it.
  const { page, errors } = await openPage(browser, "?crt&clock=virtual&seek=480&start-paused");
  await page.waitForFunction(() => window.trails.scanOuts === 481);
  const { width, height, rgba } = await canvasPixels(page);
  assert.ok(width % 320 === 0 && height % 400 === 0, `a ${width}x${height} canvas`);
  const box = await page.locator("#screen").boundingBox();
  assert.deepEqual([box.width, box.height], [width, height], "one screen pixel a canvas pixel");
  const rows = height / 400;
  const row = (y) => rgba.subarray(y * width * 4, (y + 1) * width * 4);
  let lit = 0;
  for (let line = 0; line < 200; ++line) {
    const bright = row(line * 2 * rows);
    for (let y = line * 2 * rows; y < (line * 2 + 1) * rows; ++y) {
      assert.ok(row(y).equals(bright), `monitor row ${y}`);
    }
    const dark = bright.map((byte, i) => (i % 4 === 3 ? byte : darker(byte)));
    for (let y = (line * 2 + 1) * rows; y < (line * 2 + 2) * rows; ++y) {
      assert.ok(row(y).equals(dark), `monitor row ${y}, the dark line of card line ${line}`);
    }
    lit += bright.some((byte, i) => i % 4 !== 3 && byte > 0) ? 1 : 0;
  }
  assert.ok(lit > 100, `${lit} card lines lit`);

  await page.keyboard.press("Control+P");
  await waitForState(page, "ended");
  assert.equal(await page.evaluate(() => window.trails.frameHashes()), golden);
  assert.deepEqual(errors, []);
  await page.close();
});
