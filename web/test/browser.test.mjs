// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium (Debian's, driven by playwright-core; no browser is downloaded):
// a game of ten moves at a low level with two taken back, a change of level, an analysis that
// shows three lines, a new game and a game that ends in mate, all without an error on the console.
// Then the engine's own worker there: its bench, its thinking lines on twenty positions against
// those of the same module under Node.js (which the cross-build comparison holds to the native
// build's), and how soon it answers stop and go movetime.
//
//   node --test test/        (from web/, after npm ci and the wasm build)
// KESTROVE_WASM_DIR names the engine's folder (default ../build/wasm), CHROMIUM the browser
// (default: chromium on the PATH), KESTROVE_SCREENSHOTS a folder for the screenshots.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

import { findChromium } from "../chromium.mjs";
import { startServer } from "../serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const engineDir = path.resolve(process.env.KESTROVE_WASM_DIR || path.join(here, "..", "..", "build", "wasm"));
const screenshots = process.env.KESTROVE_SCREENSHOTS;
const BenchSignature = "Bench: 60677774";
const thinkingPositions = fs.readFileSync(path.join(here, "..", "..", "tests", "cross", "thinking_positions.txt"), "utf8")
  .split("\n").filter((line) => line.trim() !== "");

// A session of fixed-depth searches of the twenty positions, as UCI lines.
function thinkingSession() {
  return ["uci", "setoption name OwnBook value false",
    ...thinkingPositions.flatMap((fen) => [`position fen ${fen}`, "go depth 6"])];
}
// The module under Node.js through its standard input: the lines up to each search are sent once
// the one before has answered; the input ends after the last answer.
function underNode(session) {
  return new Promise((resolve, reject) => {
    const engine = spawn(process.execPath, [path.join(engineDir, "kestrove2.js")]);
    const lines = [];
    let rest = "";
    let next = 0;
    const sendUntilSearch = () => {
      while (next < session.length) {
        const line = session[next++];
        engine.stdin.write(line + "\n");
        if (line.startsWith("go ")) return;
      }
      engine.stdin.end("quit\n");
    };
    engine.stdout.setEncoding("utf8");
    engine.stdout.on("data", (text) => {
      const got = (rest + text).split("\n");
      rest = got.pop();
      for (const line of got) {
        lines.push(line);
        if (line === "uciok" || line.startsWith("bestmove")) sendUntilSearch();
      }
    });
    engine.on("error", reject);
    engine.on("close", () => resolve(lines));
    engine.stdin.write(session[next++] + "\n");
  });
}

// The lines that must agree between runs: thinking lines and moves, without speed and time.
function thinkingLines(lines) {
  return lines.filter((line) => line.startsWith("info depth") || line.startsWith("bestmove"))
    .map((line) => line.replace(/ nps \d+ time \d+/, ""));
}

const chromiumPath = findChromium();
const missing = !fs.existsSync(path.join(engineDir, "kestrove2.js"))
  ? `no WebAssembly build in ${engineDir} (cmake --preset wasm && cmake --build --preset wasm)`
  : !chromiumPath ? "no chromium on the PATH (Debian package chromium)" : "";

let server;
let browser;
let origin;
const consoleErrors = [];

before(async () => {
  if (missing) return;
  server = await startServer({ port: 0, engineDir });
  origin = `http://127.0.0.1:${server.address().port}`;
  // Without the background services, Chromium tries hosts this machine cannot reach.
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

async function openPage(query) {
  const page = await browser.newPage({ viewport: { width: 1100, height: 760 } });
  page.on("console", (message) => {
    if (message.type() === "error") consoleErrors.push(message.text());
  });
  page.on("pageerror", (error) => consoleErrors.push(error.message));
  page.on("requestfailed", (request) => consoleErrors.push(`request failed: ${request.url()}`));
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => window.kestrovePage && window.kestrovePage.ready(), null, { timeout: 30000 });
  return page;
}

async function shot(page, name) {
  if (!screenshots) return;
  fs.mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: path.join(screenshots, name) });
}

