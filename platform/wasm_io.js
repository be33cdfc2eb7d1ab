// SPDX-License-Identifier: GPL-3.0-or-later
// How the WebAssembly engine meets whoever runs it; this goes ahead of the module's own code.
// - In a Web Worker, as the field's engines do: each message posted to the worker is one line of
//   input, and each line the engine prints comes back as one message. The query of the worker's
//   script may give command-line arguments: new Worker("kestrove2.js?arg=bench").
// - Under Node.js (node kestrove2.js [arguments]): standard input and standard output.
// The engine runs on a thread of its own, so that this first thread stays free to take messages
// while it searches. The search threads load this file too and leave it alone.
if (!Module["ENVIRONMENT_IS_PTHREAD"]) {
  (function () {
    var isNode = typeof process == "object" && typeof process.versions == "object" &&
      typeof process.versions.node == "string";
    var started = false;
    var reads = true;  // a program that never reads its input (the bench, perft) has no queue
    var early = [];  // input that came before the engine could take it
    var endedEarly = false;

    // Copies bytes into the engine's input queue, in pieces, since each passes through the stack
    // of this thread.
    function handOver(bytes) {
      for (var at = 0; reads && at < bytes.length; at += 16384) {
        var piece = bytes.subarray(at, Math.min(bytes.length, at + 16384));
        ccall("kestrove_input", null, ["array", "number"], [piece, piece.length]);
      }
    }
    function input(bytes) {
      if (started) handOver(bytes); else early.push(bytes);
    }
    function inputEnd() {
      if (!started) endedEarly = true; else if (reads) ccall("kestrove_input_end", null, [], []);
    }

    var userInitialised = Module["onRuntimeInitialized"];
    Module["onRuntimeInitialized"] = function () {
      // The build folder's starter (kestrove2-node) runs the module as the build tree's program,
      // which has no installed book, as the native one there has none.
      if (isNode && process.env.KESTROVE_MODULE_WITHOUT_BOOK && typeof FS != "undefined" &&
          FS.analyzePath("/kesbook.pgn").exists) {
        FS.unlink("/kesbook.pgn");
      }
      started = true;
      reads = typeof Module["_kestrove_input"] == "function";
      early.forEach(handOver);
      early = [];
      if (endedEarly) inputEnd();
      if (userInitialised) userInitialised();
    };

    if (isNode) {
      var fs = require("fs");
      // The host's folders at their own paths, and its working directory as the engine's, so that
      // the engine reads kesbook.pgn there and --book files as the native program does. The
      // module's own root keeps its book, which counts as the one installed with the program.
      (Module["preRun"] = Module["preRun"] || []).push(function () {
        if (typeof FS == "undefined") return;  // a program without files (the bench, perft)
        fs.readdirSync("/").forEach(function (name) {
          var folder = "/" + name;
          if (["dev", "proc", "sys"].indexOf(name) >= 0) return;
          try {
            if (!fs.statSync(folder).isDirectory()) return;
            if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
            FS.mount(NODEFS, { root: folder }, folder);
          } catch (e) {
            // A folder this process may not read stays out of the engine's view.
          }
        });
        FS.chdir(process.cwd());
      });
      // Node.js's fetch takes no file paths, which the loader would try first.
      Module["wasmBinary"] = fs.readFileSync(__filename.replace(/\.js$/, ".wasm"));
      // Standard output may be a descriptor that Node.js made non-blocking.
      var writeAll = function (fd, text) {
        var data = Buffer.from(text, "utf8");
        for (var at = 0; at < data.length;) {
          try {
            at += fs.writeSync(fd, data, at);
          } catch (e) {
            if (e.code != "EAGAIN") throw e;
          }
        }
      };
      Module["print"] = function (line) { writeAll(1, line + "\n"); };
      Module["printErr"] = function (line) { writeAll(2, line + "\n"); };
      process.stdin.on("data", function (chunk) {
        input(new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.length));
      });
      process.stdin.on("end", inputEnd);
    } else if (typeof importScripts == "function") {
      var encoder = new TextEncoder();
      Module["arguments"] = new URL(self.location.href).searchParams.getAll("arg");
      Module["print"] = function (line) { postMessage(line); };
      self.onmessage = function (event) { input(encoder.encode(String(event.data) + "\n")); };
    }
  })();
}
