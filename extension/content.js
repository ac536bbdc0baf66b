// The extension's page script. On the Kestrin Fillgate page it asks the extension to fetch the
// log-in record and then opens the site; on every other page it asks for the stored log-in and
// fills the page's log-in form with it (it never submits).
(() => {
  "use strict";

  const send = (name, userInfo) => chrome.runtime.sendMessage({ name, userInfo }).catch(() => {});

  const onFillgatePage = location.protocol === "http:" && location.hostname === "127.0.0.1" &&
    location.pathname === "/fillgate.html";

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

  const textTypes = new Set(["text", "email", "tel", ""]);

  function isUsable(input) {
    return !input.disabled && !input.readOnly && input.getClientRects().length > 0;
  }

  function isTextInput(input) {
    return textTypes.has((input.getAttribute("type") || "").toLowerCase());
  }

  // The user-name field of a form: the last text field before its password field.
  function userNameFieldBefore(password) {
    const scope = password.form ? Array.from(password.form.elements) : Array.from(document.querySelectorAll("input"));
    const before = scope.slice(0, scope.indexOf(password));
    return before.reverse().find((element) => element instanceof HTMLInputElement && isTextInput(element) && isUsable(element));
  }

  // The user-name field of a page without a password field (the first page of a two-page log-in).
  function standaloneUserNameField() {
    const looksLikeUserName = (input) =>
      input.autocomplete === "username" || input.type === "email" ||
      /user|login|mail|account|identifier/i.test(input.name + " " + input.id);
    return Array.from(document.querySelectorAll("input")).find(
      (input) => isTextInput(input) && isUsable(input) && looksLikeUserName(input));
  }

  function fillField(input, value) {
    // The native setter, so that pages that track their fields see the new value.
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    input.focus();
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  }

  function fillLogin(login) {
    if (!Array.isArray(login) || login.length !== 3 || !login.every((value) => typeof value === "string")) return;
    const [, userName, password] = login;
    const passwordField = Array.from(document.querySelectorAll("input[type=password]")).find(isUsable);
    if (passwordField) {
      const userField = userNameFieldBefore(passwordField);
      if (userField) fillField(userField, userName);
      fillField(passwordField, password);
      send("removeLoginInfo", {});
      return;
    }
    const userField = standaloneUserNameField();
    if (userField) {
      fillField(userField, userName);
      send("setTwoPageLogin", {});
    }
  }

  chrome.runtime.onMessage.addListener((message) => {
    if (!message || typeof message.name !== "string") return;
    const userInfo = message.userInfo || {};
    if (message.name === "callbackGetFillgateInfoFromKestrinAndStore" && onFillgatePage) {
      if (userInfo.status === "ok") openSite(userInfo.url);
      else showOutcome(userInfo.status);
    } else if (message.name === "callbackGetLoginInfoForPage" && !onFillgatePage) {
      fillLogin(userInfo.login);
    }
  });

  if (onFillgatePage) {
    document.documentElement.setAttribute("data-kestrin-extension", "");
    const query = new URLSearchParams(location.search);
    send("getFillgateInfoFromKestrin", { port: query.get("a"), id: query.get("b") });
  } else {
    send("fillInFormIfLoginInfoForPage", {});
  }
})();
