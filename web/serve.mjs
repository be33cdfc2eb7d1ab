// SPDX-License-Identifier: GPL-3.0-or-later
// The page's small static server. It sends the headers that make the page cross-origin isolated
// (Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy), without which a browser gives the
// page no SharedArrayBuffer, and the engine's threads need one. It serves this folder, its
// node_modules, and the engine's files (kestrove2.js, kestrove2.worker.js, kestrove2.wasm) under
// /engine/ from the WebAssembly build. It listens on the loopback address only.
//
//   node serve.mjs [--port N] [--engine DIR]     (default 8000 and ../build/wasm)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".map": "application/json; charset=utf-8",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
};

const isolation = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "Cross-Origin-Resource-Policy": "same-origin",
  "X-Content-Type-Options": "nosniff",
  "Cache-Control": "no-cache",
};

// The file a request path names inside root, or null when it would leave root.
function fileInside(root, requestPath) {
  const file = path.resolve(root, "." + path.posix.normalize("/" + requestPath));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

// Where a URL path is served from: the engine's folder, the packages, or the page's folder.
function locate(urlPath, root, engineDir) {
  if (urlPath === "/") return path.join(root, "index.html");
  if (urlPath.startsWith("/engine/")) return fileInside(engineDir, urlPath.slice("/engine/".length));
  if (urlPath.startsWith("/node_modules/")) {
    return fileInside(path.join(root, "node_modules"), urlPath.slice("/node_modules/".length));
  }
  // The page's own files; its tests and server stay private.
  if (/^\/(test|package(-lock)?\.json|serve\.mjs)/.test(urlPath)) return null;
  return fileInside(root, urlPath);
}

function answer(response, status, text) {
  response.writeHead(status, { ...isolation, "Content-Type": "text/plain; charset=utf-8" });
  response.end(text + "\n");
}

// Starts the server; resolves to the server once it listens (port 0: any free port). root is the
// page's folder, this one unless given.
export function startServer({ port = 8000, host = "127.0.0.1", root = here,
  engineDir = path.join(here, "..", "build", "wasm") } = {}) {
  const pageRoot = path.resolve(root);
  const engineRoot = path.resolve(engineDir);
  const server = http.createServer((request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") return answer(response, 405, "only GET and HEAD");
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      return answer(response, 400, "bad path");
    }
    const file = urlPath.includes("\0") ? null : locate(urlPath, pageRoot, engineRoot);
    if (file === null) return answer(response, 404, "not found");
    fs.stat(file, (statError, stats) => {
      if (statError || !stats.isFile()) {
        // Browsers ask for an icon by themselves; a page without one gets no error for it.
        if (urlPath === "/favicon.ico") return response.writeHead(204, isolation).end();
        return answer(response, 404, "not found");
      }
      const type = contentTypes[path.extname(file)] || "application/octet-stream";
      response.writeHead(200, { ...isolation, "Content-Type": type, "Content-Length": stats.size });
      if (request.method === "HEAD") return response.end();
      fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const options = {};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    if (args[i] === "--port") options.port = Number(args[i + 1]);
    else if (args[i] === "--engine") options.engineDir = args[i + 1];
    else {
      console.error(`serve.mjs: unknown argument ${args[i]} (usage: node serve.mjs [--port N] [--engine DIR])`);
      process.exit(2);
    }
  }
  const engineDir = options.engineDir || path.join(here, "..", "build", "wasm");
  if (!fs.existsSync(path.join(engineDir, "kestrove2.js"))) {
    console.error(`serve.mjs: no kestrove2.js in ${engineDir}; build it with: cmake --preset wasm && cmake --build --preset wasm`);
    process.exit(1);
  }
  const server = await startServer({ ...options, engineDir });
  console.log(`serving http://127.0.0.1:${server.address().port}/ (the engine from ${path.resolve(engineDir)})`);
}