// Clicks a move on the board, square by square, as a player does.
async function clickMove(page, move) {
  const box = await page.locator("#board cg-board").boundingBox();
  const white = (await page.evaluate(() => document.getElementById("board").classList.contains("orientation-white")));
  const size = box.width / 8;
  const at = (square) => {
    const file = square.charCodeAt(0) - 97;
    const rank = Number(square[1]) - 1;
    const column = white ? file : 7 - file;
    const row = white ? 7 - rank : rank;
    return { x: box.x + (column + 0.5) * size, y: box.y + (row + 0.5) * size };
  };
  const from = at(move.slice(0, 2));
  const to = at(move.slice(2, 4));
  await page.mouse.click(from.x, from.y);
  await page.mouse.click(to.x, to.y);
}

const history = (page) => page.evaluate(() => window.kestrovePage.history().length);

async function waitForPlies(page, plies) {
  await page.waitForFunction((n) => window.kestrovePage.history().length === n && !window.kestrovePage.thinking(),
    plies, { timeout: 30000 });
}

// The player's move, chosen among the legal ones by a fixed sequence, and the engine's answer.
let choice = 7;
async function playAndAwaitReply(page) {
  const before = await history(page);
  const moves = await page.evaluate(() => window.kestrovePage.legalMoves());
  choice = (choice * 31 + 11) % 997;
  await clickMove(page, moves[choice % moves.length]);
  await page.waitForFunction((n) => window.kestrovePage.history().length > n, before, { timeout: 10000 });
  if (await page.evaluate(() => window.kestrovePage.result())) return;
  await waitForPlies(page, before + 2);
}

