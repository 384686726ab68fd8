// A card the show cannot use, or an address it cannot take, ends the page as the native program
// ends: the same lines on the text screen, the same exit status. A flag's value turns it on or
// off.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openBrowser, openPage, runNative, scanOuts, waitForState } from "./support.mjs";

// The text screen holds `output` in rows of 80 columns at most, long lines wrapped.
async function assertOnTextScreen(page, output) {
  const rows = (await page.textContent("#output")).split("\n");
  assert.ok(rows.every((row) => row.length <= 80), "80 columns");
  const lines = output.split("\n");
  const wrapped = lines.reduce((sum, line) => sum + Math.max(1, Math.ceil(line.length / 80)), 0);
  assert.equal(rows.length, wrapped);
  assert.equal(rows.join(""), lines.join(""));
}

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
});

for (const card of ["no-vbe", "no-32bpp", "no-32bpp-mode0", "set-fails"]) {
  test(`card ${card} ends with the native program's output and status`, async () => {
    const native = runNative(["--card", card]);
    const { page, errors } = await openPage(browser, `?card=${card}&clock=virtual`);
    await waitForState(page, "ended");
    assert.equal(await page.evaluate(() => window.trails.status), native.status);
    assert.equal(await page.evaluate(() => window.trails.output), native.output);
    await assertOnTextScreen(page, native.output);
    // The status in words, as the end screen says it.
    const words = { 1: "No VBE 2.0 card.", 2: "No 320x200x32 mode.", 255: "A fatal error." }[
      native.status
    ];
    assert.equal(
      (await page.textContent("#exit-status")).startsWith(words),
      true,
      await page.textContent("#exit-status"),
    );
    const status = new RegExp(`\\(exit status ${native.status}\\)$`);
    assert.match(await page.textContent("#exit-status"), status);
    assert.equal(await page.isVisible("#play-again"), true);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// The page says what the native program says of the same value of its option, less the dashes
// and the pointer to --help, which a page has not.
const BAD_ADDRESSES = [
  { query: "?card=bogus", option: "card", native: ["--card", "bogus"] },
  { query: "?key-at=soon", option: "key-at", native: ["--key-at", "soon"] },
  { query: "?clock=fast", option: "clock" },
  { query: "?loop=0", option: "loop", native: ["--loop=0"] },
  { query: "?seek=soon", option: "seek", native: ["--seek", "soon"] },
  {
    name: "repeated name",
    query: "?card=standard&card=no-vbe",
    option: "card",
    native: ["--card", "standard", "--card", "no-vbe"],
  },
  { name: "repeated flag", query: "?crt&crt=0", option: "crt", native: ["--crt", "--crt=0"] },
  { name: "unknown name", query: "?clock=virtual&cardx", option: "cardx", native: ["--cardx"] },
  { name: "mistyped name", query: "?seak=1", option: "seak", native: ["--seak", "1"] },
  { query: "?speed=8", option: "speed", native: ["--speed", "8"] },
  { query: "?t=soon", option: "t" },
  { name: "seek given twice over", query: "?seek=1&at=2", option: "seek", together: true },
  { query: "?start-paused=maybe", option: "start-paused" },
  // Natively --seek is for a view: with --headless the program would say that first.
  {
    name: "seek past the end of the passes",
    query: "?loop=2&seek=5442",
    option: "seek",
    native: ["--loop=2", "--seek", "5442"],
    view: true,
  },
];

for (const bad of BAD_ADDRESSES) {
  test(`a bad ${bad.name ?? bad.option} ends with a usage error, as the native option does`, async () => {
    const { page } = await openPage(browser, bad.query);
    await waitForState(page, "ended");
    assert.equal(await page.evaluate(() => window.trails.status), 64);
    assert.equal(await page.evaluate(() => window.trails.scanOuts), 0);
    const output = await page.evaluate(() => window.trails.output);
    if (bad.native) {
      const native = runNative(bad.native, { headless: !bad.view });
      assert.equal(native.status, 64);
      assert.equal(
        output,
        native.output
          .replace(`--${bad.option}`, bad.option)
          .replace("did you mean --", "did you mean ")
          .replace(" (see --help)", ""),
      );
    } else if (bad.together) {
      assert.match(output, new RegExp(`^trails: ${bad.option} and \\w+ cannot be given together`));
    } else {
      assert.match(output, new RegExp(`^trails: ${bad.option}: must be `));
    }
    // A page that cannot play says so on the page, and offers no play again.
    await assertOnTextScreen(page, output);
    assert.match(await page.textContent("#exit-status"), /\(exit status 64\)$/);
    assert.equal(await page.isVisible("#play-again"), false);
    assert.equal(await page.isVisible("#plain-page"), true);
    await page.close();
  });
}

// A flag's value says whether it is on, as --crt=0 does natively.
const FLAGS = [
  { query: "?crt=0&start-paused=false&square-pixels=off", crt: false, paused: false },
  { query: "?crt=1&start-paused=no&square-pixels=0", crt: true, paused: false },
  { query: "?crt=true&start-paused&seek=5", crt: true, paused: true },
];

for (const flags of FLAGS) {
  test(`flags ${flags.query.slice(1)} are taken as on or off`, async () => {
    const { page, errors } = await openPage(browser, `${flags.query}&clock=virtual`);
    if (flags.paused) {
      // Standing at the scan-out it sought.
      await page.waitForFunction(() => window.trails.scanOuts === 6);
      assert.equal(await page.evaluate(() => window.trails.state), "running");
    } else {
      await waitForState(page, "ended");
      assert.equal(await page.evaluate(() => window.trails.status), 0);
      assert.equal(await scanOuts(page), 2721);
    }
    const [width, height] = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      return [canvas.width, canvas.height];
    });
    if (flags.crt) {
      assert.ok(width % 320 === 0 && height % 400 === 0, `a ${width}x${height} canvas`);
    } else {
      assert.deepEqual([width, height], [320, 200]);
    }
    assert.equal(
      await page.evaluate(() => document.documentElement.classList.contains("square-pixels")),
      false,
    );
    assert.deepEqual(errors, []);
    await page.close();
  });
}
