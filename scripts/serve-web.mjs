#!/usr/bin/env node
// Serves a built site folder and prints its address: `serve-web.mjs [--host ADDR] [DIR] [PORT]`
// (by default the site `make web` builds, on 127.0.0.1, port 8000, or any free port when that
// is taken). The files are served by serve-static, compressed (brotli or gzip, as the browser
// accepts) by compression (scripts/ensure-npm-packages installs both into build-web/npm, or the
// folder TRAILS_NPM_DIR names). The browser tests start it too.
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { isIPv6 } from "node:net";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const here = fileURLToPath(new URL(".", import.meta.url));
const npmDir = process.env.TRAILS_NPM_DIR ?? join(here, "..", "build-web", "npm");
const require = createRequire(join(npmDir, "package.json"));
const serveStatic = require("serve-static");
const finalhandler = require("finalhandler");
const compression = require("compression");

const DEFAULT_PORT = 8000;
export const DEFAULT_HOST = "127.0.0.1";

// Starts serving `directory` on `host`; resolves to the server and its address once it listens.
// Only the folder's own files are served (no dot files, nothing above it), each with its type
// and never sniffed for another.
export async function serveSite(directory, port = 0, host = DEFAULT_HOST) {
  const files = serveStatic(resolve(directory), { dotfiles: "ignore", redirect: false });
  // The program and the scripts are text-like: compressed they are a third as large.
  const compress = compression();
  const server = createServer((request, response) => {
    response.setHeader("X-Content-Type-Options", "nosniff");
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    // A static site has only paths: any other form of target (a full URL, "*") is refused
    // here, and a failure on the way ends this request alone.
    const done = finalhandler(request, response);
    if (!request.url.startsWith("/")) {
      done(Object.assign(new Error("bad request target"), { status: 400 }));
      return;
    }
    compress(request, response, () => {
      try {
        files(request, response, done);
      } catch (error) {
        done(Object.assign(error, { status: 400 }));
      }
    });
  });
  await new Promise((listening, failed) => {
    server.once("error", failed);
    server.listen(port, host, listening);
  });
  const shown = isIPv6(host) ? `[${host}]` : host;
  return { server, address: `http://${shown}:${server.address().port}/` };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  let options;
  try {
    options = parseArgs({
      options: { host: { type: "string", default: DEFAULT_HOST } },
      allowPositionals: true,
    });
  } catch (error) {
    console.error(`serve-web: ${error.message}`);
    console.error("usage: serve-web.mjs [--host ADDR] [DIR] [PORT]");
    process.exit(64);
  }
  const [directory = join(here, "..", "build-web", "site"), port] = options.positionals;
  const { host } = options.values;
  try {
    await stat(join(directory, "index.html"));
  } catch {
    console.error(`serve-web: no site in ${directory} (make web builds it)`);
    process.exit(1);
  }
  let served;
  try {
    served = await serveSite(directory, Number(port ?? DEFAULT_PORT), host);
  } catch (error) {
    if (port !== undefined || error.code !== "EADDRINUSE") {
      console.error(`serve-web: ${error.message}`);
      process.exit(1);
    }
    served = await serveSite(directory, 0, host);
  }
  console.log(`trails: the show is at ${served.address} (Ctrl+C stops serving)`);
}