test("a game at a low level, a take-back, another level, an analysis and a new game", { skip: missing || false }, async () => {
  const page = await openPage("?movetime=200");
  await page.selectOption("#level", "skill:0");
  // The player's moves are arbitrary, so a game may end before its tenth move: then a new one.
  for (let game = 0; game < 3 && (await history(page)) < 10; ++game) {
    if (game > 0) {
      await page.click("#new-game");
      await waitForPlies(page, 0);
    }
    while ((await history(page)) < 10 && !(await page.evaluate(() => window.kestrovePage.result()))) {
      await playAndAwaitReply(page);
    }
  }
  assert.equal(await history(page), 10, "ten moves played");
  await shot(page, "game-low-level.png");

  await page.click("#take-back");
  await waitForPlies(page, 8);

  await page.selectOption("#level", "elo:1200");
  await page.waitForFunction(() => window.kestrovePage.log().includes("> setoption name UCI_Elo value 1200"));
  assert.ok((await page.evaluate(() => window.kestrovePage.log())).includes("> setoption name UCI_LimitStrength value true"));
  await playAndAwaitReply(page);
  assert.equal(await history(page), 10, "the engine answers at the new level");

  // Three lines need three legal moves: the random game may have come to a check with fewer, or
  // to its end, and is then taken back a move at a time.
  while ((await page.evaluate(() => window.kestrovePage.legalMoves().length < 3 || window.kestrovePage.result() !== ""))) {
    const plies = await history(page);
    await page.click("#take-back");
    await page.waitForFunction((n) => window.kestrovePage.history().length < n, plies);
  }
  await page.click("#analyse");
  await page.waitForFunction(() => {
    const lines = window.kestrovePage.lines();
    return lines.length === 3 && lines.every((line) => line.depth >= 6);
  }, null, { timeout: 60000 }).catch(async (error) => {
    const seen = await page.evaluate(() => ({ fen: window.kestrovePage.fen(), lines: window.kestrovePage.lines(),
      log: window.kestrovePage.log().slice(-12) }));
    throw new Error(`${error.message}\nno three lines of analysis: ${JSON.stringify(seen, null, 1)}`);
  });
  const lines = await page.evaluate(() => window.kestrovePage.lines());
  assert.equal(new Set(lines.map((line) => line.pv.split(" ")[0])).size, 3, "three lines with three first moves");
  assert.equal(await page.locator("#lines li").count(), 3);
  await shot(page, "analysis-three-lines.png");
  await page.click("#analyse");

  await page.click("#new-game");
  await waitForPlies(page, 0);
  assert.equal(await page.evaluate(() => window.kestrovePage.fen()), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  assert.equal(await page.locator("#moves li").count(), 0);
  await page.close();
  assert.deepEqual(consoleErrors, []);
});

test("a game ends in mate and the page shows the result", { skip: missing || false }, async () => {
  const page = await openPage("?movetime=200&fen=" + encodeURIComponent("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"));
  await clickMove(page, "d1d8");
  await page.waitForTimeout(400);  // the move's animation
  await page.waitForFunction(() => window.kestrovePage.result() !== "");
  assert.equal(await page.evaluate(() => window.kestrovePage.result()), "1-0 · White mates");
  assert.equal(await page.locator("#status").textContent(), "1-0 · White mates");
  await shot(page, "end-of-game.png");
  await page.close();
  assert.deepEqual(consoleErrors, []);
});

test("the engine's worker: bench, thinking lines, stop and go movetime", { skip: missing || false }, async (t) => {
  const page = await browser.newPage();
  page.on("pageerror", (error) => consoleErrors.push(error.message));
  await page.goto(`${origin}/`);
  const bench = await page.evaluate(() => new Promise((resolve) => {
    const worker = new Worker("engine/kestrove2.js?arg=bench");
    const lines = [];
    worker.onmessage = (event) => {
      lines.push(event.data);
      if (/ nodes \d+ nps$/.test(event.data)) resolve(lines);
    };
  }));
  assert.ok(bench.includes(BenchSignature), `the bench prints ${BenchSignature}`);
  t.diagnostic(`bench in Chromium: ${bench.find((line) => line.startsWith("Nodes per second"))}`);

  // Each search must have answered before the next position is set up, as a front end waits.
  const inBrowser = await page.evaluate((session) => new Promise((resolve) => {
    const worker = new Worker("engine/kestrove2.js");
    const lines = [];
    let next = 0;
    const sendUntilSearch = () => {
      while (next < session.length) {
        const line = session[next++];
        worker.postMessage(line);
        if (line.startsWith("go ")) return;
      }
      worker.postMessage("quit");
      resolve(lines);
    };
    worker.onmessage = (event) => {
      lines.push(String(event.data));
      if (event.data === "uciok" || String(event.data).startsWith("bestmove")) sendUntilSearch();
    };
    worker.postMessage(session[next++]);
  }), thinkingSession());
  const expected = thinkingLines(await underNode(thinkingSession()));
  assert.equal(expected.filter((line) => line.startsWith("bestmove")).length, 20, "twenty moves under Node.js");
  assert.deepEqual(thinkingLines(inBrowser), expected, "the same thinking lines in Chromium as under Node.js");

  const timings = await page.evaluate(() => new Promise((resolve) => {
    const worker = new Worker("engine/kestrove2.js");
    const result = {};
    let stage = "start";
    let sent = 0;
    worker.onmessage = (event) => {
      const line = String(event.data);
      if (stage === "start" && line === "readyok") {
        stage = "infinite";
        worker.postMessage("position startpos");
        worker.postMessage("go infinite");
      } else if (stage === "infinite" && line.startsWith("info depth 9 ")) {
        stage = "stop";
        sent = performance.now();
        worker.postMessage("stop");
      } else if (stage === "stop" && line.startsWith("bestmove")) {
        result.stopMs = performance.now() - sent;
        stage = "movetime";
        sent = performance.now();
        worker.postMessage("position startpos moves e2e4");
        worker.postMessage("go movetime 1000");
      } else if (stage === "movetime" && line.startsWith("bestmove")) {
        result.movetimeMs = performance.now() - sent;
        worker.postMessage("quit");
        resolve(result);
      }
    };
    worker.postMessage("uci");
    worker.postMessage("setoption name OwnBook value false");
    worker.postMessage("isready");
  }));
  t.diagnostic(`in Chromium: stop answered after ${timings.stopMs.toFixed(1)} ms, go movetime 1000 after ${timings.movetimeMs.toFixed(1)} ms`);
  // Both answers came (a hang fails the test); how soon is measured and reported, not judged here.
  assert.ok(timings.stopMs >= 0 && timings.movetimeMs > 0);
  await page.close();
  assert.deepEqual(consoleErrors, []);
});
