// Which fields of a page take a log-in: plain rules over descriptions of the page's usable inputs,
// kept apart from the page script so that they run under Node.js too. content.js describes the
// page; extension/DESIGN.md ("Which form") states the rules.
//
// A group is the usable inputs of one form (or of no form): { fields, form }, where form is
// { action, name, id, buttons } (the attributes as written, the texts of its submit buttons) or
// null, and each field is { type, autocomplete, name, id, labels }: the lower-case type attribute,
// the lower-case autocomplete tokens, the name and id attributes, and the text of its labels,
// placeholder and ARIA label.
(() => {
  "use strict";

  const textTypes = new Set(["text", "email", "tel", ""]);

  // Lower-case words: "newPassword", "new_password" and "New password" all give new, password.
  function wordsOf(...texts) {
    return texts.join(" ").replace(/(\p{Ll})(\p{Lu})/gu, "$1 $2").toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean);
  }

  // Whether the words hold one of the phrases (each a list of words, in order, side by side).
  function says(words, phrases) {
    return phrases.some((phrase) => words.some((_, at) => phrase.every((word, i) => words[at + i] === word)));
  }

  const SIGN_UP = [["register"], ["registration"], ["signup"], ["sign", "up"], ["create", "account"]];
  // What a password field for a new password says of itself. "New" only here: a form whose id is
  // "new_user" is as often a log-in form (Rails names both forms so).
  const NEW_PASSWORD = [...SIGN_UP, ["new"], ["confirm"], ["confirmation"], ["repeat"]];
  const LOG_IN = [["login"], ["log", "in"], ["logon"], ["log", "on"], ["signin"], ["sign", "in"]];

  const isPassword = (field) => field.type === "password";
  const isText = (field) => textTypes.has(field.type);
  const fieldWords = (field) => wordsOf(field.name, field.id, field.labels);
  const formWords = (form) => (form ? wordsOf(form.action, form.name, form.id) : []);
  const buttonWords = (form) => (form ? wordsOf(...form.buttons) : []);

  // The user-name field that goes with a password field: among the text fields before it, one
  // marked as a user name, else the last.
  function userNameFieldBefore(fields, password) {
    const before = fields.slice(0, fields.indexOf(password)).filter(isText);
    return before.find((field) => field.autocomplete.includes("username")) || before[before.length - 1];
  }

  // A group that could be the log-in form, with how well it reads as one; null when it is not one:
  // no single password field, or one for a new password, or a form that says it signs up.
  function candidate({ fields, form }) {
    const passwords = fields.filter(isPassword);
    if (passwords.length !== 1) return null;
    const [password] = passwords;
    if (password.autocomplete.includes("new-password") || says(fieldWords(password), NEW_PASSWORD)) return null;
    if (says(formWords(form), SIGN_UP)) return null;
    const readsAsLogIn = password.autocomplete.includes("current-password") || says(fieldWords(password), LOG_IN) ||
      says(formWords(form), LOG_IN) || says(buttonWords(form), LOG_IN);
    if (!readsAsLogIn && says(buttonWords(form), SIGN_UP)) return null;
    const userName = userNameFieldBefore(fields, password);
    return { userName, password, rank: (readsAsLogIn ? 2 : 0) + (userName ? 1 : 0) };
  }

  // The log-in form of the page: { userName (or undefined), password }, or null. Of several
  // candidates the one that reads best as a log-in wins; when the best cannot be told apart,
  // none does.
  function findLoginForm(groups) {
    const candidates = groups.map(candidate).filter(Boolean);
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

  // The first page of a two-page log-in: no password field anywhere, and a field for the user name.
  function findStandaloneUserNameField(groups) {
    if (groups.some((group) => group.fields.some(isPassword))) return undefined;
    const candidates = groups.flatMap((group) => group.fields).filter((field) => isText(field) && looksLikeUserName(field));
    return candidates.find((field) => field.autocomplete.includes("username")) || candidates[0];
  }

  globalThis.kestrinLoginForm = { findLoginForm, findStandaloneUserNameField };
})();
