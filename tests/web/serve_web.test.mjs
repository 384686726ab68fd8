// The development server (scripts/serve-web.mjs), run as `make serve-web` runs it: it keeps
// answering whatever a client sends, serves the site's files with their types and nothing else,
// and listens where --host says.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { request as httpRequest } from "node:http";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

const sourceDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

const SECRET = "not part of the site";
// Large enough to be worth compressing.
const PROGRAM = Buffer.concat([
  Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]),
  Buffer.from("the show's code ".repeat(1024)),
]);

let scratch;
let site;
before(async () => {
  scratch = await mkdtemp(join(tmpdir(), "trails-serve-"));
  site = join(scratch, "site");
  await mkdir(site);
  await writeFile(join(site, "index.html"), "<!doctype html><title>the show</title>\n");
  await writeFile(join(site, "trails.wasm"), PROGRAM);
  await writeFile(join(site, "page.js"), "export {};\n");
  await writeFile(join(site, ".hidden"), SECRET);
  await writeFile(join(scratch, "outside.txt"), SECRET);
});
after(async () => {
  await rm(scratch, { recursive: true, force: true });
});

// The server as a process of its own, once it has printed its address.
async function startServer(...options) {
  const server = spawn(
    process.execPath,
    [join(sourceDir, "scripts", "serve-web.mjs"), ...options, site, "0"],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const exited = new Promise((ended) => server.once("exit", (code) => ended(code)));
  const address = await new Promise((found, failed) => {
    let out = "";
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const at = /the show is at (\S+)/.exec(out);
      if (at) {
        found(at[1]);
      }
    });
    exited.then((code) => failed(new Error(`the server exited with ${code}: ${out}`)));
  });
  return {
    address,
    running: () => server.exitCode === null && server.signalCode === null,
    async stop() {
      server.kill();
      await exited;
    },
  };
}

// Sends `request` as it is and reads the whole answer (the server closes after it).
function rawRequest(address, request) {
  const { hostname, port } = new URL(address);
  return new Promise((answered, failed) => {
    const socket = connect({ host: hostname, port: Number(port) });
    let answer = "";
    socket.setEncoding("latin1");
    socket.on("data", (chunk) => (answer += chunk));
    socket.on("end", () => answered(answer));
    socket.on("error", failed);
    socket.write(request);
  });
}

test("a malformed request is answered and the server goes on", async () => {
  const server = await startServer();
  try {
    const targets = [
      "//",
      "http://[",
      "/%E0%A4%A",
      "/%00",
      "/../outside.txt",
      "/%2e%2e/outside.txt",
      "/..%2foutside.txt",
      "/.hidden",
      "*",
    ];
    for (const target of targets) {
      const answer = await rawRequest(
        server.address,
        `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`,
      );
      assert.match(answer, /^HTTP\/1\.1 \d\d\d /, target);
      if (/outside|hidden/.test(target)) {
        assert.match(answer, /^HTTP\/1\.1 4\d\d /, target);
      }
      assert.ok(!answer.includes(SECRET), target);
      assert.ok(server.running(), `the server stopped after ${target}`);
    }
    const garbage = await rawRequest(server.address, "not http at all\r\n\r\n");
    assert.match(garbage, /^HTTP\/1\.1 400 /);
    assert.ok(server.running());
    const page = await fetch(server.address);
    assert.equal(page.status, 200);
    assert.match(await page.text(), /the show/);
  } finally {
    await server.stop();
  }
});

test("the site's files come with their types, never sniffed", async () => {
  const server = await startServer();
  try {
    const cases = [
      ["", 200, "text/html; charset=utf-8"],
      ["index.html", 200, "text/html; charset=utf-8"],
      ["trails.wasm", 200, "application/wasm"],
      ["page.js", 200, "text/javascript; charset=utf-8"],
      ["missing.js", 404, null],
    ];
    for (const [path, status, type] of cases) {
      const response = await fetch(server.address + path);
      assert.equal(response.status, status, path);
      if (type !== null) {
        assert.equal(response.headers.get("content-type"), type, path);
      }
      assert.equal(response.headers.get("x-content-type-options"), "nosniff", path);
      await response.arrayBuffer();
    }
    const post = await fetch(server.address, { method: "POST", body: "x" });
    assert.equal(post.status, 405);
  } finally {
    await server.stop();
  }
});

// The raw answer, as sent: fetch() would undo the compression.
function get(address, path, headers) {
  return new Promise((answered, failed) => {
    httpRequest(new URL(path, address), { headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => answered({ headers: response.headers, body: Buffer.concat(chunks) }));
    })
      .on("error", failed)
      .end();
  });
}

test("the program comes compressed as the browser accepts it, and as it is otherwise", async () => {
  const server = await startServer();
  try {
    const cases = [
      ["gzip, deflate, br", "br", brotliDecompressSync],
      ["gzip", "gzip", gunzipSync],
      [undefined, undefined, (body) => body],
    ];
    for (const [accepted, encoding, decode] of cases) {
      const headers = accepted ? { "accept-encoding": accepted } : {};
      const answer = await get(server.address, "trails.wasm", headers);
      assert.equal(answer.headers["content-encoding"], encoding, accepted);
      assert.equal(answer.headers["content-type"], "application/wasm", accepted);
      assert.match(answer.headers.vary ?? "", /accept-encoding/i, accepted);
      assert.ok(decode(answer.body).equals(PROGRAM), accepted);
      if (encoding) {
        assert.ok(answer.body.length < PROGRAM.length / 4, accepted);
      }
    }
  } finally {
    await server.stop();
  }
});

test("it listens on 127.0.0.1 unless --host names another address", async () => {
  for (const [options, host] of [
    [[], "127.0.0.1"],
    [["--host", "127.0.0.2"], "127.0.0.2"],
  ]) {
    const server = await startServer(...options);
    try {
      assert.equal(new URL(server.address).hostname, host);
      assert.equal((await fetch(server.address)).status, 200);
    } finally {
      await server.stop();
    }
  }
});
