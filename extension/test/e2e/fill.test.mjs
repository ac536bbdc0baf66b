// The extension in Debian's headless Chromium, with the program's side of a log-in: a card's log-in
// link opened through the program's Fillgate server and URL opener (xdg-open, whose default browser
// is this Chromium), and test sites on 127.0.0.1 with log-in forms on several origins. Run in a
// network namespace of its own (in-private-network.sh), so the sites have the default ports.
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

import { makeHome, startProgram, startXServer } from "./desktop.mjs";
import { test } from "./parts.mjs";
import { signUpShapes, startSites } from "./site.mjs";

const extensionFolder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const harnessPath = process.env.CARD_LINK_HARNESS;
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
const scratch = mkdtempSync(path.join(tmpdir(), "kestrin-extension-"));
const profile = path.join(scratch, "profile");
const EXTENSION_NAME = "Kestrin Fillgate";
// What one wait may take before the test gives up: only a fault takes this long, not a machine
// loaded to ten times its cores, where the slowest step (the first, which starts the browser's
// first renderers) took 45 seconds and the others 10 to 25, the whole test 6 minutes of its 10.
// Nothing else in the test is timed: each wait is for an event (a navigation, a fill, a script's
// world, a change of the page), and the log-ins never expire on their own: the program's records
// live until the test moves its clock on, and the extension's clock stands still (below), so its
// 8-second hold lasts the whole step however slowly the machine runs it. The unit tests time the
// hold.
const TIMEOUT = 120000;

let xServer;
let program;
let sites;
let browser;

before(async () => {
  assert.ok(harnessPath, "CARD_LINK_HARNESS names the extension_card_link_harness program");
  sites = await startSites(scratch);
  xServer = await startXServer();
  browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    pipe: true,
    timeout: TIMEOUT,
    enableExtensions: [extensionFolder],
    userDataDir: profile,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // Puppeteer's pipe, and the endpoint through which the test desktop's browser launcher hands
      // links over.
      "--remote-debugging-pipe",
      "--remote-debugging-port=0",
      "--host-resolver-rules=MAP *.test 127.0.0.1",
      "--ignore-certificate-errors",
      // Plain http stays plain http: the test sites answer both.
      "--disable-features=HttpsUpgrades",
    ],
  });
  // The extension's worker is running before any page asks it.
  await stopExtensionClock();
  program = startProgram(harnessPath, makeHome(scratch, profile), xServer.display);
  await program.port;
});

after(async () => {
  await browser?.close();
  program?.child.stdin.end();
  xServer?.child.kill();
  sites?.close();
  if (!process.exitCode) rmSync(scratch, { recursive: true, force: true });
});

// --- helpers -----------------------------------------------------------------------------------
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The extension's service worker with its clock stopped: Date.now, the only clock its handler reads,
// gives the moment it was stopped from then on. A worker the browser has started again since is
// stopped anew.
async function stopExtensionClock() {
  const target = await browser.waitForTarget(
    (candidate) => candidate.type() === "service_worker" && candidate.url().endsWith("/background.js"),
    { timeout: TIMEOUT });
  const worker = await target.worker();
  await worker.evaluate(() => {
    if (Date.now.stopped) return;
    const moment = Date.now();
    Date.now = Object.assign(() => moment, { stopped: true });
  });
}

// The promise, or a failure naming what did not happen once TIMEOUT has passed.
function within(what, promise) {
  let timer;
  const expiry = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`not met within ${TIMEOUT} ms: ${what}`)), TIMEOUT);
  });
  return Promise.race([promise, expiry]).finally(() => clearTimeout(timer));
}

// Resolves with the condition's value once it holds: looked at now and on each of the tab's events.
function onTabEvents(tab, events, condition, what) {
  let listener;
  const met = new Promise((resolve) => {
    listener = () => {
      try {
        const value = condition();
        if (value) resolve(value);
      } catch {
        // a frame without an address yet
      }
    };
    for (const event of events) tab.on(event, listener);
    listener();
  });
  return within(what, met).finally(() => {
    for (const event of events) tab.off(event, listener);
  });
}

const tabShows = (tab, address, what = `the tab shows ${address}`) =>
  onTabEvents(tab, ["framenavigated"], () => tab.url() === address, what);

// Runs `watch`, a function of the page that resolves once what it waits for has happened there, in
// the frame's document; a document replaced meanwhile (a navigation) is watched in its place.
function watchFrame(frame, what, watch, ...args) {
  let settled = false;
  const watching = (async () => {
    while (!settled) {
      try {
        return await frame.evaluate(watch, ...args);
      } catch (error) {
        if (!/context was destroyed|Cannot find context/i.test(error.message)) throw error;
      }
    }
    return undefined;
  })();
  return within(what, watching).finally(() => {
    settled = true;
  });
}

