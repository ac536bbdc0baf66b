// The message handler with a fake clock, fake fetch, a reply recorder and a fake scheduler.
import { test } from "node:test";
import assert from "node:assert/strict";

import { createHandler, mayReceiveLogin, recordAddress } from "../../handler.mjs";

const FILLGATE_PAGE = { tabId: 1, frameId: 0, url: "http://127.0.0.1:8076/fillgate.html?a=8076&b=1f" };
const SITE_PAGE = { tabId: 2, frameId: 0, url: "https://a.example/login" };
const RECORD = "https://a.example/login\0b\0c";
const STORED = { login: ["https://a.example/login", "b", "c"], twoPageLogin: false };
const EXTENSION_ORIGIN = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";

// The handler with everything around it faked; the clock starts at a round number.
function world() {
  const w = {
    time: 1_000_000,
    replies: [],
    requests: [],
    timers: [],
    answer: { data: RECORD },
  };
  w.handler = createHandler({
    now: () => w.time,
    fetch: (address, init) => {
      w.requests.push({ address, init });
      const answer = w.answer;
      if (answer.error) return Promise.reject(new Error(answer.error));
      if (answer.nothing) return Promise.resolve(undefined);
      const bytes = typeof answer.data === "string" ? new TextEncoder().encode(answer.data) : answer.data;
      return Promise.resolve({ arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) });
    },
    send: (page, name, userInfo) => w.replies.push({ at: w.time, tab: page.tabId, name, userInfo: structuredClone(userInfo) }),
    schedule: (callback, delay) => w.timers.push({ due: w.time + delay, callback }),
    extensionOrigin: EXTENSION_ORIGIN,
  });
  w.send = (name, page, userInfo) => w.handler.handleMessage(name, page, userInfo);
  // Fetches the record the fake server holds and lets the completion run.
  w.fetch = async (page = FILLGATE_PAGE, userInfo = { port: "8076", id: "1f" }) => {
    w.send("getFillgateInfoFromKestrin", page, userInfo);
    await new Promise((resolve) => setImmediate(resolve));
  };
  w.fill = (page = SITE_PAGE) => w.send("fillInFormIfLoginInfoForPage", page, {});
  // Moves the clock and runs the timers that fall due.
  w.advance = (ms) => {
    const until = w.time + ms;
    for (;;) {
      w.timers.sort((x, y) => x.due - y.due);
      if (!w.timers.length || w.timers[0].due > until) break;
      const timer = w.timers.shift();
      w.time = timer.due;
      timer.callback();
    }
    w.time = until;
  };
  w.names = () => w.replies.map((r) => r.name);
  w.clear = () => w.replies.splice(0);
  return w;
}

