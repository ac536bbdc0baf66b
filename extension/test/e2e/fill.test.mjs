// The extension in Debian's headless Chromium, against the real Fillgate server (fillgate_harness)
// and a small log-in site on 127.0.0.1 that records what is posted.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

const extensionFolder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const harnessPath = process.env.FILLGATE_HARNESS;
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
const scratch = mkdtempSync(path.join(tmpdir(), "kestrin-extension-"));

let harness;
let site;
let browser;

// --- the Fillgate server: one command, one line of answer ---------------------------------
function startHarness() {
  assert.ok(harnessPath, "FILLGATE_HARNESS names the fillgate_harness program");
  const child = spawn(harnessPath, ["--ports", "0"], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.(line));
  const nextLine = () => new Promise((resolve) => waiting.push(resolve));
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

// --- the log-in site -------------------------------------------------------------------------
const page = (title, body) => `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${title}</title></head><body>${body}</body></html>`;
const pages = {
  "/login": page("Log in", `<form method="post" action="/login">
      <label>Search <input type="search" name="q"></label>
      <label>User <input type="text" name="username" id="username"></label>
      <label>Password <input type="password" name="password" id="password"></label>
      <button type="submit" id="submit">Log in</button></form>`),
  "/two/user": page("Step 1", `<form method="post" action="/two/user">
      <label>User <input type="text" name="username" id="username" autocomplete="username"></label>
      <button type="submit" id="submit">Next</button></form>`),
  "/two/password": page("Step 2", `<form method="post" action="/two/password">
      <label>Password <input type="password" name="password" id="password"></label>
      <button type="submit" id="submit">Log in</button></form>`),
};

function startSite() {
  const posted = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    if (request.method === "GET" && pages[url.pathname]) {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
      response.end(pages[url.pathname]);
      return;
    }
    if (request.method === "POST" && pages[url.pathname]) {
      let body = "";
      request.setEncoding("utf8");
      request.on("data", (chunk) => (body += chunk));
      request.on("end", () => {
        posted.push({ path: url.pathname, fields: Object.fromEntries(new URLSearchParams(body)) });
        if (url.pathname === "/two/user") {
          response.writeHead(303, { Location: "/two/password" });
          response.end();
        } else {
          response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
          response.end(page("Done", "<p id='done'>Logged in</p>"));
        }
      });
      return;
    }
    response.writeHead(404);
    response.end();
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve({ server, posted, port: server.address().port })));
}

// --- helpers -----------------------------------------------------------------------------------
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls a condition in the tab until it holds; navigations in between are waited out.
async function waitInTab(tab, condition, timeout = 5000) {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await tab.evaluate(condition);
      if (last) return last;
    } catch {
      // the page is navigating
    }
    await sleep(50);
  }
  throw new Error(`not met within ${timeout} ms in ${tab.url()}: ${condition}`);
}

const fieldValues = (tab) =>
  tab.evaluate(() => ({
    q: document.querySelector("[name=q]")?.value,
    username: document.querySelector("#username")?.value,
    password: document.querySelector("#password")?.value,
  }));

// On failure every open tab is saved as a picture in the scratch folder.
async function step(name, body) {
  try {
    await body();
  } catch (error) {
    const tabs = browser ? await browser.pages() : [];
    for (const [index, tab] of tabs.entries()) {
      const file = path.join(scratch, `${name.replace(/\W+/g, "-")}-tab${index}.png`);
      await tab.screenshot({ path: file }).catch(() => {});
      console.error(`screenshot: ${file} (${tab.url()})`);
    }
    throw error;
  }
}

async function submit(tab) {
  await Promise.all([tab.waitForNavigation({ waitUntil: "load", timeout: 10000 }), tab.click("#submit")]);
}