// In the page: resolves when the input holds the value (any value, when it is null). The extension
// sends "input" when it fills a field; a document still loading has no inputs, so its load counts too.
function inputHolds(id, value) {
  return new Promise((resolve) => {
    const check = () => {
      const input = document.getElementById(id);
      if (input && (value === null ? input.value !== "" : input.value === value)) resolve(true);
    };
    document.addEventListener("input", check, true);
    document.addEventListener("DOMContentLoaded", check);
    check();
  });
}

// In the Fillgate page: resolves with the outcome's text once there is one.
function outcomeText() {
  return new Promise((resolve) => {
    const check = () => {
      const text = document.getElementById("outcome")?.textContent;
      if (text) resolve(text);
    };
    new MutationObserver(check).observe(document, { subtree: true, childList: true, characterData: true });
    check();
  });
}

// Every input of the frame by its identifier, with its value.
const fieldsOf = (frame) =>
  frame.evaluate(() => Object.fromEntries(Array.from(document.querySelectorAll("input"), (input) => [input.id, input.value])));

const waitUntilFilled = (frame, what) => watchFrame(frame, what, inputHolds, "password", null);

// Opens a card's log-in link as a click on the card does; resolves with the browser's tab once it
// shows the link's page (the Fillgate page has fetched the log-in and gone on).
async function openCardLink(link, userName, password) {
  const known = new Set(browser.targets());
  assert.equal(await program.command("open", link, userName, password), "opened");
  const target = await browser.waitForTarget((candidate) => candidate.type() === "page" && !known.has(candidate),
    { timeout: TIMEOUT });
  const tab = await target.page();
  await tabShows(tab, new URL(link).href);
  return tab;
}

// The extension's page script's world in a frame (a tab's main frame by default): waits until the
// script has run there. A frame of another site runs in a process of its own, with a target of its own.
async function extensionWorld(tab, frame = tab.mainFrame()) {
  const frameTarget = browser.targets().find((target) => target._getTargetInfo().type === "iframe" && target._targetId === frame._id);
  const session = await (frameTarget || tab).createCDPSession();
  const contexts = new Map();
  let arrived;
  const ready = new Promise((resolve) => (arrived = resolve));
  session.on("Runtime.executionContextCreated", ({ context }) => {
    if (context.name !== EXTENSION_NAME || context.auxData?.type !== "isolated") return;
    contexts.set(context.auxData.frameId, context.id);
    if (context.auxData.frameId === frame._id) arrived();
  });
  session.on("Runtime.executionContextsCleared", () => contexts.clear());
  // Enabling reports the worlds already there as well.
  await session.send("Runtime.enable");
  await within(`the page script runs in ${frame.url()}`, ready);
  return {
    async evaluate(expression) {
      const { result, exceptionDetails } = await session.send("Runtime.evaluate",
        { contextId: contexts.get(frame._id), expression, awaitPromise: true, returnByValue: true });
      if (exceptionDetails) throw new Error(exceptionDetails.text + " " + (exceptionDetails.exception?.description || ""));
      return result.value;
    },
  };
}

async function openTab(address) {
  const tab = await browser.newPage();
  await tab.goto(address, { timeout: TIMEOUT });
  return tab;
}

// A tab at the record's own log-in page, filled: the log-in was still held until now.
async function assertStillHeld(link, userName, password) {
  const control = await openTab(new URL("/login", link).href);
  await watchFrame(control.mainFrame(), "the record's own page is filled", inputHolds, "password", password);
  assert.deepEqual(await fieldsOf(control.mainFrame()), { q: "", username: userName, password });
  await control.close();
}

// Leaves one blank tab: a browser whose last tab closes may end.
async function closeAll() {
  const blank = await browser.newPage();
  for (const tab of await browser.pages()) if (tab !== blank) await tab.close();
}

// On failure every open tab is saved as a picture in the scratch folder.
async function step(name, body) {
  try {
    await stopExtensionClock();
    await body();
  } catch (error) {
    for (const [index, tab] of (await browser.pages()).entries()) {
      const file = path.join(scratch, `${name.replace(/\W+/g, "-")}-tab${index}.png`);
      // A background tab draws nothing: each comes to the front for its picture.
      const picture = tab.bringToFront().then(() => tab.screenshot({ path: file }));
      await Promise.race([picture, sleep(10000)]).catch(() => {});
      console.error(`screenshot: ${file} (${tab.url()})`);
    }
    throw error;
  } finally {
    await closeAll();
  }
}

