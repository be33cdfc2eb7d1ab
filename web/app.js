// SPDX-License-Identifier: GPL-3.0-or-later
// The page: a game against the engine at a chosen level, or an analysis that shows its three best
// lines. The engine runs in a Web Worker (the WebAssembly build), spoken to in UCI: each message
// to the worker is a line, and each line it answers is a message.
import { Chessground } from "/node_modules/chessground/dist/chessground.min.js";
import { Chess } from "/node_modules/chess.js/dist/esm/chess.js";

const params = new URLSearchParams(location.search);
const startFen = params.get("fen") || new Chess().fen();
const AnalysisLines = 3;
const HashMegabytes = 32;

const $ = (id) => document.getElementById(id);
const elements = {
  board: $("board"), status: $("status"), engineState: $("engine-state"), newGame: $("new-game"),
  takeBack: $("take-back"), analyse: $("analyse"), level: $("level"), side: $("side"),
  moveTime: $("move-time"), threads: $("threads"), analysis: $("analysis"), lines: $("lines"),
  moves: $("moves"), log: $("log"),
};

const state = {
  game: new Chess(startFen),
  mode: "play",        // "play" or "analyse"
  userColor: "white",
  ready: false,        // the engine answered uciok and readyok
  search: null,        // the running search: {purpose: "move" | "analysis", cancelled}
  next: null,          // what to start once the running search has answered
  lines: [],           // the analysis lines, best first: {depth, score, pv}
  result: "",
};

// ----------------------------------------------------------------------------------------------
// The engine

const logLines = [];
function log(line) {
  logLines.push(line);
  if (logLines.length > 300) logLines.splice(0, logLines.length - 300);
  elements.log.textContent = logLines.join("\n");
}

if (!self.crossOriginIsolated) {
  elements.engineState.textContent = "engine unavailable: the page is not cross-origin isolated";
  console.error("Kestrove needs a cross-origin isolated page (the server must send COOP and COEP headers)");
}
const engine = new Worker("engine/kestrove2.js");
engine.onmessage = (event) => onEngineLine(String(event.data));
engine.onerror = (event) => console.error("the engine worker failed:", event.message);

function send(line) {
  log("> " + line);
  engine.postMessage(line);
}

function onEngineLine(line) {
  log(line);
  if (line === "uciok") {
    send(`setoption name Hash value ${HashMegabytes}`);
    send(`setoption name Threads value ${elements.threads.value}`);
    applyLevel();
    send("isready");
  } else if (line === "readyok" && !state.ready) {
    state.ready = true;
    elements.engineState.textContent = "engine ready";
    continueGame();
  } else if (line.startsWith("info ") && state.search && state.search.purpose === "analysis") {
    readAnalysisLine(line);
  } else if (line.startsWith("bestmove")) {
    const finished = state.search;
    state.search = null;
    elements.engineState.textContent = "engine ready";
    if (finished && finished.purpose === "move" && !finished.cancelled) playEngineMove(line.split(" ")[1]);
    const next = state.next;
    state.next = null;
    if (next) next();
  }
}

// Starts a search now, or once the running one has answered.
function startSearch(purpose) {
  const begin = () => {
    state.search = { purpose, cancelled: false };
    send(`position fen ${startFen}${movesText()}`);
    if (purpose === "analysis") {
      state.lines = [];
      renderLines();
      elements.engineState.textContent = "engine analysing";
      send("go infinite");
    } else {
      elements.engineState.textContent = "engine thinking";
      send(`go movetime ${elements.moveTime.value}`);
    }
  };
  if (state.search) {
    stopSearch();
    state.next = begin;
  } else {
    begin();
  }
}

// Stops the running search; its move is not played.
function stopSearch() {
  if (!state.search) return;
  state.search.cancelled = true;
  state.next = null;
  send("stop");
}

function movesText() {
  const moves = state.game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ""));
  return moves.length ? " moves " + moves.join(" ") : "";
}

function applyLevel() {
  const [kind, value] = elements.level.value.split(":");
  if (kind === "elo") {
    send("setoption name UCI_LimitStrength value true");
    send(`setoption name UCI_Elo value ${value}`);
  } else {
    send("setoption name UCI_LimitStrength value false");
    send(`setoption name Skill Level value ${value}`);
  }
}

