// The page's figures as ratios to the least a page can do: odhad.html and bench/minimal_page.html,
// which puts the same rows of the same picture for every key, measured the same way in one run,
// turn about, in one headless Chromium:
// - main-thread time per key: the renderer main thread's busy time (the DevTools protocol's
//   TaskDuration) over the keys, divided by their number, and of it the page's own handling of the
//   key, from the start of its keydown event's dispatch to the end of the last putImageData (both
//   pages do all their work for a key there), on average: the browser's clock is coarse (100 us),
//   so single figures are not;
// - key -> pixels put: from the key event's time stamp to the end of the last putImageData it
//   caused, on average (the clock is coarse) and its 99th percentile.
// The keys are the menu's ArrowDown ArrowDown ArrowUp ArrowUp, 200 a round, 20 ms apart, in a
// 640x480 window (the picture at 1x) and a 1280x960 one (2x).
//     cmake --build build --target bench_page      (or with the settings below, node bench_page.mjs)
// Settings: ODHAD_HTML, ODHAD_CHROMIUM, ODHAD_NODE_MODULES (with playwright-core), ODHAD_KEY_ROWS
// (bench/key_rows.cpp), ODHAD_BENCH_ROUNDS (5 unless told).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run through cmake --build build --target bench_page`);
  return value;
}

const require = createRequire(path.join(setting('ODHAD_NODE_MODULES'), '..', 'package.json'));
const { chromium } = require('playwright-core');

const SEED = 2718;
const WARM_UP = 8;
const TIMED = 200;
const ROUNDS = Number(process.env.ODHAD_BENCH_ROUNDS || 5);
const keyName = (i) => (i % 4 < 2 ? 'ArrowDown' : 'ArrowUp');

// The rows each key changes, from the program on the headless backend (bench/key_rows.cpp).
function keyRows() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'odhad-bench-'));
  const file = path.join(dir, 'rows');
  const names = Array.from({ length: WARM_UP + TIMED }, (_, i) => (i % 4 < 2 ? 'Down' : 'Up'));
  const run = spawnSync(setting('ODHAD_KEY_ROWS'), [file, String(SEED), ...names], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`odhad_key_rows failed: ${run.stderr}`);
  const data = fs.readFileSync(file);
  fs.rmSync(dir, { recursive: true, force: true });
  let at = data.indexOf(10) + 1;
  const first = Array.from(data.subarray(at, at + 640 * 480));
  at += 640 * 480;
  const keys = [];
  for (let k = 0; k < WARM_UP + TIMED; k++) {
    const count = data.readUInt16LE(at);
    at += 2;
    const rows = [];
    for (let i = 0; i < count; i++) {
      rows.push([data.readUInt16LE(at), Array.from(data.subarray(at + 2, at + 642))]);
      at += 642;
    }
    keys.push(rows);
  }
  return { first, keys };
}

