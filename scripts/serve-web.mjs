#!/usr/bin/env node
// Serves a built site folder on 127.0.0.1 and prints its address: `serve-web.mjs [DIR] [PORT]`
// (by default the site `make web` builds, on port 8000, or any free port when that is taken).
// The browser tests start it too.
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const DEFAULT_PORT = 8000;
const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".ico": "image/x-icon",
};

// The file under `root` that `urlPath` names, or null when it names none there.
async function fileFor(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (path.includes("\0")) {
    return null;
  }
  let file = resolve(root, `.${path}`);
  if (file !== root && !file.startsWith(root + sep)) {
    return null;
  }
  try {
    let info = await stat(file);
    if (info.isDirectory()) {
      file = join(file, "index.html");
      info = await stat(file);
    }
    return info.isFile() ? { file, size: info.size } : null;
  } catch {
    return null;
  }
}

// Starts serving `directory`; resolves to the server and its address once it listens.
export async function serveSite(directory, port = 0) {
  const root = resolve(directory);
  const server = createServer(async (request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    const url = new URL(request.url, "http://127.0.0.1");
    const found = await fileFor(root, url.pathname);
    if (found === null) {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    response.writeHead(200, {
      "Content-Type": TYPES[extname(found.file)] ?? "application/octet-stream",
      "Content-Length": found.size,
      "Cache-Control": "no-cache",
    });
    if (request.method === "HEAD") {
      response.end();
      return;
    }
    createReadStream(found.file).pipe(response);
  });
  await new Promise((listening, failed) => {
    server.once("error", failed);
    server.listen(port, "127.0.0.1", listening);
  });
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const here = fileURLToPath(new URL(".", import.meta.url));
  const directory = process.argv[2] ?? join(here, "..", "build-web", "site");
  const port = process.argv[3];
  try {
    await stat(join(directory, "index.html"));
  } catch {
    console.error(`serve-web: no site in ${directory} (make web builds it)`);
    process.exit(1);
  }
  let served;
  try {
    served = await serveSite(directory, Number(port ?? DEFAULT_PORT));
  } catch (error) {
    if (port !== undefined || error.code !== "EADDRINUSE") {
      console.error(`serve-web: ${error.message}`);
      process.exit(1);
    }
    served = await serveSite(directory, 0);
  }
  const { address } = served;
  console.log(`trails: the show is at ${address} (Ctrl+C stops serving)`);
}