const cases = [
  ["a fetch stores the record and replies ok", async (w) => {
    await w.fetch();
    assert.deepEqual(w.requests, [{ address: "http://127.0.0.1:8076/getFillgateInfo/1f", init: { cache: "no-store", credentials: "omit" } }]);
    assert.deepEqual(w.replies, [{ at: w.time, tab: 1, name: "callbackGetFillgateInfoFromKestrinAndStore", userInfo: { url: "https://a.example/login", status: "ok" } }]);
    w.clear();
    w.fill();
    assert.deepEqual(w.replies, [{ at: w.time, tab: 2, name: "callbackGetLoginInfoForPage", userInfo: STORED }]);
  }],
  ["a fill request 5 s after the fetch gets the log-in; 9 s after none, and it is cleared", async (w) => {
    await w.fetch();
    w.clear();
    w.advance(5000);
    w.fill();
    assert.deepEqual(w.names(), ["callbackGetLoginInfoForPage"]);
    w.advance(4000);
    w.fill();
    w.advance(1000);
    w.fill();
    assert.equal(w.replies.length, 1);
  }],
  ["fill requests 30 ms apart: the second is answered 100 ms later with the log-in as it was", async (w) => {
    await w.fetch();
    w.clear();
    w.fill();
    w.advance(30);
    w.fill();
    const scheduledAt = w.time;
    w.send("setTwoPageLogin", SITE_PAGE);
    w.advance(200);
    assert.deepEqual(w.replies.map((r) => [r.name, r.at]), [
      ["callbackGetLoginInfoForPage", scheduledAt - 30],
      ["callbackSetTwoPageLogin", scheduledAt],
      ["callbackGetLoginInfoForPage", scheduledAt + 100],
    ]);
    assert.deepEqual(w.replies[2].userInfo, STORED);
  }],
  ["fill requests 150 ms apart are both answered at once", async (w) => {
    await w.fetch();
    w.clear();
    w.fill();
    w.advance(150);
    w.fill();
    assert.deepEqual(w.replies.map((r) => r.at), [w.time - 150, w.time]);
    assert.equal(w.timers.length, 0);
  }],
  ["after removeLoginInfo no reply; a new fetch stores again", async (w) => {
    await w.fetch();
    w.send("removeLoginInfo", SITE_PAGE);
    w.clear();
    w.fill();
    assert.equal(w.replies.length, 0);
    await w.fetch();
    w.clear();
    w.fill();
    assert.deepEqual(w.replies[0].userInfo, STORED);
  }],
  ["setTwoPageLogin after a fetch marks the log-in and replies ok", async (w) => {
    await w.fetch();
    w.clear();
    w.send("setTwoPageLogin", SITE_PAGE);
    assert.deepEqual(w.replies, [{ at: w.time, tab: 2, name: "callbackSetTwoPageLogin", userInfo: { response: "ok" } }]);
    w.advance(500);
    w.fill();
    assert.deepEqual(w.replies[1].userInfo, { ...STORED, twoPageLogin: true });
  }],
  ["setTwoPageLogin with nothing stored is not answered", async (w) => {
    w.send("removeLoginInfo", SITE_PAGE);
    w.send("setTwoPageLogin", SITE_PAGE);
    assert.equal(w.replies.length, 0);
  }],
  ["a new fetch resets the flag and the 8 seconds but not the last fill time", async (w) => {
    await w.fetch();
    w.send("setTwoPageLogin", SITE_PAGE);
    w.advance(7000);
    w.fill();
    w.advance(50);
    await w.fetch();
    w.clear();
    w.fill(); // 50 ms after the last one: delayed
    w.advance(100);
    assert.deepEqual(w.replies.map((r) => [r.name, r.userInfo]), [["callbackGetLoginInfoForPage", STORED]]);
    w.advance(7000); // 15 s after the first fetch, 7.1 s after the second
    w.fill();
    assert.equal(w.replies.length, 2);
  }],
  ["a fetch error replies cannotcontactkestrin and keeps the stored log-in", async (w) => {
    await w.fetch();
    w.answer = { error: "connection refused" };
    w.clear();
    await w.fetch();
    assert.deepEqual(w.replies, [{ at: w.time, tab: 1, name: "callbackGetFillgateInfoFromKestrinAndStore", userInfo: { url: "", status: "cannotcontactkestrin" } }]);
    w.advance(1000);
    w.fill();
    assert.deepEqual(w.replies[1].userInfo, STORED);
  }],
  ["a completion with neither data nor error does nothing", async (w) => {
    w.answer = { nothing: true };
    await w.fetch();
    assert.equal(w.replies.length, 0);
  }],
  ["message names are compared exactly", async (w) => {
    w.send("GetFillgateInfoFromKestrin", FILLGATE_PAGE, { port: "8076", id: "1f" });
    w.send("FillInFormIfLoginInfoForPage", SITE_PAGE, {});
    await new Promise((resolve) => setImmediate(resolve));
    assert.equal(w.requests.length, 0);
    assert.equal(w.replies.length, 0);
  }],
  ["before any fetch the first fill request gets the empty dictionary", async (w) => {
    w.fill();
    assert.deepEqual(w.replies, [{ at: w.time, tab: 2, name: "callbackGetLoginInfoForPage", userInfo: {} }]);
    w.advance(1000);
    w.fill();
    assert.equal(w.replies.length, 1);
  }],
  ["the log-in goes only to pages of its own origin", async (w) => {
    await w.fetch();
    w.clear();
    for (const url of ["https://evil.example/login", "https://a.example.evil.example/", "https://xa.example/",
      "http://a.example/login", "https://a.example:8443/login", "about:blank", "not a url"])
      w.fill({ tabId: 3, frameId: 0, url });
    // The browser's origin of the frame counts, not its address (an about:blank frame).
    w.fill({ tabId: 3, frameId: 2, url: "https://a.example/login", origin: "https://evil.example" });
    w.fill({ tabId: 3, frameId: 2, url: "https://a.example/login", origin: "null" });
    assert.equal(w.replies.length, 0);
    // Other pages set no last fill time: the next page of the origin is answered at once.
    for (const page of [{ url: "https://a.example:443/x" }, { url: "https://login.a.example/x" },
      { url: "about:blank", origin: "https://A.EXAMPLE" }]) {
      w.advance(200);
      w.fill({ tabId: 4, frameId: 1, ...page });
    }
    assert.deepEqual(w.replies.map((r) => r.at), [w.time - 400, w.time - 200, w.time]);
  }],
  ["a subdomain record is handed to its parent domain", async (w) => {
    w.answer = { data: "https://www.bank.example/\0u\0p" };
    await w.fetch();
    w.clear();
    w.fill({ tabId: 5, frameId: 0, url: "https://bank.example/signin" });
    assert.equal(w.replies.length, 1);
  }],
  ["setTwoPageLogin and removeLoginInfo from another origin change nothing", async (w) => {
    await w.fetch();
    w.clear();
    for (const page of [{ url: "https://evil.example/" }, { url: "http://a.example/" }, { url: "https://a.example:444/" },
      { url: "https://a.example/", origin: "https://evil.example" }, { url: "chrome-extension://other/x.html", origin: "chrome-extension://other" }, {}]) {
      w.send("setTwoPageLogin", { tabId: 6, frameId: 0, ...page });
      w.send("removeLoginInfo", { tabId: 6, frameId: 0, ...page });
    }
    assert.deepEqual(w.replies, []);
    w.advance(200);
    w.fill();
    assert.deepEqual(w.replies.map((r) => r.userInfo), [STORED]);
  }],
  ["the extension's own pages may mark and remove the log-in", async (w) => {
    await w.fetch();
    w.clear();
    const ownPage = { frameId: 0, url: EXTENSION_ORIGIN + "/page.html", origin: EXTENSION_ORIGIN };
    w.send("setTwoPageLogin", ownPage);
    assert.deepEqual(w.names(), ["callbackSetTwoPageLogin"]);
    w.send("removeLoginInfo", ownPage);
    w.advance(200);
    w.fill();
    assert.equal(w.replies.length, 1);
  }],
  ["the not-found text is not stored and replies notfound", async (w) => {
    await w.fetch();
    for (const data of ["login info not found or already used", "", "a\0b", "a\0b\0c\0d"]) {
      w.answer = { data };
      w.clear();
      await w.fetch();
      assert.deepEqual(w.replies, [{ at: w.time, tab: 1, name: "callbackGetFillgateInfoFromKestrinAndStore", userInfo: { url: "", status: "notfound" } }], JSON.stringify(data));
    }
    w.clear();
    w.advance(200);
    w.fill();
    assert.deepEqual(w.replies[0].userInfo, STORED);
  }],
  ["refused record requests make no request and get no reply", async (w) => {
    const refused = [
      [FILLGATE_PAGE, undefined],
      [FILLGATE_PAGE, {}],
      [FILLGATE_PAGE, { port: "8076" }],
      [FILLGATE_PAGE, { id: "1f" }],
      [FILLGATE_PAGE, { port: 8076, id: "1f" }],
      [FILLGATE_PAGE, { port: "8076", id: 31 }],
      [FILLGATE_PAGE, { port: "80@other.example", id: "1f" }],
      [FILLGATE_PAGE, { port: "8076/x", id: "1f" }],
      [FILLGATE_PAGE, { port: "0", id: "1f" }],
      [FILLGATE_PAGE, { port: "65536", id: "1f" }],
      [FILLGATE_PAGE, { port: "08076", id: "1f" }],
      [FILLGATE_PAGE, { port: " 8076", id: "1f" }],
      [FILLGATE_PAGE, { port: "8076", id: "" }],
      [FILLGATE_PAGE, { port: "8076", id: "1f?x" }],
      [FILLGATE_PAGE, { port: "8076", id: "../x" }],
      [FILLGATE_PAGE, { port: "8076", id: "12345678901234567" }],
      [FILLGATE_PAGE, { port: "8077", id: "1f" }],
      [{ tabId: 1, frameId: 0, url: "https://evil.example/fillgate.html" }, { port: "8076", id: "1f" }],
      [{ tabId: 1, frameId: 0, url: "http://localhost:8076/fillgate.html" }, { port: "8076", id: "1f" }],
      [{ tabId: 1, frameId: 0, url: "http://127.0.0.1:8076/other.html" }, { port: "8076", id: "1f" }],
      [{ tabId: 1, frameId: 0, url: "https://127.0.0.1:8076/fillgate.html" }, { port: "8076", id: "1f" }],
      [{ tabId: 1, frameId: 3, url: FILLGATE_PAGE.url }, { port: "8076", id: "1f" }],
      [{ tabId: 1, url: FILLGATE_PAGE.url }, { port: "8076", id: "1f" }],
    ];
    for (const [page, userInfo] of refused) w.send("getFillgateInfoFromKestrin", page, userInfo);
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(w.requests, []);
    assert.deepEqual(w.replies, []);
  }],
  ["accepted record requests", async (w) => {
    await w.fetch(FILLGATE_PAGE, { port: "8076", id: "FEDCBA9876543210" });
    await w.fetch({ tabId: 1, frameId: 0, url: "http://127.0.0.1/fillgate.html?a=80&b=1" }, { port: "80", id: "1" });
    await w.fetch({ tabId: 1, frameId: 0, url: "http://127.0.0.1:65535/fillgate.html#x" }, { port: "65535", id: "a" });
    assert.deepEqual(w.requests.map((r) => r.address), [
      "http://127.0.0.1:8076/getFillgateInfo/FEDCBA9876543210",
      "http://127.0.0.1:80/getFillgateInfo/1",
      "http://127.0.0.1:65535/getFillgateInfo/a",
    ]);
  }],
  ["the clock set back delays the reply by 100 ms", async (w) => {
    await w.fetch();
    w.clear();
    w.fill();
    w.time -= 5000;
    w.fill();
    assert.equal(w.replies.length, 1);
    w.advance(100);
    assert.equal(w.replies.length, 2);
  }],
  ["an answer that is not UTF-8 is not stored", async (w) => {
    w.answer = { data: new Uint8Array([0x61, 0, 0xff, 0, 0x63]) };
    await w.fetch();
    assert.deepEqual(w.replies.map((r) => r.userInfo), [{ url: "", status: "cannotcontactkestrin" }]);
    w.clear();
    w.fill();
    assert.deepEqual(w.replies[0].userInfo, {});
  }],
];