// In both pages: the time stamp of every key event, before the page's own handler, and the end
// of every putImageData.
function instrument() {
  window.bench = { keys: [], handled: [], puts: [] };
  addEventListener('keydown', (event) => {
    window.bench.keys.push(event.timeStamp);
    window.bench.handled.push(performance.now());
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    window.bench.puts.push(performance.now());
    return result;
  };
}

async function waitUntil(page, check) {
  const deadline = Date.now() + 20000;
  while (!(await page.evaluate(check))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${check}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function measure(browser, which, viewport, rows) {
  const page = await browser.newPage({ viewport });
  await page.addInitScript(instrument);
  if (which === 'odhad') {
    await page.goto(pathToFileURL(setting('ODHAD_HTML')).href + `?seed=${SEED}`);
    await waitUntil(page, () => !!(window.Module && Module.odhad && Module.odhad.frames > 0 && Module.odhad.waiting));
  } else {
    await page.goto(pathToFileURL(path.join(path.dirname(fileURLToPath(import.meta.url)), 'minimal_page.html')).href);
    await page.evaluate(({ first, keys }) => window.load(Uint8Array.from(first), keys.map((r) => r.map(([y, c]) => [y, Uint8Array.from(c)]))), rows);
  }
  await page.focus('canvas');
  const press = async (i) => {
    await page.keyboard.press(keyName(i));
    await new Promise((resolve) => setTimeout(resolve, 20));
  };
  for (let i = 0; i < WARM_UP; i++) await press(i);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const firstKey = await page.evaluate(() => window.bench.keys.length);
  const before = await busy();
  for (let i = WARM_UP; i < WARM_UP + TIMED; i++) await press(i);
  const taskUs = ((await busy()) - before) * 1e6 / TIMED;
  const { keys, handled, puts } = await page.evaluate(() => window.bench);
  const latencies = [];
  let handling = 0;
  for (let k = firstKey; k < keys.length; k++) {
    const end = k + 1 < keys.length ? keys[k + 1] : Infinity;
    const last = puts.filter((t) => t >= keys[k] && t < end).pop();
    if (last === undefined) continue;
    latencies.push((last - keys[k]) * 1000);
    handling += (last - handled[k]) * 1000;
  }
  await cdp.detach();
  await page.close();
  return { taskUs, handlingUs: handling / Math.max(latencies.length, 1), latencies, missed: TIMED - latencies.length };
}

function percentile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.round(q * (sorted.length - 1))] : 0;
}

const rows = keyRows();
const args = ['--disable-background-networking', '--disable-component-update', '--no-first-run'];
const browser = await chromium.launch({ executablePath: setting('ODHAD_CHROMIUM'), args });
console.log(`${ROUNDS} rounds of ${TIMED} keys (ArrowDown ArrowDown ArrowUp ArrowUp in the menu), odhad.html and the minimal page in turn`);
for (const viewport of [{ width: 640, height: 480 }, { width: 1280, height: 960 }]) {
  const figures = {};
  for (const which of ['odhad', 'minimal']) figures[which] = { task: [], handling: [], latency: [], missed: 0 };
  for (let round = 0; round < ROUNDS; round++) {
    const order = round % 2 === 0 ? ['odhad', 'minimal'] : ['minimal', 'odhad'];
    for (const which of order) {
      const got = await measure(browser, which, viewport, rows);
      figures[which].task.push(got.taskUs);
      figures[which].handling.push(got.handlingUs);
      if (process.env.ODHAD_BENCH_VERBOSE) console.log(which, viewport.width, got.handlingUs.toFixed(1), got.taskUs.toFixed(1));
      figures[which].latency.push(...got.latencies);
      figures[which].missed += got.missed;
    }
  }
  const line = (what, a, b, unit) =>
    console.log(`  ${what.padEnd(36)} ${a.toFixed(1).padStart(9)} ${unit} ${b.toFixed(1).padStart(9)} ${unit} ${(a / b).toFixed(2).padStart(7)}x`);
  console.log(`\n${viewport.width}x${viewport.height}                                odhad.html   minimal page   ratio`);
  line('main-thread time per key, median', percentile(figures.odhad.task, 0.5), percentile(figures.minimal.task, 0.5), 'us');
  line('  of it the page handling the key', percentile(figures.odhad.handling, 0.5), percentile(figures.minimal.handling, 0.5), 'us');
  const mean = (v) => v.reduce((a, b) => a + b, 0) / Math.max(v.length, 1);
  line('key -> pixels put, on average', mean(figures.odhad.latency), mean(figures.minimal.latency), 'us');
  line('key -> pixels put, 99th percentile', percentile(figures.odhad.latency, 0.99), percentile(figures.minimal.latency, 0.99), 'us');
  if (figures.odhad.missed + figures.minimal.missed)
    console.log(`  keys without a put: odhad ${figures.odhad.missed}, minimal ${figures.minimal.missed}`);
}
await browser.close();
