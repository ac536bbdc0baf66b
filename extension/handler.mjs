// The extension's message handler: fetches a one-time log-in record from the Kestrin
// application's Fillgate server, keeps it for 8 seconds and hands it to the pages of its origin.
// Plain logic; the service worker injects the clock, fetch, the reply sender, the scheduler and
// the extension's own origin.
// Every step reads and writes the state without an await in between, so a fetch completion and
// a fill request never interleave inside one step.

export const STORED_LOGIN_LIFETIME_MS = 8000;
export const FILL_REQUEST_SPACING_MS = 100;

// A page is {tabId, frameId, url, origin}: the sending frame as the browser names it (origin may be
// missing; the url's then counts). Replies go back to it through send(page, name, userInfo).
export function createHandler({ now, fetch, send, schedule, extensionOrigin }) {
  // Before any fetch the empty dictionary is the stored log-in; its expiry is set when first used.
  let storedLogin = {};
  let expiry = null;
  let lastFillRequest = null;

  function getFillgateInfoFromKestrin(page, userInfo) {
    const address = recordAddress(page, userInfo);
    if (!address) return;
    fetch(address, { cache: "no-store", credentials: "omit" }).then(
      async (response) => {
        if (!response) return;
        let bytes;
        try {
          bytes = await response.arrayBuffer();
        } catch (error) {
          cannotContactKestrin(page, error);
          return;
        }
        storeAnswer(page, bytes);
      },
      (error) => cannotContactKestrin(page, error),
    );
  }

  function storeAnswer(page, bytes) {
    let text;
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch (error) {
      cannotContactKestrin(page, error);
      return;
    }
    const login = text.split("\0");
    // The server's not-found text is no record: only url, user name and password are.
    if (login.length !== 3) {
      send(page, "callbackGetFillgateInfoFromKestrinAndStore", { url: "", status: "notfound" });
      return;
    }
    storedLogin = { login, twoPageLogin: false };
    expiry = now() + STORED_LOGIN_LIFETIME_MS;
    send(page, "callbackGetFillgateInfoFromKestrinAndStore", { url: login[0], status: "ok" });
  }

  function cannotContactKestrin(page, error) {
    console.warn("Kestrin Fillgate: cannot fetch the log-in:", String(error && error.message ? error.message : error));
    send(page, "callbackGetFillgateInfoFromKestrinAndStore", { url: "", status: "cannotcontactkestrin" });
  }

  function fillInFormIfLoginInfoForPage(page) {
    if (!storedLogin) return;
    // A log-in goes only to pages of its own origin; other pages are not even counted.
    if (storedLogin.login && !mayReceiveLogin(pageOrigin(page), storedLogin.login[0])) return;
    const time = now();
    // A last request later than now (the clock was set back) counts as 0 ms ago.
    const sinceLast = lastFillRequest === null ? 0 : Math.max(0, Math.floor(time - lastFillRequest));
    if (expiry === null) {
      expiry = time + 1; // first use: the moment just after this request was taken
    }
    if (!(time < expiry)) {
      storedLogin = null;
    } else if (lastFillRequest !== null && sinceLast < FILL_REQUEST_SPACING_MS) {
      const snapshot = structuredClone(storedLogin);
      schedule(() => send(page, "callbackGetLoginInfoForPage", snapshot), FILL_REQUEST_SPACING_MS);
    } else {
      send(page, "callbackGetLoginInfoForPage", structuredClone(storedLogin));
    }
    lastFillRequest = time;
  }

  // Messages that change the stored log-in come only from the extension's own pages and from
  // pages that may receive it: another site cannot mark it or throw it away.
  function isTrusted(page) {
    if (extensionOrigin && page && page.origin === extensionOrigin) return true;
    return Boolean(storedLogin && storedLogin.login && mayReceiveLogin(pageOrigin(page), storedLogin.login[0]));
  }

  function setTwoPageLogin(page) {
    if (!storedLogin || !isTrusted(page)) return;
    storedLogin.twoPageLogin = true;
    send(page, "callbackSetTwoPageLogin", { response: "ok" });
  }

  function removeLoginInfo(page) {
    if (!isTrusted(page)) return;
    storedLogin = null;
    lastFillRequest = null;
  }

  return {
    handleMessage(name, page, userInfo) {
      switch (name) {
        case "getFillgateInfoFromKestrin":
          return getFillgateInfoFromKestrin(page, userInfo);
        case "fillInFormIfLoginInfoForPage":
          return fillInFormIfLoginInfoForPage(page);
        case "setTwoPageLogin":
          return setTwoPageLogin(page);
        case "removeLoginInfo":
          return removeLoginInfo(page);
        default:
          return undefined;
      }
    },
  };
}

// The record's address on the Fillgate server, or null when the values or the asking page are
// not those of a Fillgate page: the port must be 1-65535 in decimal, the identifier 1-16
// hexadecimal digits, and the page http://127.0.0.1:<port>/fillgate.html itself, in the top frame
// of its tab (another site could frame it to spend the user's record).
export function recordAddress(page, userInfo) {
  if (!userInfo || typeof userInfo !== "object") return null;
  const { port, id } = userInfo;
  if (typeof port !== "string" || typeof id !== "string") return null;
  if (!/^[1-9][0-9]{0,4}$/.test(port) || Number(port) > 65535) return null;
  if (!/^[0-9a-fA-F]{1,16}$/.test(id)) return null;
  const pageUrl = parseUrl(page && page.url);
  if (
    !pageUrl ||
    page.frameId !== 0 ||
    pageUrl.protocol !== "http:" ||
    pageUrl.hostname !== "127.0.0.1" ||
    (pageUrl.port || "80") !== port ||
    pageUrl.pathname !== "/fillgate.html"
  )
    return null;
  return "http://127.0.0.1:" + port + "/getFillgateInfo/" + id;
}

// True when a page of the origin may receive the log-in of a record for the address: the same
// scheme, port and host, or a sub- or parent domain of the host; or a record of plain http on the
// default port and a page of such a host over https on the default port (an upgrade). Never from
// https to plain http, where anyone on the way could read it.
export function mayReceiveLogin(pageOriginText, recordAddress) {
  const page = parseUrl(pageOriginText);
  const record = parseUrl(recordAddress);
  if (!page || !record || !isWeb(page) || !isWeb(record)) return false;
  if (!relatedHosts(page.hostname, record.hostname)) return false;
  if (page.protocol === record.protocol) return page.port === record.port;
  // URL leaves the port empty when it is the scheme's default.
  return record.protocol === "http:" && page.protocol === "https:" && record.port === "" && page.port === "";
}

// Equal hosts, or a host and one of its parent domains. A parent must have two labels at least
// ("example", "test" or "localhost" would take every site under it; a trailing dot, the root, is
// no label) and addresses match only themselves.
function relatedHosts(a, b) {
  if (a === b) return true;
  if (isAddress(a) || isAddress(b)) return false;
  const [longer, shorter] = a.length > b.length ? [a, b] : [b, a];
  return shorter.replace(/\.$/, "").includes(".") && longer.endsWith("." + shorter);
}

// URL writes IPv4 addresses as four decimal numbers and IPv6 ones in brackets.
function isAddress(host) {
  return host.startsWith("[") || /^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$/.test(host);
}

function isWeb(url) {
  return (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "";
}

// The sender's origin as the browser reports it; its address where there is none.
function pageOrigin(page) {
  if (!page) return null;
  return typeof page.origin === "string" ? page.origin : page.url;
}

function parseUrl(text) {
  if (typeof text !== "string") return null;
  try {
    return new URL(text);
  } catch {
    return null;
  }
}
