// The desktop the program runs on in the end-to-end test: an X server of its own (Xvfb), a home and
// XDG folders of its own whose default web browser (x-scheme-handler/http and https) hands links to
// the test's Chromium, and the program's side of a log-in (extension_card_link_harness), which
// opens a card's link through the program's own URL opener: Qt's, which runs xdg-open.
import { spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const launcher = path.join(path.dirname(fileURLToPath(import.meta.url)), "open-in-test-browser.mjs");

// Starts Xvfb on the first free display; resolves with its process and display name. Servers that
// start at the same moment (the test's parts run side by side) race for one display, and the loser
// ends before it is ready: it is started again, a few times at most.
export async function startXServer(attempts = 5) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await startXServerOnce();
    } catch (error) {
      if (attempt >= attempts || !error.endedEarly) throw error;
    }
  }
}

function startXServerOnce() {
  const child = spawn("Xvfb", ["-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
    { stdio: ["ignore", "ignore", "inherit", "pipe"] });
  return new Promise((resolve, reject) => {
    let text = "";
    child.on("error", reject);
    child.on("exit", (code) => reject(Object.assign(new Error(`Xvfb ended (${code}) before it was ready`),
      { endedEarly: true })));
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve({ child, display: ":" + text.trim() });
    });
  });
}

// A home whose only web browser is the test's Chromium with that profile folder.
export function makeHome(scratch, chromiumProfile) {
  for (const folder of [scratch, launcher, process.execPath, chromiumProfile])
    if (/\s/.test(folder)) throw new Error(`a desktop entry cannot name a path with blanks: ${folder}`);
  const home = path.join(scratch, "home");
  const config = path.join(home, ".config");
  const data = path.join(home, ".local", "share");
  mkdirSync(path.join(data, "applications"), { recursive: true });
  mkdirSync(config, { recursive: true });
  writeFileSync(path.join(data, "applications", "kestrin-test-browser.desktop"), [
    "[Desktop Entry]",
    "Type=Application",
    "Name=Test Chromium",
    `Exec=${process.execPath} ${launcher} ${chromiumProfile} %u`,
    "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;",
    "",
  ].join("\n"));
  writeFileSync(path.join(config, "mimeapps.list"), [
    "[Default Applications]",
    "x-scheme-handler/http=kestrin-test-browser.desktop",
    "x-scheme-handler/https=kestrin-test-browser.desktop",
    "text/html=kestrin-test-browser.desktop",
    "",
  ].join("\n"));
  return { home, config, data };
}

// The program's environment: that home and display, no desktop of the machine's (xdg-open then
// takes the XDG defaults), the X platform of Qt.
function programEnvironment(home, display) {
  const environment = { ...process.env };
  for (const name of ["XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
    "GNOME_DESKTOP_SESSION_ID", "BROWSER", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_DATA_DIRS",
    "XDG_CONFIG_DIRS"])
    delete environment[name];
  return {
    ...environment,
    HOME: home.home,
    XDG_CONFIG_HOME: home.config,
    XDG_DATA_HOME: home.data,
    DISPLAY: display,
    QT_QPA_PLATFORM: "xcb",
    // The X libraries keep what they allocate to the end; the program's own leaks are the unit tests' to find.
    ASAN_OPTIONS: "detect_leaks=0",
  };
}

// Starts the harness; answers each command with its one line.
export function startProgram(harnessPath, home, display) {
  const child = spawn(harnessPath, [], { stdio: ["pipe", "pipe", "inherit"], env: programEnvironment(home, display) });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.resolve(line));
  child.on("exit", (code) => {
    for (const waiter of waiting.splice(0)) waiter.reject(new Error(`the harness ended (${code})`));
  });
  const nextLine = () => new Promise((resolve, reject) => waiting.push({ resolve, reject }));
  return {
    child,
    port: nextLine().then((line) => Number(/^port (\d+)$/.exec(line)[1])),
    command(...fields) {
      const answer = nextLine();
      child.stdin.write(fields.join("\t") + "\n");
      return answer;
    },
  };
}
