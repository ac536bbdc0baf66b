// The rules that pick the log-in form, over descriptions of pages as the page script makes them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const script = readFileSync(new URL("../../login-form.js", import.meta.url), "utf8");
const context = vm.createContext({});
vm.runInContext(script, context);
const { findLoginForm, findStandaloneUserNameField } = context.kestrinLoginForm;

// A field: its id names it in the results.
function field(id, type = "text", { autocomplete = "", name = id, labels = "" } = {}) {
  return { id, type, name, labels, autocomplete: autocomplete.toLowerCase().split(/\s+/) };
}
const form = (fields, { action = "", name = "", id = "", buttons = [] } = {}) => ({ fields, form: { action, name, id, buttons } });
const loose = (fields) => ({ fields, form: null });

const logIn = (prefix = "") =>
  form([field(`${prefix}user`), field(`${prefix}pw`, "password", { labels: "Password" })], { action: "/session", buttons: ["Log in"] });
const plain = (prefix) => form([field(`${prefix}user`), field(`${prefix}pw`, "password")], { action: "/a" });
// The layout the issue met: e-mail and "New password", one password field, nothing marked.
const signUpByLabel = form([field("join-mail", "email"), field("join-pw", "password", { labels: "New password" })],
  { action: "/account", buttons: ["Continue"] });

// Each row: the page's groups and the ids of the chosen user-name and password fields (null: none).
const cases = [
  ["a lone log-in form", [plain("")], ["user", "pw"]],
  ["a password field alone", [loose([field("pw", "password")])], [undefined, "pw"]],
  ["sign-up by its label, then the log-in form", [signUpByLabel, logIn()], ["user", "pw"]],
  ["sign-up by its label alone", [signUpByLabel], null],
  ["autocomplete new-password", [form([field("u"), field("p", "password", { autocomplete: "new-password" })])], null],
  ["two password fields", [form([field("u"), field("p", "password"), field("p2", "password")])], null],
  ...["newPassword", "password_confirm", "repeatPassword", "register-password", "signUpPassword"].map((name) =>
    [`a password field named ${name}`, [form([field("u"), field("p", "password", { name })])], null]),
  ...["/register", "/users/sign_up", "/signup?next=/"].map((action) =>
    [`a form whose action is ${action}`, [form([field("u"), field("p", "password")], { action })], null]),
  ["a form named registration", [form([field("u"), field("p", "password")], { name: "registration" })], null],
  ["a form whose only button says sign up", [form([field("u"), field("p", "password")], { buttons: ["Sign up"] })], null],
  ["a log-in form that also offers to register by a button", [form([field("u"), field("p", "password")],
    { buttons: ["Sign in", "Register"] })], ["u", "p"]],
  ["a log-in form whose id is new_user", [form([field("u"), field("p", "password")],
    { id: "new_user", action: "/users/sign_in" })], ["u", "p"]],
  ["an unmarked sign-up form, then the log-in form", [plain("s-"), logIn()], ["user", "pw"]],
  ["the log-in form, then an unmarked sign-up form", [logIn(), plain("s-")], ["user", "pw"]],
  ["current-password marks the log-in", [plain("a-"),
    form([field("b-user"), field("b-pw", "password", { autocomplete: "current-password" })])], ["b-user", "b-pw"]],
  ["two unmarked forms cannot be told apart", [plain("a-"), plain("b-")], null],
  ["two log-in forms cannot be told apart", [logIn("a-"), logIn("b-")], null],
  ["a form with the user name before one without", [loose([field("pw0", "password")]), plain("")], ["user", "pw"]],
  ["the user name marked username, else the last text field before the password", [form([
    field("q", "search"), field("mail", "email"), field("login", "text", { autocomplete: "username" }),
    field("other"), field("pw", "password")])], ["login", "pw"]],
];

for (const [what, groups, expected] of cases) {
  test(`which form: ${what}`, () => {
    const found = findLoginForm(groups);
    assert.deepEqual(found && [found.userName?.id, found.password.id], expected);
  });
}

test("the first page of a two-page log-in: the user-name field, only where no password field is", () => {
  assert.equal(findStandaloneUserNameField([form([field("q", "search"), field("user", "email")])]).id, "user");
  assert.equal(findStandaloneUserNameField([form([field("id", "text", { autocomplete: "username" }), field("mail", "email")])]).id, "id");
  assert.equal(findStandaloneUserNameField([form([field("q")])]), undefined);
  assert.equal(findStandaloneUserNameField([form([field("user")]), form([field("p", "password", { autocomplete: "new-password" })])]),
    undefined);
});
