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

  // --- describing the page for the log-in form's rules (login-form.js) ------------------------

  const { findLoginForm: chooseLoginForm, findStandaloneUserNameField: chooseUserNameField } = globalThis.kestrinLoginForm;

  function isUsable(input) {
    return !input.disabled && !input.readOnly && input.getClientRects().length > 0;
  }

  const lowerAttribute = (element, name) => (element.getAttribute(name) || "").toLowerCase();

  function labelTexts(input) {
    const labelledBy = (input.getAttribute("aria-labelledby") || "").split(/\s+/).filter(Boolean)
      .map((id) => document.getElementById(id)?.textContent || "");
    return [...Array.from(input.labels || [], (label) => label.textContent), ...labelledBy,
      input.getAttribute("placeholder") || "", input.getAttribute("aria-label") || ""].join(" ");
  }

  function describeField(input) {
    return {
      element: input,
      type: lowerAttribute(input, "type"),
      autocomplete: lowerAttribute(input, "autocomplete").split(/\s+/),
      name: input.getAttribute("name") || "",
      id: input.getAttribute("id") || "",
      labels: labelTexts(input),
    };
  }

  function isSubmitButton(element) {
    if (element.tagName === "BUTTON") return (lowerAttribute(element, "type") || "submit") === "submit";
    return element.tagName === "INPUT" && ["submit", "image"].includes(lowerAttribute(element, "type"));
  }

  // Attributes, not properties: an input named "id" or "action" shadows the form's own.
  function describeForm(form) {
    if (form === document) return null;
    return {
      action: form.getAttribute("action") || "",
      name: form.getAttribute("name") || "",
      id: form.getAttribute("id") || "",
      buttons: Array.from(form.elements).filter(isSubmitButton)
        .map((button) => [button.textContent, button.getAttribute("value"), button.getAttribute("alt")].join(" ")),
    };
  }

  // The usable inputs of each form, and those outside any form as one more group.
  function inputGroups() {
    const groups = new Map();
    for (const input of document.querySelectorAll("input")) {
      if (!isUsable(input)) continue;
      const owner = input.form || document;
      if (!groups.has(owner)) groups.set(owner, { fields: [], form: describeForm(owner) });
      groups.get(owner).fields.push(describeField(input));
    }
    return Array.from(groups.values());
  }

  // The log-in form's inputs: { userName (or undefined), password }, or null.
  function findLoginForm() {
    const form = chooseLoginForm(inputGroups());
    return form && { userName: form.userName?.element, password: form.password.element };
  }

  function findStandaloneUserNameField() {
    return chooseUserNameField(inputGroups())?.element;
  }

  // --- filling -----------------------------------------------------------------------------------

  let passwordFilled = false;
  let userNameFilledAlone = null;

  function fillField(input, value) {
    // The native setter, so that pages that track their fields see the new value.
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    input.focus();
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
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
