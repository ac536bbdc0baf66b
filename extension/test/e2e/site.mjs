// The test's web sites: one set of pages served on 127.0.0.1 over plain http on ports 80 and 8080
// and over TLS on 443 and 8443 (a self-signed certificate made for the run), for every host name
// (Chromium maps bank.test, login.bank.test and other.test to 127.0.0.1). What is posted is kept.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import http from "node:http";
import https from "node:https";
import path from "node:path";

export const HTTP_PORTS = [80, 8080];
export const HTTPS_PORTS = [443, 8443];

const page = (title, body) =>
  `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${title}</title></head><body>${body}</body></html>`;

const loginForm = `<form method="post" action="/login">
  <label>Search <input type="search" name="q" id="q"></label>
  <label>User <input type="text" name="username" id="username"></label>
  <label>Password <input type="password" name="password" id="password"></label>
  <button type="submit" id="submit">Log in</button></form>`;

const signUpForm = `<form method="post" action="/signup">
  <label>New user <input type="text" name="username" id="new-username"></label>
  <label>Password <input type="password" name="password" id="new-password"></label>
  <label>Again <input type="password" name="again" id="new-password-again"></label>
  <button type="submit">Sign up</button></form>`;

// A sign-up form as many sites write it: an e-mail and a "New password" field, one password field,
// nothing marked for the browser.
const unmarkedSignUpForm = `<form method="post" action="/account">
  <label>E-mail <input type="email" name="email" id="join-email"></label>
  <label>New password <input type="password" name="password" id="join-password"></label>
  <button type="submit">Continue</button></form>`;

// Sign-up forms that say so only in plain words, each alone on a page and before the log-in form.
// Their fields' ids begin with "join-".
const joinFields = `<label>E-mail <input type="email" name="email" id="join-email"></label>
  <label>Password <input type="password" name="password" id="join-password"></label>`;
export const signUpShapes = {
  "create-an-account": `<form method="post" action="/account">${joinFields}
    <button type="submit">Create an account</button></form>`,
  "confirm-email": `<form method="post" action="/account">${joinFields}
    <button type="submit">Confirm email</button></form>`,
  "confirm-email-field": `<form method="post" action="/account">${joinFields}
    <label>Confirm e-mail <input type="email" name="email2" id="join-email-again"></label>
    <button type="submit">Continue</button></form>`,
  "heading": `<section><h2>Create your account</h2><form method="post" action="/account">${joinFields}
    <button type="submit">Continue</button></form></section>`,
  "plain-button": `<form method="post" action="/account">${joinFields}
    <button type="button" onclick="this.form.requestSubmit()">Sign up</button></form>`,
  "no-form": `<div>${joinFields}<button type="button">Sign up</button></div>`,
  "sign-in-instead": `<form method="post" action="/account">${joinFields}
    <button type="submit">Create account</button>
    <button type="submit" formaction="/login" formnovalidate>Sign in instead</button></form>`,
};

// A log-in form that posts to another site: markup injected into the site needs no script for it.
const foreignLoginForm = loginForm.replace(`action="/login"`, `action="http://other.test/login"`);

const pages = {
  ...Object.fromEntries(Object.entries(signUpShapes).flatMap(([shape, form]) => [
    [`/join/${shape}`, () => page("Join", form)],
    [`/join/${shape}/then-login`, () => page("Join or log in", form + loginForm)],
  ])),
  "/foreign-action": () => page("Log in", foreignLoginForm),
  "/welcome": () => page("Welcome", "<p>Welcome</p>"),
  "/login": () => page("Log in", loginForm),
  "/signup": () => page("Sign up", signUpForm),
  "/signup-then-login": () => page("Sign up or log in", signUpForm + loginForm),
  "/unmarked-signup": () => page("Join", unmarkedSignUpForm),
  "/unmarked-signup-then-login": () => page("Join or log in", unmarkedSignUpForm + loginForm),
  "/new-password": () => page("Change", `<form method="post" action="/change">
      <label>User <input type="text" name="username" id="username" autocomplete="username"></label>
      <label>New password <input type="password" name="password" id="password" autocomplete="new-password"></label>
      </form>`),
  // A page whose only frame shows the page named by the query's "src".
  "/frame": (url) => page("Framed", `<iframe id="frame" src="${encodeURI(url.searchParams.get("src"))}" width="600" height="300"></iframe>`),
  // The log-in form appears only when the page's own script adds it.
  "/late": () => page("Later", `<main id="main"></main><script>
      function addLoginForm() { document.getElementById("main").insertAdjacentHTML("beforeend", ${JSON.stringify(loginForm)}); }
      </script>`),
  "/two/user": () => page("Step 1", `<form method="post" action="/two/user">
      <label>User <input type="text" name="username" id="username" autocomplete="username"></label>
      <button type="submit" id="submit">Next</button></form>`),
  "/two/password": () => page("Step 2", `<form method="post" action="/two/password">
      <label>Password <input type="password" name="password" id="password"></label>
      <button type="submit" id="submit">Log in</button></form>`),
};

function handle(posted, request, response) {
  const url = new URL(request.url, `http://${request.headers.host}`);
  const render = pages[url.pathname];
  if (request.method === "GET" && render) {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
    response.end(render(url));
    return;
  }
  if (request.method === "POST") {
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      posted.push({ origin: url.origin, path: url.pathname, fields: Object.fromEntries(new URLSearchParams(body)) });
      if (url.pathname === "/two/user") {
        response.writeHead(303, { Location: "/two/password" });
        response.end();
      } else {
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        response.end(page("Done", "<p id='done'>Logged in</p>"));
      }
    });
    return;
  }
  response.writeHead(404);
  response.end();
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

// Starts every server; close() stops them.
export async function startSites(scratch) {
  const key = path.join(scratch, "site-key.pem");
  const certificate = path.join(scratch, "site-certificate.pem");
  execFileSync("openssl", ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=bank.test",
    "-addext", "subjectAltName=DNS:bank.test,DNS:*.bank.test,DNS:other.test"], { stdio: "ignore" });
  const tls = { key: readFileSync(key), cert: readFileSync(certificate) };
  const posted = [];
  const servers = await Promise.all([
    ...HTTP_PORTS.map((port) => listen(http.createServer((q, r) => handle(posted, q, r)), port)),
    ...HTTPS_PORTS.map((port) => listen(https.createServer(tls, (q, r) => handle(posted, q, r)), port)),
  ]);
  return {
    posted,
    close: () => servers.forEach((server) => {
      server.close();
      server.closeAllConnections();
    }),
  };
}
