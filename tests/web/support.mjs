// What the browser tests share: the site served on 127.0.0.1, Chromium in a fresh profile, the
// native program for comparison, and the frame hash computed over a canvas.
import { spawnSync } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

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

// A new page at `query`, with the page's own errors failing the test that reads `errors`.
export async function openPage(browser, query = "") {
  const page = await browser.context.newPage();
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

export async function goldenHashes(name) {
  return readFile(join(sourceDir, "tests", "data", name), "utf8");
}

// What the native program prints (standard output, then standard error) and its exit status.
export function runNative(args) {
  const run = spawnSync(nativeProgram, ["--headless", ...args], {
    encoding: "utf8",
    timeout: 60_000,
  });
  if (run.error) {
    throw new Error(`cannot run ${nativeProgram} (make build makes it): ${run.error.message}`);
  }
  return { output: run.stdout + run.stderr, status: run.status };
}

// The frame hash (64-bit FNV-1a over the display-memory words: blue, green, red, 0) of what the
// canvas shows, computed in the page.
export function canvasHash(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const prime = 0x100000001b3n;
    const mask = 0xffffffffffffffffn;
    let hash = 0xcbf29ce484222325n;
    for (let i = 0; i < rgba.length; i += 4) {
      for (const byte of [rgba[i + 2], rgba[i + 1], rgba[i], 0]) {
        hash = ((hash ^ BigInt(byte)) * prime) & mask;
      }
    }
    return hash.toString(16).padStart(16, "0");
  });
}
