// The end-to-end subtests run a few to a process: CTest runs each part (KESTRIN_E2E_PART=K/N) as an
// entry of its own, with its own network, sites, X server, program and browser, so that no entry
// holds more than a few subtests' time on a loaded machine. Part K takes the K-th of every N
// subtests in the order they are declared, which spreads a table's rows over the parts. Without
// KESTRIN_E2E_PART every subtest runs.
import { test as nodeTest } from "node:test";

export function partOf(text) {
  const match = /^(\d+)\/(\d+)$/.exec(text);
  const [part, parts] = match ? [Number(match[1]), Number(match[2])] : [0, 0];
  if (part < 1 || part > parts) throw new Error(`KESTRIN_E2E_PART must be K/N with 1 <= K <= N, not "${text}"`);
  return { part, parts };
}

// Whether the subtest declared at that index (from 0) is the part's.
export const inPart = (index, { part, parts }) => index % parts === part - 1;

const thisPart = partOf(process.env.KESTRIN_E2E_PART ?? "1/1");
let declared = 0;

// node:test's test(), for the subtests of this process's part only.
export function test(name, body) {
  if (inPart(declared++, thisPart)) nodeTest(name, body);
}