// Analysis is at full strength with several lines; a game plays one line at the chosen level.
function applyMode() {
  const analysing = state.mode === "analyse";
  send(`setoption name MultiPV value ${analysing ? AnalysisLines : 1}`);
  send(`setoption name UCI_AnalyseMode value ${analysing}`);
  if (analysing) {
    send("setoption name UCI_LimitStrength value false");
    send("setoption name Skill Level value 20");
  } else {
    applyLevel();
  }
}

function readAnalysisLine(line) {
  const words = line.split(" ");
  const field = (name) => {
    const at = words.indexOf(name);
    return at >= 0 ? words[at + 1] : undefined;
  };
  const pvAt = words.indexOf("pv");
  if (pvAt < 0 || field("depth") === undefined) return;
  const rank = Number(field("multipv") || 1);
  const scoreAt = words.indexOf("score");
  const score = { kind: words[scoreAt + 1], value: Number(words[scoreAt + 2]) };
  state.lines[rank - 1] = { depth: Number(field("depth")), score, pv: words.slice(pvAt + 1) };
  renderLines();
}

// ----------------------------------------------------------------------------------------------
// The game

function playEngineMove(uci) {
  if (!uci || uci === "(none)") return;
  state.game.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
  afterMove();
}

function onUserMove(from, to) {
  const piece = state.game.get(from);
  const promotes = piece && piece.type === "p" && (to[1] === "8" || to[1] === "1");
  try {
    state.game.move({ from, to, promotion: promotes ? "q" : undefined });
  } catch {
    // The board offers legal moves only; whatever else happened, show the real position again.
  }
  afterMove();
}

function afterMove() {
  updateResult();
  render();
  continueGame();
}

// What comes next: the engine's move when it is its turn in a game, a new analysis in analysis.
function continueGame() {
  if (!state.ready) return;
  if (state.mode === "analyse") {
    if (!state.game.isGameOver()) startSearch("analysis");
    else stopSearch();
  } else if (!state.game.isGameOver() && turnColor() !== state.userColor) {
    startSearch("move");
  }
}

function turnColor() {
  return state.game.turn() === "w" ? "white" : "black";
}

function updateResult() {
  const g = state.game;
  const mover = turnColor() === "white" ? "White" : "Black";
  const other = mover === "White" ? "Black" : "White";
  if (g.isCheckmate()) state.result = `${other === "White" ? "1-0" : "0-1"} · ${other} mates`;
  else if (g.isStalemate()) state.result = "½-½ · Stalemate";
  else if (g.isInsufficientMaterial()) state.result = "½-½ · Insufficient material";
  else if (g.isThreefoldRepetition()) state.result = "½-½ · Threefold repetition";
  else if (g.isDrawByFiftyMoves()) state.result = "½-½ · Fifty-move rule";
  else state.result = "";
}

function newGame() {
  stopSearch();
  state.game = new Chess(startFen);
  state.result = "";
  state.lines = [];
  send("ucinewgame");
  render();
  continueGame();
}

// Takes back moves until it is the player's turn again (in analysis: one move).
function takeBack() {
  stopSearch();
  const g = state.game;
  if (g.history().length === 0) return;
  g.undo();
  if (state.mode === "play" && turnColor() !== state.userColor && g.history().length > 0) g.undo();
  afterMove();
}

function setMode(mode) {
  stopSearch();
  state.mode = mode;
  state.lines = [];
  elements.analyse.setAttribute("aria-pressed", String(mode === "analyse"));
  elements.analyse.textContent = mode === "analyse" ? "Stop analysis" : "Analyse";
  elements.analysis.hidden = mode !== "analyse";
  applyMode();
  render();
  continueGame();
}

// ----------------------------------------------------------------------------------------------
// What the page shows

const board = Chessground(elements.board, {
  fen: state.game.fen(),
  orientation: state.userColor,
  highlight: { lastMove: true, check: true },
  premovable: { enabled: false },
  movable: { free: false, showDests: true, events: { after: onUserMove } },
  animation: { duration: 150 },
});