// Clicks the form's button in the tab, brought to the front first (a background tab takes no clicks).
async function submit(tab, button = "#submit") {
  await tab.bringToFront();
  await Promise.all([tab.waitForNavigation({ waitUntil: "load", timeout: TIMEOUT }), tab.click(button)]);
}

// --- the card's link, opened by the program ----------------------------------------------------

test("a card's log-in link opens the site through the program and its log-in form is filled, never submitted", async () => {
  await step("card-link", async () => {
    sites.posted.length = 0;
    const tab = await openCardLink("http://bank.test/login", "ann@example.com", "pässword 1");
    await waitUntilFilled(tab.mainFrame(), "the form is filled");
    assert.deepEqual(await fieldsOf(tab.mainFrame()), { q: "", username: "ann@example.com", password: "pässword 1" });
    assert.equal(sites.posted.length, 0);
    await submit(tab);
    assert.deepEqual(sites.posted, [{ origin: "http://bank.test", path: "/login",
      fields: { q: "", username: "ann@example.com", password: "pässword 1" } }]);
    assert.equal(await program.command("count"), "0");
  });
});

// --- where a log-in goes -------------------------------------------------------------------------
// Each row opens a card whose link is a page without a form, then, while the extension holds the
// log-in, a page of another address in a new tab. A page that must not be filled is checked once
// the record's own log-in page has been filled after it (the log-in was there to be taken).
const EMPTY = { q: "", username: "", password: "" };
const pagesTable = [
  { what: "another port", link: "http://bank.test/welcome", page: "http://bank.test:8080/login", filled: false },
  { what: "https on the default port for a record of http (an upgrade)", link: "http://bank.test/welcome",
    page: "https://bank.test/login", filled: true },
  { what: "https on another port for a record of http", link: "http://bank.test/welcome", page: "https://bank.test:8443/login",
    filled: false },
  { what: "plain http for a record of https", link: "https://bank.test/welcome", page: "http://bank.test/login", filled: false },
  { what: "https on another port for a record of https", link: "https://bank.test/welcome", page: "https://bank.test:8443/login",
    filled: false },
  { what: "a subdomain, same scheme and port", link: "http://bank.test/welcome", page: "http://login.bank.test/login", filled: true },
  { what: "another site", link: "http://bank.test/welcome", page: "http://other.test/login", filled: false },
  { what: "a frame of the record's origin in a page of its origin", link: "http://bank.test/welcome",
    page: "http://bank.test/frame?src=/login", frame: "/login", filled: true },
  { what: "a frame of the record's origin in another site's page", link: "http://bank.test/welcome",
    page: "http://other.test/frame?src=http://bank.test/login", frame: "/login", filled: false },
];

for (const row of pagesTable) {
  test(`${row.filled ? "filled" : "not filled"}: ${row.what}`, async () => {
    await step(row.what, async () => {
      const userName = "bob";
      const password = "s3cret 2";
      await openCardLink(row.link, userName, password);
      const tab = await openTab(row.page);
      const frame = row.frame
        ? await onTabEvents(tab, ["frameattached", "framenavigated"],
          () => tab.frames().find((candidate) => new URL(candidate.url()).pathname === row.frame), "the frame")
        : tab.mainFrame();
      if (row.filled) {
        await waitUntilFilled(frame, `${row.page} is filled`);
        assert.deepEqual(await fieldsOf(frame), { q: "", username: userName, password });
        return;
      }
      // The page script has run where the form is.
      await extensionWorld(tab, frame);
      await assertStillHeld(row.link, userName, password);
      assert.deepEqual(await fieldsOf(frame), EMPTY);
    });
  });
}

// --- which form of a page ------------------------------------------------------------------------

test("a page with a sign-up form before the log-in form: only the log-in form is filled", async () => {
  await step("sign-up-first", async () => {
    const tab = await openCardLink("http://bank.test/signup-then-login", "carl", "pw 3");
    await waitUntilFilled(tab.mainFrame(), "the log-in form is filled");
    assert.deepEqual(await fieldsOf(tab.mainFrame()), {
      "new-username": "", "new-password": "", "new-password-again": "", q: "", username: "carl", password: "pw 3",
    });
  });
});

