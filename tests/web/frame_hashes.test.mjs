// On the virtual clock the page shows exactly the frames the native program makes.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { canvasHash, goldenHashes, openBrowser, openPage, waitForState } from "./support.mjs";

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

const RUNS = [
  { name: "no key", query: "?clock=virtual", golden: "hashes-nokey.txt" },
  {
    name: "a key at retrace 300",
    query: "?clock=virtual&key-at=300",
    golden: "hashes-key-300.txt",
  },
];

for (const run of RUNS) {
  test(`every scan-out equals the native run's, ${run.name}; the canvas shows the last`, async () => {
    const { page, errors } = await openPage(browser, run.query);
    await waitForState(page, "ended");
    const golden = await goldenHashes(run.golden);
    const hashes = await page.evaluate(() => window.trails.frameHashes());
    assert.equal(hashes, golden);
    const scanOuts = await page.evaluate(() => window.trails.scanOuts);
    assert.equal(scanOuts, golden.trim().split("\n").length);
    assert.equal(await page.evaluate(() => window.trails.status), 0);
    const last = golden.trim().split("\n").at(-1).split(" ")[1];
    assert.equal(await canvasHash(page), last);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test("play again runs the show afresh, with the same frames", async () => {
  const { page, errors } = await openPage(browser, "?clock=virtual&key-at=300");
  await waitForState(page, "ended");
  const first = await page.evaluate(() => window.trails.frameHashes());
  // The click starts the new run at once, so "ended" is that run's end.
  await page.click("#play-again");
  await waitForState(page, "ended");
  assert.equal(await page.evaluate(() => window.trails.frameHashes()), first);
  assert.equal(await page.evaluate(() => window.trails.status), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test("after a failed fetch of the program, play again fetches it again and plays", async () => {
  const page = await browser.context.newPage();
  let fetches = 0;
  await page.route("**/trails.wasm", (route) => {
    fetches += 1;
    return fetches === 1 ? route.fulfill({ status: 503, body: "busy" }) : route.continue();
  });
  await page.goto(`${browser.address}?clock=virtual&key-at=300`);
  await waitForState(page, "ended");
  assert.match(await page.textContent("#output"), /trails\.wasm: 503/);
  await page.click("#play-again");
  await waitForState(page, "ended");
  assert.equal(fetches, 2);
  assert.equal(await page.evaluate(() => window.trails.status), 0);
  assert.equal(
    await page.evaluate(() => window.trails.frameHashes()),
    await goldenHashes("hashes-key-300.txt"),
  );
  await page.close();
});

// In real time hashing is most of the page's work, so it hashes only when the address asks.
const HASHING = [
  { query: "?seek=2690", hashed: false, realTime: true },
  { query: "?seek=2690&hashes", hashed: true, realTime: true },
  { query: "?clock=virtual&hashes=off", hashed: false, realTime: false },
];

// On a loaded machine a real-time run can miss a retrace and scan the same picture out again,
// so its pictures are the virtual clock's with repeats.
function withoutRepeats(hashLines) {
  const hashes = hashLines.trim().split("\n").map((line) => line.split(" ")[1]);
  return hashes.filter((hash, i) => i === 0 || hash !== hashes[i - 1]);
}

for (const run of HASHING) {
  test(`${run.query.slice(1)} ${run.hashed ? "hashes every scan-out" : "hashes none"}`, async () => {
    const { page, errors } = await openPage(browser, run.query);
    await waitForState(page, "ended");
    const golden = await goldenHashes("hashes-nokey.txt");
    const { hashes, hashingMs, scanOuts } = await page.evaluate(() => ({
      hashes: window.trails.frameHashes(),
      hashingMs: window.trails.hashingMs,
      scanOuts: window.trails.scanOuts,
    }));
    if (!run.realTime) {
      assert.equal(scanOuts, 2721);
      assert.equal(hashes, "");
    } else {
      assert.ok(scanOuts >= 2721, `${scanOuts} scan-outs`);
      if (run.hashed) {
        assert.deepEqual(withoutRepeats(hashes), withoutRepeats(golden));
      } else {
        assert.equal(hashes, "");
      }
    }
    assert.equal(hashingMs > 0, run.hashed);
    assert.deepEqual(errors, []);
    await page.close();
  });
}
