// SPDX-License-Identifier: GPL-3.0-or-later
// The npm package as a user gets it: the tarball that the WebAssembly build packs (npm pack),
// installed offline into a fresh folder, and the two examples of its README run from there, the
// Node.js script and the Web Worker page in headless Chromium.
//
//   node --test test/        (from web/, after npm ci and the wasm build)
// KESTROVE_WASM_DIR names the build folder that holds kestrove-<version>.tgz (default
// ../build/wasm), CHROMIUM the browser (default: chromium on the PATH).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

import { findChromium } from "../chromium.mjs";
import { startServer } from "../serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(process.env.KESTROVE_WASM_DIR || path.join(here, "..", "..", "build", "wasm"));
const tarball = fs.existsSync(buildDir)
  ? fs.readdirSync(buildDir).filter((name) => /^kestrove-\d+\.\d+\.\d+\.tgz$/.test(name)).map((name) => path.join(buildDir, name))[0]
  : undefined;
const readme = fs.readFileSync(path.join(here, "..", "package", "README.md"), "utf8");

const chromiumPath = findChromium();
const missing = !tarball ? `no npm package in ${buildDir} (cmake --preset wasm && cmake --build --preset wasm)` : "";

// The README's example in the given language, as it stands there.
function example(language) {
  const block = readme.match(new RegExp("```" + language + "\\n([\\s\\S]*?)```"));
  assert.ok(block, `the README has a ${language} example`);
  return block[1];
}

let folder;

before(() => {
  if (missing) return;
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "kestrove-package-"));
  fs.writeFileSync(path.join(folder, "package.json"), JSON.stringify({ name: "trying-kestrove", private: true }));
  // A package without dependencies installs from its tarball alone: no registry is asked.
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--loglevel=error", tarball],
    { cwd: folder, stdio: ["ignore", "ignore", "inherit"] });
});

after(() => {
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

test("the package installs offline with its files and its program", { skip: missing || false }, () => {
  const installed = path.join(folder, "node_modules", "kestrove");
  for (const file of ["kestrove2.js", "kestrove2.worker.js", "kestrove2.wasm", "README.md", "COPYING", "package.json"]) {
    assert.ok(fs.existsSync(path.join(installed, file)), `the package has ${file}`);
  }
  const version = execFileSync(path.join(folder, "node_modules", ".bin", "kestrove2"), ["--version"], { encoding: "utf8" });
  assert.match(version, /^Kestrove \d+\.\d+\.\d+/);
});

test("the README's Node.js example runs from the installed package", { skip: missing || false }, () => {
  fs.writeFileSync(path.join(folder, "example.cjs"), example("js"));
  const output = execFileSync(process.execPath, ["example.cjs"], { cwd: folder, encoding: "utf8", timeout: 60000 });
  assert.match(output, /^uciok$/m);
  assert.match(output, /^info depth 10 .* pv /m);
  assert.match(output, /^bestmove [a-h][1-8][a-h][1-8]/m);
});

test("the README's Web Worker example runs in Chromium from the installed package",
  { skip: missing || (!chromiumPath && "no chromium on the PATH (Debian package chromium)") || false }, async () => {
    fs.writeFileSync(path.join(folder, "index.html"), example("html"));
    const server = await startServer({ port: 0, root: folder, engineDir: path.join(folder, "node_modules", "kestrove") });
    const browser = await chromium.launch({
      executablePath: chromiumPath,
      args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync"],
    });
    try {
      const page = await browser.newPage();
      const errors = [];
      page.on("console", (message) => {
        if (message.type() === "error") errors.push(message.text());
      });
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(`http://127.0.0.1:${server.address().port}/`);
      await page.waitForFunction(() => /^bestmove /m.test(document.getElementById("out").textContent), null,
        { timeout: 30000 });
      const text = await page.locator("#out").textContent();
      assert.match(text, /^uciok$/m);
      assert.match(text, /^info depth \d+ .* pv /m);
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
      server.close();
    }
  });