for (const [name, run] of cases) test(name, () => run(world()));

test("mayReceiveLogin: the record's origin, its sub- and parent domains, and the upgrade to https", () => {
  const table = [
    // page origin, record address, may receive
    ["http://bank.test", "http://bank.test/login", true],
    ["http://bank.test:80", "http://bank.test/", true],
    ["https://bank.test", "https://bank.test:443/x", true],
    ["http://bank.test:18182", "http://bank.test:18181/", false],
    ["http://bank.test", "http://bank.test:18181/", false],
    ["https://bank.test:18443", "https://bank.test/", false],
    // never from https to http
    ["http://bank.test", "https://bank.test/", false],
    ["http://bank.test:443", "https://bank.test/", false],
    // http on the default port may go to https on the default port, nowhere else
    ["https://bank.test", "http://bank.test/", true],
    ["https://login.bank.test", "http://bank.test/", true],
    ["https://bank.test:18443", "http://bank.test/", false],
    ["https://bank.test", "http://bank.test:18181/", false],
    ["https://bank.test:18181", "http://bank.test:18181/", false],
    // sub- and parent domains with the same scheme and port
    ["https://login.a.example", "https://a.example/", true],
    ["https://a.example", "https://www.a.example/", true],
    ["https://x.y.a.example", "https://a.example/", true],
    ["https://login.a.example:444", "https://a.example/", false],
    ["https://ba.example", "https://a.example/", false],
    ["https://a.example", "https://b.example/", false],
    ["https://a.example.evil.example", "https://a.example/", false],
    // a parent of one label takes no log-in of the sites under it, nor they its
    ["https://example", "https://a.example/", false],
    ["https://a.localhost", "https://localhost/", false],
    ["https://localhost", "https://localhost/", true],
    // a trailing dot (the root) is no label: "test." has one
    ["https://test.", "https://bank.test./", false],
    ["https://bank.test.", "https://test./", false],
    ["https://login.bank.test.", "https://bank.test./", true],
    // addresses only match themselves
    ["http://127.0.0.1:3000", "http://127.0.0.1:3000/", true],
    ["http://localhost:3000", "http://127.0.0.1:3000/", false],
    ["http://0.0.1", "http://10.0.0.1/", false],
    ["http://[::1]:3000", "http://[::1]:3000/", true],
    // not web pages
    ["https://a.example", "a.example", false],
    ["file:///tmp/x", "file:///tmp/x", false],
    ["null", "https://a.example/", false],
    ["chrome-extension://abc", "https://a.example/", false],
    ["https://a.example", "ftp://a.example/", false],
  ];
  for (const [page, record, expected] of table) assert.equal(mayReceiveLogin(page, record), expected, `${page} ${record}`);
});

test("recordAddress refuses a page without an address", () => {
  assert.equal(recordAddress(undefined, { port: "8076", id: "1" }), null);
  assert.equal(recordAddress({ url: 5 }, { port: "8076", id: "1" }), null);
});