function legalDestinations() {
  const dests = new Map();
  for (const move of state.game.moves({ verbose: true })) {
    if (!dests.has(move.from)) dests.set(move.from, []);
    dests.get(move.from).push(move.to);
  }
  return dests;
}

// Moves of a line from the position, in the notation of the move list.
function sanLine(uciMoves) {
  const g = new Chess(state.game.fen());
  const san = [];
  for (const uci of uciMoves) {
    try {
      san.push(g.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san);
    } catch {
      break;
    }
  }
  return san.join(" ");
}

function scoreText(score) {
  // Scores come from the side to move's point of view; the page shows White's.
  const sign = turnColor() === "white" ? 1 : -1;
  if (score.kind === "mate") return `#${sign * score.value}`;
  const pawns = (sign * score.value) / 100;
  return (pawns > 0 ? "+" : "") + pawns.toFixed(2);
}

let linesPending = false;
function renderLines() {
  if (linesPending) return;
  linesPending = true;
  requestAnimationFrame(() => {
    linesPending = false;
    elements.lines.replaceChildren(...state.lines.filter(Boolean).map((line) => {
      const item = document.createElement("li");
      item.innerHTML = '<span class="score"></span><span class="depth"></span><span class="pv"></span>';
      item.querySelector(".score").textContent = scoreText(line.score);
      item.querySelector(".depth").textContent = `depth ${line.depth}`;
      item.querySelector(".pv").textContent = sanLine(line.pv);
      return item;
    }));
  });
}

function render() {
  const g = state.game;
  const history = g.history({ verbose: true });
  const last = history[history.length - 1];
  const userMoves = !state.result && (state.mode === "analyse" || turnColor() === state.userColor);
  board.set({
    fen: g.fen(),
    orientation: state.userColor,
    turnColor: turnColor(),
    check: g.inCheck(),
    lastMove: last ? [last.from, last.to] : undefined,
    movable: { color: userMoves ? (state.mode === "analyse" ? "both" : state.userColor) : undefined,
               dests: userMoves ? legalDestinations() : new Map() },
  });
  const san = g.history();
  const items = [];
  for (let i = 0; i < san.length; i += 2) {
    const item = document.createElement("li");
    item.textContent = san[i] + (san[i + 1] ? " " + san[i + 1] : "");
    items.push(item);
  }
  elements.moves.replaceChildren(...items);
  elements.status.classList.toggle("result", Boolean(state.result));
  elements.status.textContent = state.result ||
    `${turnColor() === "white" ? "White" : "Black"} to move${g.inCheck() ? " (check)" : ""}`;
  elements.takeBack.disabled = san.length === 0;
  renderLines();
}

for (let n = 1; n <= Math.max(1, navigator.hardwareConcurrency || 1); ++n) {
  elements.threads.append(new Option(String(n), String(n)));
}
elements.newGame.addEventListener("click", newGame);
elements.takeBack.addEventListener("click", takeBack);
elements.analyse.addEventListener("click", () => setMode(state.mode === "analyse" ? "play" : "analyse"));
elements.level.addEventListener("change", () => {
  if (state.mode === "play") applyLevel();
});
elements.side.addEventListener("change", () => {
  state.userColor = elements.side.value;
  newGame();
});
elements.threads.addEventListener("change", () => send(`setoption name Threads value ${elements.threads.value}`));
if (params.get("movetime")) {
  elements.moveTime.append(new Option(`${params.get("movetime")} ms`, params.get("movetime"), true, true));
}

updateResult();
render();
send("uci");

// For the browser test and for anyone curious: the page's state, read-only.
window.kestrovePage = {
  fen: () => state.game.fen(),
  history: () => state.game.history(),
  legalMoves: () => state.game.moves({ verbose: true }).map((m) => m.from + m.to),
  result: () => state.result,
  lines: () => state.lines.filter(Boolean).map((l) => ({ depth: l.depth, pv: l.pv.join(" ") })),
  thinking: () => state.search !== null,
  ready: () => state.ready,
  log: () => logLines.slice(),
};