before(async () => {
  harness = startHarness();
  site = await startSite();
  await harness.port;
  browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    pipe: true,
    enableExtensions: [extensionFolder],
    userDataDir: path.join(scratch, "profile"),
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  // The extension's worker is running before any page asks it.
  await browser.waitForTarget((target) => target.type() === "service_worker" && target.url().endsWith("/background.js"),
    { timeout: 10000 });
});

after(async () => {
  await browser?.close();
  harness?.child.stdin.end();
  site?.server.close();
  if (!process.exitCode) rmSync(scratch, { recursive: true, force: true });
});

// --- the tests ---------------------------------------------------------------------------------
let fillgateAddress;

test("the Fillgate page opens the site and the log-in form is filled, never submitted", async () => {
  await step("fill", async () => {
    const loginUrl = `http://127.0.0.1:${site.port}/login`;
    fillgateAddress = await harness.command("open", loginUrl, "ann@example.com", "pässword 1");
    assert.match(fillgateAddress, /^http:\/\/127\.0\.0\.1:\d+\/fillgate\.html\?a=\d+&b=[0-9a-f]+$/);
    const tab = await browser.newPage();
    await tab.goto(fillgateAddress);
    await waitInTab(tab, () => location.pathname === "/login" && document.querySelector("#password").value !== "");
    assert.deepEqual(await fieldValues(tab), { q: "", username: "ann@example.com", password: "pässword 1" });
    assert.equal(site.posted.length, 0);
    await submit(tab);
    assert.deepEqual(site.posted, [{ path: "/login", fields: { q: "", username: "ann@example.com", password: "pässword 1" } }]);
    assert.equal(await harness.command("count"), "0");
    await tab.close();
  });
});

test("the same Fillgate page again finds no log-in and stays", async () => {
  await step("again", async () => {
    assert.ok(fillgateAddress);
    const tab = await browser.newPage();
    await tab.goto(fillgateAddress);
    const outcome = await waitInTab(tab, () => document.getElementById("outcome").textContent);
    assert.match(outcome, /not found/);
    assert.equal(tab.url(), fillgateAddress);
    assert.equal(await tab.evaluate(() => document.documentElement.hasAttribute("data-kestrin-extension")), true);
    await tab.close();
  });
});

test("a two-page log-in fills the user name, then the password; another host is not filled meanwhile", async () => {
  await step("two-page", async () => {
    site.posted.length = 0;
    const address = await harness.command("open", `http://127.0.0.1:${site.port}/two/user`, "bob", "s3cret");
    const tab = await browser.newPage();
    await tab.goto(address);
    await waitInTab(tab, () => location.pathname === "/two/user" && document.querySelector("#username").value === "bob");

    // Between the two pages: a log-in form of another host (localhost is not 127.0.0.1).
    const other = await browser.newPage();
    await other.goto(`http://localhost:${site.port}/login`);
    await sleep(500);
    assert.deepEqual(await fieldValues(other), { q: "", username: "", password: "" });
    await other.close();

    await submit(tab);
    await waitInTab(tab, () => location.pathname === "/two/password" && document.querySelector("#password").value === "s3cret");
    await submit(tab);
    assert.deepEqual(site.posted, [
      { path: "/two/user", fields: { username: "bob" } },
      { path: "/two/password", fields: { password: "s3cret" } },
    ]);

    // The log-in was removed once the password was filled.
    await tab.goto(`http://127.0.0.1:${site.port}/two/password`);
    await sleep(500);
    assert.equal(await tab.evaluate(() => document.querySelector("#password").value), "");
    await tab.close();
  });
});

test("a record older than 45 seconds is not found", async () => {
  await step("expired", async () => {
    const address = await harness.command("open", `http://127.0.0.1:${site.port}/login`, "carl", "pw");
    assert.equal(await harness.command("advance", "46"), "ok");
    const tab = await browser.newPage();
    await tab.goto(address);
    const outcome = await waitInTab(tab, () => document.getElementById("outcome").textContent);
    assert.match(outcome, /not found/);
    assert.equal(tab.url(), address);
    await tab.close();
  });
});
