// The test desktop's web browser: the private XDG set-up of the end-to-end test names this as the
// handler of http and https links and of HTML files, so xdg-open runs it with the address or the
// file's path. It hands the address to the test's running Chromium, as a desktop's launcher hands
// a link to the browser already running: Chromium opens it in a new tab (through its DevTools
// endpoint, whose port Chromium writes into its profile). A path (the program opens web addresses
// through a private page that forwards to them) is handed over as its file URL, as Chromium's own
// launcher does.
// Usage: open-in-test-browser.mjs <Chromium's profile folder> <address or path>
import { readFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [profile, given] = process.argv.slice(2);
const address = given && path.isAbsolute(given) ? pathToFileURL(given).href : given;
if (!profile || !given) {
  console.error("usage: open-in-test-browser.mjs PROFILE ADDRESS-OR-PATH");
  process.exit(2);
}
const port = Number(readFileSync(path.join(profile, "DevToolsActivePort"), "utf8").split("\n")[0]);
const request = http.request(
  { host: "127.0.0.1", port, method: "PUT", path: "/json/new?" + encodeURIComponent(address) },
  (response) => {
    response.resume();
    if (response.statusCode !== 200) console.error(`open-in-test-browser: Chromium answered ${response.statusCode}`);
    process.exitCode = response.statusCode === 200 ? 0 : 1;
  },
);
request.on("error", (error) => {
  console.error(`open-in-test-browser: ${error.message}`);
  process.exitCode = 1;
});
request.end();
