// The end-to-end subtests split into parts (KESTRIN_E2E_PART=K/N), each part a CTest entry of its own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { inPart, partOf } from "../e2e/parts.mjs";

const fixture = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures", "seven-subtests.mjs");

test("the parts together take every subtest once", () => {
  for (const parts of [1, 2, 3, 7, 9]) {
    const taken = [];
    for (let part = 1; part <= parts; ++part)
      for (let index = 0; index < 7; ++index) if (inPart(index, partOf(`${part}/${parts}`))) taken.push(index);
    assert.deepEqual(taken.sort(), [0, 1, 2, 3, 4, 5, 6], `${parts} parts`);
  }
});

test("a part that is no K/N of 1 <= K <= N is refused", () => {
  for (const text of ["0/3", "4/3", "3", "1/0", "a/b", "", " 1/2"])
    assert.throws(() => partOf(text), /KESTRIN_E2E_PART must be K\/N with 1 <= K <= N/, text);
});

// The fixture's subtests, as a process with that part in its environment runs them.
function run(part) {
  const env = { ...process.env };
  delete env.KESTRIN_E2E_PART;
  if (part !== undefined) env.KESTRIN_E2E_PART = part;
  const child = spawnSync(process.execPath, [fixture], { env, encoding: "utf8" });
  const ran = [...child.stdout.matchAll(/^ran (\w)$/gm)].map((match) => match[1]);
  return { status: child.status, ran, stderr: child.stderr };
}

test("a process runs its part's subtests, all without a part, none with a part it refuses", () => {
  const second = run("2/3");
  assert.equal(second.status, 0, second.stderr);
  assert.deepEqual(second.ran, ["b", "e"]);
  assert.deepEqual(run(undefined).ran, ["a", "b", "c", "d", "e", "f", "g"]);
  const refused = run("4/3");
  assert.notEqual(refused.status, 0);
  assert.deepEqual(refused.ran, []);
  assert.match(refused.stderr, /KESTRIN_E2E_PART must be K\/N/);
});
