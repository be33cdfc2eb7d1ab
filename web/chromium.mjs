// SPDX-License-Identifier: GPL-3.0-or-later
// The browser the web tests drive: CHROMIUM, or Debian's chromium on the PATH; "" when there is none.
import { execFileSync } from "node:child_process";

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" }).trim();
  } catch {
    return "";
  }
}
