// The page's address read as the native options are, and the link to a moment read back as that
// moment (no browser needed: the address's rules are plain functions).
import assert from "node:assert/strict";
import { test } from "node:test";

import { linkToMoment, readSettings } from "../../web/address.js";

const STARTS = [
  { query: "?seek=2000", seek: 2000, seekName: "seek" },
  { query: "?seek=28.5s", seek: 1997, seekName: "seek" },
  { query: "?at=2000", seek: 2000, seekName: "at" },
  { query: "?t=28.5", seek: 1997, seekName: "t" },
  { query: "?t=28.52", seek: 1999, seekName: "t" },
  { query: "?t=0", seek: 0, seekName: "t" },
  { query: "", seek: -1, seekName: "seek" },
];

test("seek, at and t name the scan-out the show starts at, t in seconds as --seek 28.5s", () => {
  for (const { query, ...wanted } of STARTS) {
    const { seek, seekName, problem } = readSettings(query);
    assert.deepEqual({ seek, seekName, problem }, { ...wanted, problem: null }, query);
  }
});

test("the speed is --speed's, and hashes are on for the virtual clock unless turned off", () => {
  const CASES = [
    { query: "", speed: 1, hashes: false },
    { query: "?speed=1/4", speed: 0.25, hashes: false },
    { query: "?speed=2&hashes", speed: 2, hashes: true },
    { query: "?speed=0.5&clock=virtual", speed: 0.5, hashes: true },
    { query: "?clock=virtual&hashes=off", speed: 1, hashes: false },
  ];
  for (const { query, ...wanted } of CASES) {
    const { speed, hashes, problem } = readSettings(query);
    assert.deepEqual({ speed, hashes, problem }, { ...wanted, problem: null }, query);
  }
});

const BAD = [
  ["?seak=1", "unknown option 'seak': did you mean seek?"],
  ["?at=1&at=2", "at may be given only once"],
  ["?seek=5&t=2", "seek and t cannot be given together"],
  ["?at=28.5s", "at: must be a scan-out from 0 (e.g. 2000)"],
  ["?t=soon", "t: must be seconds from the start (e.g. 28.5)"],
  ["?t=1.", "t: must be seconds from the start (e.g. 28.5)"],
  ["?seek=2.5", "seek: must be a scan-out from 0 (2000) or seconds from the start (28.5s)"],
  ["?speed=8", "speed: must be from 1/4 to 4 (e.g. 0.5, 1/4, 2)"],
  ["?speed=1/0", "speed: must be from 1/4 to 4 (e.g. 0.5, 1/4, 2)"],
  ["?hashes=maybe", "hashes: must be nothing, or one of 1, true, yes, on, 0, false, no, off"],
];

test("a bad address is refused with the first complaint", () => {
  for (const [query, problem] of BAD) {
    assert.equal(readSettings(query).problem, problem, query);
  }
});

test("a link to a moment keeps how the picture looks and starts at that scan-out, paused if it stood", () => {
  const from = "http://127.0.0.1:8000/?card=standard&crt&t=3&key-at=300&start-paused=0#x";
  const paused = linkToMoment(from, 1999, true);
  assert.equal(paused, "http://127.0.0.1:8000/?card=standard&crt&at=1999&start-paused");
  const read = readSettings(new URL(paused).search);
  assert.deepEqual(
    [read.seek, read.startPaused, read.crt, read.keyAtRetrace, read.problem],
    [1999, true, true, -1, null],
  );
  assert.equal(linkToMoment("http://127.0.0.1:8000/", 5, false), "http://127.0.0.1:8000/?at=5");
});
