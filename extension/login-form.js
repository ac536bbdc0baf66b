// Which fields of a page take a log-in: plain rules over descriptions of the page's usable inputs,
// kept apart from the page script so that they run under Node.js too. page-forms.js describes
// the page; extension/DESIGN.md ("Which form") states the rules.
//
// A group is the usable inputs of one form (or of no form) with what surrounds them:
// { fields, form, buttons, headings }.
// - form: { action, name, id, targets } (the attributes as written, and the absolute addresses the
//   form posts to: its action and its submit buttons' own, null for one that is no address), or null;
// - each field: { type, autocomplete, name, id, labels }: the lower-case type attribute, the
//   lower-case autocomplete tokens, the name and id attributes, and the text of its labels,
//   placeholder and ARIA label;
// - buttons: the buttons of the form and of the part of the page around it, in document order, as
//   { text, submit } (submit: one that submits this form);
// - headings: the texts of the headings of the form and of the part of the page around it, in
//   document order.
(() => {
  "use strict";

  const textTypes = new Set(["text", "email", "tel", ""]);

  // Lower-case words: "newPassword", "new_password" and "New password" all give new, password.
  function wordsOf(...texts) {
    return texts.join(" ").replace(/(\p{Ll})(\p{Lu})/gu, "$1 $2").toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean);
  }

  // Words that may stand between the words of a phrase: "create an account", "create your free account".
  const FILLERS = new Set(["a", "an", "the", "your", "my", "new", "free"]);

  // Whether the words hold one of the phrases (each a list of words, in order, with nothing but
  // fillers between them).
  function says(words, phrases) {
    const at = (phrase, start) => {
      let next = start;
      for (const [index, word] of phrase.entries()) {
        if (index > 0) while (next < words.length && FILLERS.has(words[next]) && words[next] !== word) next++;
        if (words[next] !== word) return false;
        next++;
      }
      return true;
    };
    return phrases.some((phrase) => words.some((_, start) => at(phrase, start)));
  }

  const SIGN_UP = [["register"], ["registration"], ["signup"], ["sign", "up"], ["create", "account"],
    ["confirm", "email"], ["confirm", "e", "mail"]];
  // What a password field for a new password says of itself. "New" only here: a form whose id is
  // "new_user" is as often a log-in form (Rails names both forms so).
  const NEW_PASSWORD = [...SIGN_UP, ["new"], ["confirm"], ["confirmation"], ["repeat"]];
  // A second e-mail field, to check the first: only sign-up forms ask for it.
  const CONFIRM = [["confirm"], ["confirmation"], ["repeat"], ["retype"], ["again"], ["verify"], ["re", "enter"]];
  const EMAIL = [["email"], ["e", "mail"], ["mail"]];
  const LOG_IN = [["login"], ["log", "in"], ["logon"], ["log", "on"], ["signin"], ["sign", "in"]];

  const isPassword = (field) => field.type === "password";
  const isText = (field) => textTypes.has(field.type);
  const fieldWords = (field) => wordsOf(field.name, field.id, field.labels);
  const formWords = (form) => (form ? wordsOf(form.action, form.name, form.id) : []);
  const isConfirmEmail = (field) => !isPassword(field) && says(fieldWords(field), CONFIRM) && says(fieldWords(field), EMAIL);

  // Whether the address is of another origin than the page's: a password there leaves the site.
  // Script addresses run in the page itself.
  function isForeignTarget(target, pageOrigin) {
    if (target === null) return true;
    let address;
    try {
      address = new URL(target);
    } catch {
      return true;
    }
    return address.protocol !== "javascript:" && address.origin !== pageOrigin;
  }

  const postsElsewhere = ({ form }, pageOrigin) => !!form && form.targets.some((target) => isForeignTarget(target, pageOrigin));

  // What the first of the texts that says one or the other says: "log-in", "sign-up" or undefined.
  function firstSaying(texts) {
    for (const text of texts) {
      const words = wordsOf(text);
      const logIn = says(words, LOG_IN);
      const signUp = says(words, SIGN_UP);
      if (logIn !== signUp) return logIn ? "log-in" : "sign-up";
    }
    return undefined;
  }

  // What the group says it is for, from the plainest sign to the vaguest, the first that tells:
  // the markup, the buttons that submit it (the first of them is the one Enter presses), its
  // headings, then its other buttons. A sign-up form often has a button that signs in instead, and
  // a log-in form one that signs up.
  function purpose({ fields, form, buttons, headings }, password) {
    if (fields.some((field) => field.autocomplete.includes("new-password") || isConfirmEmail(field))) return "sign-up";
    if (says(fieldWords(password), NEW_PASSWORD) || says(formWords(form), SIGN_UP)) return "sign-up";
    if (password.autocomplete.includes("current-password") || says(fieldWords(password), LOG_IN) ||
      says(formWords(form), LOG_IN)) return "log-in";
    return firstSaying(buttons.filter((button) => button.submit).map((button) => button.text)) ||
      firstSaying(headings) || firstSaying(buttons.filter((button) => !button.submit).map((button) => button.text));
  }

  // The user-name field that goes with a password field: among the text fields before it, one
  // marked as a user name, else the last.
  function userNameFieldBefore(fields, password) {
    const before = fields.slice(0, fields.indexOf(password)).filter(isText);
    return before.find((field) => field.autocomplete.includes("username")) || before[before.length - 1];
  }

  // A group that could be the log-in form, with how well it reads as one; null when it is not one:
  // no single password field, a sign-up or change form, or a form that posts to another origin.
  function candidate(group, pageOrigin) {
    const passwords = group.fields.filter(isPassword);
    if (passwords.length !== 1 || postsElsewhere(group, pageOrigin)) return null;
    const [password] = passwords;
    const readsAs = purpose(group, password);
    if (readsAs === "sign-up") return null;
    const userName = userNameFieldBefore(group.fields, password);
    return { userName, password, rank: (readsAs === "log-in" ? 2 : 0) + (userName ? 1 : 0) };
  }

  // The log-in form of a page of the given origin: { userName (or undefined), password }, or null.
  // Of several candidates the one that reads best as a log-in wins; when the best cannot be told
  // apart, none does.
  function findLoginForm(groups, pageOrigin) {
    const candidates = groups.map((group) => candidate(group, pageOrigin)).filter(Boolean);
    if (candidates.length === 0) return null;
    const best = Math.max(...candidates.map((found) => found.rank));
    const winners = candidates.filter((found) => found.rank === best);
    if (winners.length !== 1) return null;
    return { userName: winners[0].userName, password: winners[0].password };
  }

  function looksLikeUserName(field) {
    return field.autocomplete.includes("username") || field.autocomplete.includes("email") || field.type === "email" ||
      /user|login|mail|account|identifier/i.test(field.name + " " + field.id);
  }

  // The first page of a two-page log-in: no password field anywhere, and a field for the user name
  // in a group that posts to the page's own origin.
  function findStandaloneUserNameField(groups, pageOrigin) {
    if (groups.some((group) => group.fields.some(isPassword))) return undefined;
    const candidates = groups.filter((group) => !postsElsewhere(group, pageOrigin))
      .flatMap((group) => group.fields).filter((field) => isText(field) && looksLikeUserName(field));
    return candidates.find((field) => field.autocomplete.includes("username")) || candidates[0];
  }

  globalThis.kestrinLoginForm = { findLoginForm, findStandaloneUserNameField, isForeignTarget };
})();
