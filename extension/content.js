// The extension's page script. On the Kestrin Fillgate page it asks the extension to fetch the
// log-in record and then opens the site; on every other page, and in frames of the page's own
// origin, it asks for the stored log-in and fills the page's log-in form with it (it never
// submits). A form that appears later is filled while the extension still holds the log-in.
(() => {
  "use strict";

  // How long the extension holds a log-in after fetching it: no form can be filled later.
  const STORED_LOGIN_LIFETIME_MS = 8000;

  const send = (name, userInfo) => chrome.runtime.sendMessage({ name, userInfo }).catch(() => {});

  const onFillgatePage = window === window.top && location.protocol === "http:" &&
    location.hostname === "127.0.0.1" && location.pathname === "/fillgate.html";

  const outcomeTexts = {
    notfound: "The log-in was not found: it was already used, or it expired. Open the link in Kestrin again.",
    cannotcontactkestrin: "Kestrin could not be reached. Make sure Kestrin is running, then open the link in Kestrin again.",
    badurl: "The link of this card is not a web address that the browser can open.",
  };

  function showOutcome(status) {
    const element = document.getElementById("outcome");
    if (element) element.textContent = outcomeTexts[status] || "The log-in could not be fetched from Kestrin.";
  }

  function openSite(url) {
    let address;
    try {
      address = new URL(url);
    } catch {
      address = null;
    }
    // Only web addresses: a record's link never runs script in this page.
    if (!address || (address.protocol !== "http:" && address.protocol !== "https:")) {
      showOutcome("badurl");
      return;
    }
    location.assign(address.href);
  }

  // A frame inside a page of another origin is never filled: that page could pass the frame's
  // form off as its own, or cover it. Frames of the page's own origin are.
  function framedOnlyByOwnOrigin() {
    if (window === window.top) return true;
    return Array.from(location.ancestorOrigins || []).every((origin) => origin === location.origin);
  }

  const { findLoginForm, findStandaloneUserNameField, sendsElsewhere } = globalThis.kestrinPageForms;

  // --- filling -----------------------------------------------------------------------------------

  let passwordFilled = false;
  let userNameFilledAlone = null;

  function setValue(input, value) {
    // The native setter, so that pages that track their fields see the new value.
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }

  function fillField(input, value) {
    input.focus();
    setValue(input, value);
    guardFilledField(input);
  }

  // True when the log-in form was filled; the user name alone does not end the log-in.
  function fillLogin(login) {
    const [, userName, password] = login;
    const form = findLoginForm();
    if (form) {
      if (form.userName) fillField(form.userName, userName);
      fillField(form.password, password);
      passwordFilled = true;
      send("removeLoginInfo", {});
      return true;
    }
    const userField = findStandaloneUserNameField();
    if (userField && userField !== userNameFilledAlone) {
      fillField(userField, userName);
      userNameFilledAlone = userField;
      send("setTwoPageLogin", {});
    }
    return false;
  }

  // --- a filled form sent elsewhere ----------------------------------------------------------
  // A form chosen because it posts to the page's own origin can be pointed elsewhere afterwards,
  // by markup alone (a changed action, a base address, a button with an address of its own). The
  // fields filled are then emptied: when the change is seen, and again when the form is sent.

  const filledFields = new Set();
  let redirectWatcher = null;

  function clearFilledFields() {
    for (const input of filledFields) setValue(input, "");
    filledFields.clear();
  }

  function clearIfSentElsewhere(form, submitter) {
    if (form && Array.from(filledFields).some((input) => input.form === form) && sendsElsewhere(form, submitter)) {
      clearFilledFields();
    }
  }

  function guardFilledField(input) {
    filledFields.add(input);
    if (redirectWatcher) return;
    redirectWatcher = new MutationObserver(() => {
      for (const input of filledFields) clearIfSentElsewhere(input.form);
    });
    redirectWatcher.observe(document, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ["action", "formaction", "form", "href"],
    });
    // Capture on the window: before any of the page's own listeners, and before the browser
    // gathers the form's values.
    window.addEventListener("submit", (event) => clearIfSentElsewhere(event.target, event.submitter), true);
  }

  // --- forms that appear later ----------------------------------------------------------------

  let observer = null;
  let stopTimer = null;
  let askedFor = null;

  // What a fill would go to now, or null: asked for once per new target.
  function pendingTarget() {
    const form = findLoginForm();
    if (form) return form.password;
    const userField = findStandaloneUserNameField();
    return userField && userField !== userNameFilledAlone ? userField : null;
  }

  function stopWatching() {
    if (observer) observer.disconnect();
    observer = null;
    clearTimeout(stopTimer);
  }

  // The page keeps no log-in while it waits: it asks the extension again when a form appears, and
  // the extension answers only while it still holds the log-in for this origin.
  function watchForForms() {
    clearTimeout(stopTimer);
    stopTimer = setTimeout(stopWatching, STORED_LOGIN_LIFETIME_MS);
    if (observer) return;
    let checkQueued = false;
    observer = new MutationObserver(() => {
      if (checkQueued) return;
      checkQueued = true;
      // One look per burst of changes (a timer, not an animation frame: hidden tabs get none).
      setTimeout(() => {
        checkQueued = false;
        const target = pendingTarget();
        if (target && target !== askedFor) {
          askedFor = target;
          send("fillInFormIfLoginInfoForPage", {});
        }
      }, 50);
    });
    observer.observe(document, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ["style", "class", "hidden", "type", "disabled", "readonly", "autocomplete"],
    });
  }

  function onLoginInfo(login) {
    if (passwordFilled) return;
    if (!Array.isArray(login) || login.length !== 3 || !login.every((value) => typeof value === "string")) return;
    if (fillLogin(login)) stopWatching();
    else watchForForms();
  }

  chrome.runtime.onMessage.addListener((message) => {
    if (!message || typeof message.name !== "string") return;
    const userInfo = message.userInfo || {};
    if (message.name === "callbackGetFillgateInfoFromKestrinAndStore" && onFillgatePage) {
      if (userInfo.status === "ok") openSite(userInfo.url);
      else showOutcome(userInfo.status);
    } else if (message.name === "callbackGetLoginInfoForPage" && !onFillgatePage) {
      onLoginInfo(userInfo.login);
    }
  });

  if (onFillgatePage) {
    document.documentElement.setAttribute("data-kestrin-extension", "");
    const query = new URLSearchParams(location.search);
    send("getFillgateInfoFromKestrin", { port: query.get("a"), id: query.get("b") });
  } else if (framedOnlyByOwnOrigin()) {
    send("fillInFormIfLoginInfoForPage", {});
  }
})();