test("a page with an unmarked sign-up form before the log-in form: only the log-in form is filled", async () => {
  await step("unmarked-sign-up-first", async () => {
    const tab = await openCardLink("http://bank.test/unmarked-signup-then-login", "cleo", "pw 3b");
    await waitUntilFilled(tab.mainFrame(), "the log-in form is filled");
    assert.deepEqual(await fieldsOf(tab.mainFrame()), {
      "join-email": "", "join-password": "", q: "", username: "cleo", password: "pw 3b",
    });
  });
});

for (const address of ["http://bank.test/signup", "http://bank.test/unmarked-signup", "http://bank.test/new-password"]) {
  test(`a page with only a sign-up form, or only a new-password field, is not filled: ${address}`, async () => {
    await step(address, async () => {
      const tab = await openCardLink(address, "dana", "pw 4");
      await extensionWorld(tab);
      await assertStillHeld(address, "dana", "pw 4");
      for (const value of Object.values(await fieldsOf(tab.mainFrame()))) assert.equal(value, "");
    });
  });
}

// Sign-up forms that say so only in plain words (a heading, a button that is no submit button, no
// form element, a second button that signs in): alone on a page they get nothing; before the log-in
// form, the log-in form is filled.
for (const shape of Object.keys(signUpShapes)) {
  test(`a sign-up form (${shape}) alone is not filled`, async () => {
    await step(`join-${shape}`, async () => {
      const address = `http://bank.test/join/${shape}`;
      const tab = await openCardLink(address, "kim", "pw 11");
      await extensionWorld(tab);
      await assertStillHeld(address, "kim", "pw 11");
      for (const value of Object.values(await fieldsOf(tab.mainFrame()))) assert.equal(value, "");
    });
  });
  test(`a sign-up form (${shape}) before the log-in form: the log-in form is filled`, async () => {
    await step(`join-${shape}-then-login`, async () => {
      const tab = await openCardLink(`http://bank.test/join/${shape}/then-login`, "lee", "pw 12");
      await waitUntilFilled(tab.mainFrame(), "the log-in form is filled");
      const { q, username, password, ...joinFields } = await fieldsOf(tab.mainFrame());
      assert.deepEqual({ q, username, password }, { q: "", username: "lee", password: "pw 12" });
      for (const value of Object.values(joinFields)) assert.equal(value, "");
    });
  });
}

// --- where the form posts --------------------------------------------------------------------------

test("a log-in form that posts to another site is not filled", async () => {
  await step("foreign-action", async () => {
    const tab = await openCardLink("http://bank.test/foreign-action", "max", "pw 13");
    await extensionWorld(tab);
    await assertStillHeld("http://bank.test/foreign-action", "max", "pw 13");
    assert.deepEqual(await fieldsOf(tab.mainFrame()), EMPTY);
  });
});

// What the page's markup may do once the form is filled; each sends the form to other.test.
const redirections = [
  { what: "its action changed to another site",
    change: () => document.querySelector("form").setAttribute("action", "http://other.test/login") },
  { what: "a base address of another site added to the page (its action is relative)",
    change: () => document.head.insertAdjacentHTML("beforeend", "<base href='http://other.test/'>") },
  { what: "a submit button added that sends it to another site", button: "#elsewhere",
    change: () => document.querySelector("form").insertAdjacentHTML("beforeend",
      "<button type='submit' id='elsewhere' formaction='http://other.test/login'>Log in</button>") },
];

for (const { what, change, button } of redirections) {
  test(`a filled log-in form sent to another site after the fill carries no log-in: ${what}`, async () => {
    await step(`redirected: ${what}`, async () => {
      sites.posted.length = 0;
      const tab = await openCardLink("http://bank.test/login", "nat", "pw 14");
      await waitUntilFilled(tab.mainFrame(), "the form is filled");
      await tab.evaluate(change);
      await submit(tab, button);
      assert.deepEqual(sites.posted, [{ origin: "http://other.test", path: "/login", fields: { q: "", username: "", password: "" } }]);
    });
  });
}

test("a log-in form that appears after the page has loaded is filled", async () => {
  await step("late-form", async () => {
    const tab = await openCardLink("http://bank.test/late", "erin", "pw 5");
    // The page script has had the log-in and found no form: a second answer in its world shows it
    // was answered (a listener there hears what the script hears).
    const world = await extensionWorld(tab);
    await world.evaluate(`new Promise((resolve) => {
      chrome.runtime.onMessage.addListener((message) => { if (message.name === "callbackGetLoginInfoForPage") resolve(); });
      chrome.runtime.sendMessage({ name: "fillInFormIfLoginInfoForPage", userInfo: {} });
    })`);
    assert.deepEqual(await fieldsOf(tab.mainFrame()), {});
    await tab.evaluate(() => addLoginForm()); // eslint-disable-line no-undef
    await waitUntilFilled(tab.mainFrame(), "the late form is filled");
    assert.deepEqual(await fieldsOf(tab.mainFrame()), { q: "", username: "erin", password: "pw 5" });
  });
});

