// The rules that pick the log-in form, over descriptions of pages as the page script makes them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const script = readFileSync(new URL("../../login-form.js", import.meta.url), "utf8");
const context = vm.createContext({ URL });
vm.runInContext(script, context);
const { findLoginForm, findStandaloneUserNameField, isForeignTarget } = context.kestrinLoginForm;

const ORIGIN = "https://bank.test";

// A field: its id names it in the results.
function field(id, type = "text", { autocomplete = "", name = id, labels = "" } = {}) {
  return { id, type, name, labels, autocomplete: autocomplete.toLowerCase().split(/\s+/) };
}
// Buttons as texts are the form's submit buttons; { text } ones are other buttons.
const buttonsOf = (buttons) => buttons.map((button) => (typeof button === "string" ? { text: button, submit: true } : { submit: false, ...button }));
const form = (fields, { action = "", name = "", id = "", buttons = [], headings = [], targets = [`${ORIGIN}/${action}`] } = {}) =>
  ({ fields, form: { action, name, id, targets }, buttons: buttonsOf(buttons), headings });
const loose = (fields, { buttons = [], headings = [] } = {}) => ({ fields, form: null, buttons: buttonsOf(buttons), headings });

const logIn = (prefix = "") =>
  form([field(`${prefix}user`), field(`${prefix}pw`, "password", { labels: "Password" })], { action: "/session", buttons: ["Log in"] });
const plain = (prefix) => form([field(`${prefix}user`), field(`${prefix}pw`, "password")], { action: "/a" });
// The layout the issue met: e-mail and "New password", one password field, nothing marked.
const signUpByLabel = form([field("join-mail", "email"), field("join-pw", "password", { labels: "New password" })],
  { action: "/account", buttons: ["Continue"] });
const joinFields = () => [field("join-mail", "email"), field("join-pw", "password")];

// Sign-up forms that say so in plain words only; each also stands before a log-in form below.
const signUps = [
  ["its submit button says create an account", form(joinFields(), { buttons: ["Create an account"] })],
  ["its submit button says create your free account", form(joinFields(), { buttons: ["Create your free account"] })],
  ["its submit button says confirm email", form(joinFields(), { buttons: ["Confirm email"] })],
  ["a field confirms the e-mail", form([...joinFields(), field("email2", "email", { labels: "Confirm e-mail" })],
    { buttons: ["Continue"] })],
  ["a field named email_confirmation", form([...joinFields(), field("email_confirmation", "email")], { buttons: ["Continue"] })],
  ["a field other than the password marked new-password", form([field("u"), field("p", "password"),
    field("hint", "text", { autocomplete: "new-password" })])],
  ["only its heading says so", form(joinFields(), { buttons: ["Continue"], headings: ["Create your account"] })],
  ["only a button that is no submit button says so", form(joinFields(), { buttons: [{ text: "Sign up" }] })],
  ["no form element, a button says so", loose(joinFields(), { buttons: [{ text: "Sign up" }] })],
  ["no form element, its heading says so", loose(joinFields(), { headings: ["Register"] })],
  ["a second submit button signs in instead", form(joinFields(), { buttons: ["Create account", "Sign in instead"] })],
  ["the heading says so, another button signs in instead", form(joinFields(),
    { headings: ["Sign up"], buttons: [{ text: "Sign in instead" }] })],
];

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
  ...signUps.flatMap(([what, signUp]) => [
    [`a sign-up form alone: ${what}`, [signUp], null],
    [`a sign-up form, then the log-in form: ${what}`, [signUp, logIn()], ["user", "pw"]],
  ]),
  ["a log-in form that also offers to register by a button", [form([field("u"), field("p", "password")],
    { buttons: ["Sign in", "Register"] })], ["u", "p"]],
  ["a log-in form with a button that creates an account instead", [form([field("u"), field("p", "password")],
    { buttons: ["Continue", { text: "Create an account" }], headings: ["Sign in to your bank"] })], ["u", "p"]],
  ["a log-in form without a form element, its heading says so", [loose([field("u"), field("p", "password")],
    { headings: ["Log in"], buttons: [{ text: "Log in" }, { text: "Sign up" }] })], ["u", "p"]],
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
  // Where the form posts.
  ["a log-in form that posts to another origin", [form([field("u"), field("p", "password")],
    { buttons: ["Log in"], targets: ["https://evil.test/login"] })], null],
  ["a log-in form with a submit button that posts to another origin", [form([field("u"), field("p", "password")],
    { buttons: ["Log in"], targets: [`${ORIGIN}/login`, "https://evil.test/login"] })], null],
  ["a log-in form that posts to another origin, then one that posts home", [
    form([field("a-u"), field("a-p", "password")], { buttons: ["Log in"], targets: ["https://evil.test/login"] }),
    logIn()], ["user", "pw"]],
  ["a log-in form whose action is no address", [form([field("u"), field("p", "password")], { targets: [null] })], null],
  ["a log-in form whose action is script", [form([field("u"), field("p", "password")], { targets: ["javascript:void(0)"] })],
    ["u", "p"]],
];

for (const [what, groups, expected] of cases) {
  test(`which form: ${what}`, () => {
    const found = findLoginForm(groups, ORIGIN);
    assert.deepEqual(found && [found.userName?.id, found.password.id], expected);
  });
}

test("another origin: scheme, host or port differs, or it is no web address", () => {
  const table = [
    ["https://bank.test/login", false], ["https://bank.test:443/x?y", false], ["javascript:submit()", false],
    ["http://bank.test/login", true], ["https://login.bank.test/", true], ["https://bank.test:8443/", true],
    ["https://evil.test/", true], ["data:text/html,x", true], ["not an address", true], [null, true],
  ];
  for (const [target, foreign] of table) assert.equal(isForeignTarget(target, ORIGIN), foreign, String(target));
});

test("the first page of a two-page log-in: the user-name field, only where no password field is", () => {
  const find = (groups) => findStandaloneUserNameField(groups, ORIGIN);
  assert.equal(find([form([field("q", "search"), field("user", "email")])]).id, "user");
  assert.equal(find([form([field("id", "text", { autocomplete: "username" }), field("mail", "email")])]).id, "id");
  assert.equal(find([form([field("q")])]), undefined);
  assert.equal(find([form([field("user")]), form([field("p", "password", { autocomplete: "new-password" })])]), undefined);
  assert.equal(find([form([field("user", "email")], { targets: ["https://evil.test/next"] })]), undefined);
});
