// The page's forms as the page script sees them: its usable inputs described for the log-in form's
// rules (login-form.js), with the headings and buttons around them, and where each form is sent.
// Loaded after login-form.js and before content.js, in the same script world.
(() => {
  "use strict";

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

  globalThis.kestrinPageForms = { findLoginForm, findStandaloneUserNameField, sendsElsewhere };
})();