// --- messages from other pages -------------------------------------------------------------------

test("messages from a page of another origin neither change, nor get, nor fetch the log-in", async () => {
  await step("other-origin-messages", async () => {
    await openCardLink("http://bank.test/welcome", "fay", "pw 6");
    // A record the other page knows the address of, as if it had guessed it.
    const address = new URL(await program.command("record", "http://other.test/login", "mallory", "stolen"));
    const other = await openTab("http://other.test/welcome");
    const world = await extensionWorld(other);
    // Sent from the extension's own script world in that page: what a page could make its renderer send.
    await world.evaluate(`(() => {
      globalThis.heard = [];
      chrome.runtime.onMessage.addListener((message) => { globalThis.heard.push(message.name); });
      for (const name of ["setTwoPageLogin", "removeLoginInfo", "fillInFormIfLoginInfoForPage"])
        chrome.runtime.sendMessage({ name, userInfo: {} });
      chrome.runtime.sendMessage({ name: "getFillgateInfoFromKestrin",
        userInfo: { port: ${JSON.stringify(address.searchParams.get("a"))}, id: ${JSON.stringify(address.searchParams.get("b"))} } });
    })()`);
    // The log-in is still there and still the card's; the other record was not fetched.
    await assertStillHeld("http://bank.test/welcome", "fay", "pw 6");
    assert.equal(await program.command("count"), "1");
    assert.deepEqual(await world.evaluate("globalThis.heard"), []);
    // The unused record expires.
    assert.equal(await program.command("advance", "46"), "ok");
  });
});

// --- the Fillgate page and the two-page log-in ----------------------------------------------------

test("the same Fillgate page again finds no log-in and stays", async () => {
  await step("again", async () => {
    const address = await program.command("record", "http://bank.test/welcome", "gil", "pw 7");
    const tab = await openTab(address);
    await tabShows(tab, "http://bank.test/welcome", "the site opens");
    await tab.goto(address);
    const outcome = await watchFrame(tab.mainFrame(), "an outcome", outcomeText);
    assert.match(outcome, /not found/);
    assert.equal(tab.url(), address);
    assert.equal(await tab.evaluate(() => document.documentElement.hasAttribute("data-kestrin-extension")), true);
  });
});

test("a record older than 45 seconds is not found", async () => {
  await step("expired", async () => {
    const address = await program.command("record", "http://bank.test/login", "hal", "pw 8");
    assert.equal(await program.command("advance", "46"), "ok");
    const tab = await openTab(address);
    const outcome = await watchFrame(tab.mainFrame(), "an outcome", outcomeText);
    assert.match(outcome, /not found/);
    assert.equal(tab.url(), address);
  });
});

test("a two-page log-in fills the user name, then the password; another site is not filled meanwhile", async () => {
  await step("two-page", async () => {
    sites.posted.length = 0;
    const tab = await openCardLink("http://bank.test/two/user", "ivy", "pw 9");
    await watchFrame(tab.mainFrame(), "the user name is filled", inputHolds, "username", "ivy");

    const other = await openTab("http://other.test/login");
    await extensionWorld(other);

    await submit(tab);
    assert.equal(new URL(tab.url()).pathname, "/two/password");
    await watchFrame(tab.mainFrame(), "the password is filled", inputHolds, "password", "pw 9");
    await submit(tab);
    assert.deepEqual(sites.posted, [
      { origin: "http://bank.test", path: "/two/user", fields: { username: "ivy" } },
      { origin: "http://bank.test", path: "/two/password", fields: { password: "pw 9" } },
    ]);
    assert.deepEqual(await fieldsOf(other.mainFrame()), EMPTY);

    // The log-in was removed once the password was filled: a page that asks next gets nothing,
    // which shows once the next log-in has gone round.
    const again = await openTab("http://bank.test/two/password");
    await extensionWorld(again);
    const next = await openCardLink("http://bank.test/login", "jay", "pw 10");
    await watchFrame(next.mainFrame(), "the next log-in is filled", inputHolds, "password", "pw 10");
    assert.deepEqual(await fieldsOf(again.mainFrame()), { password: "" });
  });
});
