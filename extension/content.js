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

  const { findLoginForm: chooseLoginForm, findStandaloneUserNameField: chooseUserNameField, isForeignTarget } =
    globalThis.kestrinLoginForm;

  const isShown = (element) => element.getClientRects().length > 0;

  function isUsable(input) {
    return !input.disabled && !input.readOnly && isShown(input);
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

  // Where a form goes, as the browser works it out when it is sent: an empty address is the
  // document's own, not the base address's. Null when it is no address.
  function resolveTarget(action) {
    if (action === "") return location.href;
    try {
      return new URL(action, document.baseURI).href;
    } catch {
      return null;
    }
  }

  const submitButtonsOf = (form) => Array.from(form.elements).filter(isSubmitButton);

  function targetOf(form, submitter) {
    const action = submitter?.hasAttribute("formaction") ? submitter.getAttribute("formaction") : form.getAttribute("action");
    return resolveTarget(action || "");
  }

  // Every address the form can be sent to: its action, and each submit button's own.
  const targetsOf = (form) => [targetOf(form), ...submitButtonsOf(form).filter((button) => button.hasAttribute("formaction"))
    .map((button) => targetOf(form, button))];

  const sendsElsewhere = (form, submitter) =>
    (submitter ? [targetOf(form, submitter)] : targetsOf(form)).some((target) => isForeignTarget(target, location.origin));

  // Attributes, not properties: an input named "id" or "action" shadows the form's own.
  function describeForm(form) {
    return {
      action: form.getAttribute("action") || "",
      name: form.getAttribute("name") || "",
      id: form.getAttribute("id") || "",
      targets: targetsOf(form),
    };
  }

  const precedes = (a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  const inDocumentOrder = (elements) => elements.sort((a, b) => (a === b ? 0 : precedes(a, b) ? -1 : 1));

  // The part of the page around a group: from its form (or the smallest element holding all its
  // inputs), the largest element up to the body that holds no usable input of another group.
  function regionOf(owner, inputs, othersInputs) {
    let region = owner;
    if (owner === document) {
      region = inputs[0];
      while (!inputs.every((input) => region.contains(input))) region = region.parentElement;
    }
    while (region !== document.body && region.parentElement &&
      !othersInputs.some((input) => region.parentElement.contains(input))) region = region.parentElement;
    return region;
  }

  const HEADINGS = "h1, h2, h3, h4, h5, h6, [role=heading], legend";
  const BUTTONS = "button, input[type=submit], input[type=button], input[type=image], [role=button]";

  // The headings in the region, after the one just before it when no other group comes between.
  function headingsOf(region, othersInputs) {
    const before = Array.from(document.querySelectorAll(HEADINGS)).filter((heading) => isShown(heading) &&
      precedes(heading, region) && !heading.contains(region)).pop();
    const inside = Array.from(region.querySelectorAll(HEADINGS)).filter(isShown);
    const own = before && !othersInputs.some((input) => precedes(before, input) && precedes(input, region));
    return (own ? [before, ...inside] : inside).map((heading) => heading.textContent);
  }

  function buttonsOf(owner, region) {
    const buttons = new Set(Array.from(region.querySelectorAll(BUTTONS)).filter(isShown));
    if (owner !== document) submitButtonsOf(owner).filter(isShown).forEach((button) => buttons.add(button));
    return inDocumentOrder(Array.from(buttons)).map((button) => ({
      text: [button.textContent, button.getAttribute("value"), button.getAttribute("alt"), button.getAttribute("aria-label")]
        .join(" "),
      submit: owner !== document && button.form === owner && isSubmitButton(button),
    }));
  }

  // The usable inputs of each form, and those outside any form as one more group, each with the
  // headings and buttons around it.
  function inputGroups() {
    const owners = new Map();
    for (const input of document.querySelectorAll("input")) {
      if (!isUsable(input)) continue;
      const owner = input.form || document;
      if (!owners.has(owner)) owners.set(owner, []);
      owners.get(owner).push(input);
    }
    return Array.from(owners, ([owner, inputs]) => {
      const othersInputs = Array.from(owners).filter(([other]) => other !== owner).flatMap(([, others]) => others);
      const region = regionOf(owner, inputs, othersInputs);
      return {
        fields: inputs.map(describeField),
        form: owner === document ? null : describeForm(owner),
        buttons: buttonsOf(owner, region),
        headings: headingsOf(region, othersInputs),
      };
    });
  }

  // The log-in form's inputs: { userName (or undefined), password }, or null.
  function findLoginForm() {
    const form = chooseLoginForm(inputGroups(), location.origin);
    return form && { userName: form.userName?.element, password: form.password.element };
  }

  function findStandaloneUserNameField() {
    return chooseUserNameField(inputGroups(), location.origin)?.element;
  }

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
