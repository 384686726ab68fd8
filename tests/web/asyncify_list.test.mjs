// The build's check of the Asyncify list against the linked page: it passes the list as it is
// and names the callers left uninstrumented when an entry on a path to a wait is taken out.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const sourceDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const siteDir = process.env.TRAILS_SITE_DIR;
const listPath = join(sourceDir, "src", "host", "web", "asyncify_only.txt");

function check(list) {
  return spawnSync(
    process.execPath,
    [
      join(sourceDir, "scripts", "check-asyncify-list"),
      join(siteDir, "trails.wasm"),
      join(siteDir, "..", "trails.symbols"),
      list,
      join(siteDir, "trails.js"),
    ],
    { encoding: "utf8" },
  );
}

test("the list passes, and an entry taken out of it is named as a caller left out", async () => {
  assert.equal(check(listPath).status, 0, check(listPath).stderr);
  const folder = await mkdtemp(join(tmpdir(), "trails-asyncify-"));
  try {
    // One on the show's side of the PC, one that calls the page's wait itself.
    for (const dropped of ["wait_vertical_retrace()", "PageVirtualClock::wait_until(long long)"]) {
      const lines = (await readFile(listPath, "utf8")).split("\n");
      assert.ok(lines.includes(dropped), dropped);
      const planted = join(folder, "list.txt");
      await writeFile(planted, lines.filter((line) => line !== dropped).join("\n"));
      const run = check(planted);
      assert.equal(run.status, 1, dropped);
      assert.match(run.stderr, new RegExp(`^  ${dropped.replace(/[()]/g, "\\$&")} `, "m"), dropped);
    }
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
});
