// What the browser tests share: the site served on 127.0.0.1, Chromium in a fresh profile, the
// native program for comparison, pictures read from the canvas or from PNG files, and the frame
// hash computed over them.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";

import { serveSite } from "../../scripts/serve-web.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = join(here, "..", "..");
export const siteDir = process.env.TRAILS_SITE_DIR ?? join(sourceDir, "build-web", "site");
export const nativeProgram =
  process.env.TRAILS_NATIVE_PROGRAM ?? join(sourceDir, "build", "trails");
const chromiumPath = process.env.TRAILS_CHROMIUM ?? "/usr/bin/chromium";

// playwright-core lives in a folder of the build (scripts/ensure-npm-packages puts it there).
const npmDir = process.env.TRAILS_NPM_DIR ?? join(sourceDir, "build-web", "npm");
const { chromium } = createRequire(join(npmDir, "package.json"))("playwright-core");

const CHROMIUM_FLAGS = [
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export const RETRACES_PER_SECOND = 25_175_000 / (800 * 449);

// The site on 127.0.0.1 and Chromium in a profile of its own, for one test file.
export async function openBrowser(contextOptions = {}) {
  const { server, address } = await serveSite(siteDir);
  const profile = await mkdtemp(join(tmpdir(), "trails-chromium-"));
  const asRoot = process.getuid?.() === 0;
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      // Chromium's sandbox cannot start as root; everyone else keeps it.
      chromiumSandbox: !asRoot,
      args: CHROMIUM_FLAGS,
      viewport: { width: 1280, height: 720 },
      ...contextOptions,
    });
  } catch (error) {
    server.close();
    await rm(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    context,
    address,
    async close() {
      await context.close();
      await new Promise((closed) => server.close(closed));
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A new page at `query`, with the page's own errors failing the test that reads `errors`;
// `beforeLoad` runs in the page before its own scripts.
export async function openPage(browser, query = "", { beforeLoad } = {}) {
  const page = await browser.context.newPage();
  if (beforeLoad) {
    await page.addInitScript(beforeLoad);
  }
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") {
      errors.push(message.text());
    }
  });
  await page.goto(`${browser.address}${query}`);
  return { page, errors };
}

export async function waitForState(page, state, timeout = 60_000) {
  await page.waitForFunction((wanted) => window.trails?.state === wanted, state, { timeout });
}

export function sleepInPage(page, ms) {
  return page.evaluate((wait) => new Promise((done) => setTimeout(done, wait)), ms);
}

export function scanOuts(page) {
  return page.evaluate(() => window.trails.scanOuts);
}

export async function goldenHashes(name) {
  return readFile(join(sourceDir, "tests", "data", name), "utf8");
}

// The hash of scan-out `index` in a golden file's text.
export function hashAt(golden, index) {
  const line = golden.split("\n")[index];
  assert.equal(line.split(" ")[0], String(index));
  return line.split(" ")[1];
}

// What the native program prints (standard output, then standard error) and its exit status;
// headless unless asked otherwise.
export function runNative(args, { headless = true } = {}) {
  const run = spawnSync(nativeProgram, headless ? ["--headless", ...args] : args, {
    encoding: "utf8",
    timeout: 60_000,
  });
  if (run.error) {
    throw new Error(`cannot run ${nativeProgram} (make build makes it): ${run.error.message}`);
  }
  return { output: run.stdout + run.stderr, status: run.status };
}

// The frame hash (64-bit FNV-1a over the display-memory words: blue, green, red, 0) of a
// picture's RGBA bytes.
export function frameHash(rgba) {
  const prime = 0x100000001b3n;
  const mask = 0xffffffffffffffffn;
  let hash = 0xcbf29ce484222325n;
  for (let i = 0; i < rgba.length; i += 4) {
    for (const byte of [rgba[i + 2], rgba[i + 1], rgba[i], 0]) {
      hash = ((hash ^ BigInt(byte)) * prime) & mask;
    }
  }
  return hash.toString(16).padStart(16, "0");
}

// What the canvas shows: its size and its RGBA bytes.
export async function canvasPixels(page) {
  const { width, height, rgba } = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, rgba: data };
  });
  return { width, height, rgba: Buffer.from(rgba) };
}

export async function canvasHash(page) {
  return frameHash((await canvasPixels(page)).rgba);
}

// An 8-bit RGB or RGBA PNG file, not interlaced, as RGBA bytes, with its chunks by name.
export function decodePng(file) {
  const chunks = new Map();
  const data = [];
  for (let at = 8; at < file.length; ) {
    const length = file.readUInt32BE(at);
    const type = file.toString("latin1", at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    chunks.set(type, body);
    if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const header = chunks.get("IHDR");
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const [depth, colourType, , , interlace] = header.subarray(8);
  assert.ok(depth === 8 && (colourType === 2 || colourType === 6) && interlace === 0);
  const channels = colourType === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const rgba = Buffer.alloc(width * height * 4);
  let above = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = new Uint8Array(stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? row[x - channels] : 0;
      const b = above[x];
      const c = x >= channels ? above[x - channels] : 0;
      const paeth = () => {
        const p = a + b - c;
        const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      };
      const predicted = [0, a, b, (a + b) >> 1, filter === 4 ? paeth() : 0][filter];
      row[x] = (line[x] + predicted) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      const to = (y * width + x) * 4;
      rgba.set(row.subarray(x * channels, x * channels + 3), to);
      rgba[to + 3] = channels === 4 ? row[x * channels + 3] : 0xff;
    }
    above = row;
  }
  return { width, height, rgba, chunks };
}
