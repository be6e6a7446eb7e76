// What the browser tests share: Chromium with the page, the canvas's pixels, the program's
// screens as the headless backend renders them, and waiting by polling.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before } from 'node:test';
import { pathToFileURL } from 'node:url';

export function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run these tests through ctest (ctest -L web)`);
  return value;
}

export const htmlPath = setting('ODHAD_HTML');
const require = createRequire(path.join(setting('ODHAD_NODE_MODULES'), '..', 'package.json'));
const { chromium } = require('playwright-core');

export const WIDTH = 640;
export const HEIGHT = 480;

// The palette's colours that the tests look for.
export const BLACK = [0x00, 0x00, 0x00];
export const BLUE = [0x00, 0x00, 0xaa];
export const RED = [0xaa, 0x00, 0x00];
export const GREY = [0xaa, 0xaa, 0xaa];
export const WHITE = [0xff, 0xff, 0xff];

export function fileUrl(query = '') {
  return pathToFileURL(htmlPath).href + query;
}

export function launch() {
  return chromium.launch({ executablePath: setting('ODHAD_CHROMIUM') });
}

// A browser for the tests of a describe block: started before the first, closed after the last
// (also when one fails). Its browser is held.browser while they run; start makes it (launch, or
// launchWindowed for one with a window, whose held.browser.browser is the browser).
export function useBrowser(start = launch) {
  const held = { browser: null };
  before(async () => {
    held.browser = await start();
  });
  after(async () => {
    await held.browser?.close();
  });
  return held;
}

// A browser context with a profile in userDataDir, as a user's, where pages can be installed.
export function launchProfile(userDataDir) {
  return chromium.launchPersistentContext(userDataDir, { executablePath: setting('ODHAD_CHROMIUM') });
}

// Polls until check() gives something truthy, which it returns; fails after timeoutMs with what
// describe() says about the last try.
export async function waitFor(check, { timeoutMs = 5000, what = 'the condition', describe } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > deadline) {
      const detail = describe ? `: ${await describe()}` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${detail}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Collects the page's errors and console errors in page.problems, for the test to read.
export function watchProblems(page) {
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(`console error: ${message.text()}`);
  });
}

// The program started on a page and showing its first frame. Errors on the page fail the test
// that reads them from page.problems.
export async function startProgram(page, url = fileUrl()) {
  watchProblems(page);
  await page.goto(url);
  await waitForProgram(page);
  return page;
}

// A new page of the browser with the program.
export async function openPage(browser, { url = fileUrl(), viewport = { width: 800, height: 600 } } = {}) {
  return startProgram(await browser.newPage({ viewport }), url);
}

export async function waitForProgram(page) {
  // During a reload the old page's context goes away under the check: that is a "not yet".
  const started = () => page.evaluate(() => !!(window.Module && Module.odhad && Module.odhad.frames > 0));
  await waitFor(() => started().catch(() => false), {
    timeoutMs: 15000,
    what: 'the program to show its first frame',
  });
}

// Every key typed so far has been taken by the program, which waits again.
export async function settle(page) {
  await waitFor(() => page.evaluate(() => Module.odhad.queue.length === 0 && Module.odhad.waiting), {
    what: 'the program to take the keys typed',
  });
}

export async function press(page, ...keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await settle(page);
  }
}

export async function type(page, text) {
  for (const character of text) await press(page, character);
}

// The box of an element on the page, in CSS pixels.
export async function box(locator) {
  const b = await locator.boundingBox();
  if (!b) throw new Error(`${locator} is not on the page`);
  return b;
}

// Whether two boxes share a pixel.
export function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Every code typed from now on, whoever takes it, in window.typed.
export async function recordCodes(page) {
  await page.evaluate(() => {
    window.typed = [];
    const queue = Module.odhad.queue;
    const push = queue.push;
    queue.push = function (...codes) {
      window.typed.push(...codes);
      return push.apply(this, codes);
    };
  });
}

// The codes typed since recordCodes or the last call.
export const takeCodes = (page) => page.evaluate(() => window.typed.splice(0));

// The canvas as RGBA bytes, WIDTH x HEIGHT.
export async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  const pixels = Buffer.from(base64, 'base64');
  if (pixels.length !== WIDTH * HEIGHT * 4)
    throw new Error(`the canvas holds ${pixels.length} bytes, not ${WIDTH}x${HEIGHT}x4`);
  return pixels;
}

export function colourAt(pixels, x, y) {
  const i = 4 * (y * WIDTH + x);
  return [pixels[i], pixels[i + 1], pixels[i + 2]];
}

export function sameColour(a, b) {
  return a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
}

// How many pixels of the colour lie in x1..x2, y1..y2 (inclusive).
export function countColour(pixels, x1, x2, y1, y2, colour) {
  let n = 0;
  for (let y = y1; y <= y2; ++y)
    for (let x = x1; x <= x2; ++x) if (sameColour(colourAt(pixels, x, y), colour)) ++n;
  return n;
}

// The menu rows whose pointer (red, x 10..17, y 27r-10..27r-4) is drawn.
export function pointerRows(pixels) {
  const rows = [];
  for (let r = 1; r <= 4; ++r)
    if (countColour(pixels, 10, 17, 27 * r - 10, 27 * r - 4, RED) > 0) rows.push(r);
  return rows;
}

// The menu: its four white rows reach x 628, where an exercise screen is grey; one pointer.
export function isMenu(pixels) {
  for (let r = 1; r <= 4; ++r) if (!sameColour(colourAt(pixels, 625, 27 * r - 5), WHITE)) return false;
  return pointerRows(pixels).length === 1;
}

export async function waitForMenu(page, row) {
  let pixels;
  await waitFor(
    async () => {
      pixels = await canvasPixels(page);
      return isMenu(pixels) && pointerRows(pixels)[0] === row;
    },
    { what: `the menu with its pointer at row ${row}`, describe: () => describeMenu(pixels) },
  );
}

function describeMenu(pixels) {
  if (!pixels) return 'no picture yet';
  return `menu ${isMenu(pixels) ? 'shown' : 'not shown'}, pointer at rows [${pointerRows(pixels)}]`;
}

// Empty when equal, else how many pixels differ and where the first one is.
export function difference(actual, expected) {
  if (actual.length !== expected.length) return `${actual.length} bytes against ${expected.length}`;
  let count = 0;
  let first = -1;
  for (let i = 0; i < actual.length; i += 4) {
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] || actual[i + 2] !== expected[i + 2] ||
        actual[i + 3] !== expected[i + 3]) {
      if (first < 0) first = i / 4;
      ++count;
    }
  }
  if (count === 0) return '';
  const x = first % WIDTH;
  const y = Math.floor(first / WIDTH);
  const at = (b) => Array.from(b.subarray(4 * first, 4 * first + 4)).join(',');
  return `${count} pixels differ, the first at (${x}, ${y}): ${at(actual)} instead of ${at(expected)}`;
}

// Polls until the canvas equals the expected picture exactly.
export async function waitForPicture(page, expected, what) {
  let diff = 'no picture read';
  await waitFor(
    async () => {
      diff = difference(await canvasPixels(page), expected);
      return diff === '';
    },
    { what, describe: () => diff },
  );
}

// The test files run side by side, some with the same seed: each renders into a folder of its
// own, so that none reads a screen while another writes it afresh.
let referenceRoot;
function referenceFolder(seed) {
  if (!referenceRoot) {
    const tmp = setting('ODHAD_WEB_TMP');
    fs.mkdirSync(tmp, { recursive: true });
    referenceRoot = fs.mkdtempSync(path.join(tmp, 'reference-'));
    process.on('exit', () => fs.rmSync(referenceRoot, { recursive: true, force: true }));
  }
  return path.join(referenceRoot, String(seed));
}

// The screens of the program for a seed, rendered by the headless backend (reference_screens).
export function referenceScreens(seed) {
  const dir = referenceFolder(seed);
  fs.mkdirSync(dir, { recursive: true });
  const run = spawnSync(setting('ODHAD_REFERENCE'), [dir, String(seed)], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the reference screens failed: ${run.stderr}${run.error || ''}`);
  const screens = {};
  for (const name of ['menu', 'menu-last', 'decimal-task', 'percent-task', 'fraction-task', 'decimal-results',
                      'percent-results', 'percent-touch-set', 'percent-touch-set-results',
                      'percent-touch-typed-results'])
    screens[name] = fs.readFileSync(path.join(dir, `${name}.rgba`));
  return screens;
}

// One screen of the program for a seed after the given key codes, rendered by the headless
// backend.
export function referenceScreen(seed, name, codes) {
  const dir = referenceFolder(seed);
  fs.mkdirSync(dir, { recursive: true });
  const run = spawnSync(setting('ODHAD_REFERENCE'), [dir, String(seed), name, codes.join(',')], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the reference screen failed: ${run.stderr}${run.error || ''}`);
  return fs.readFileSync(path.join(dir, `${name}.rgba`));
}

// The key codes of a key script: arrows as 0 and their second code, as the program reads them.
export const keyCodes = {
  up: [0, 72], down: [0, 80], left: [0, 75], right: [0, 77], enter: [13], esc: [27], backspace: [8],
  text: (t) => Array.from(t, (c) => c.charCodeAt(0)),
};

// Key presses as the page gets them from a keyboard of any layout, dispatched on the page
// without going through the browser: { key, code, repeat, shiftKey ... } each.
export async function dispatchKeys(page, events) {
  await page.evaluate((list) => {
    for (const e of list) window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...e }));
  }, events);
}

// Chromium with a window on a display of its own (Xvfb), for the keys that only the browser
// itself handles (F5, Tab, F6): real key events through xdotool, as from a keyboard.
export async function launchWindowed() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  const started = new Promise((resolve, reject) => {
    let text = '';
    xvfb.on('error', (error) => reject(new Error(`Xvfb (package xvfb) cannot be started: ${error.message}`)));
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
  });
  const display = await started;
  const env = { ...process.env, DISPLAY: display };
  let browser;
  try {
    browser = await chromium.launch({ executablePath: setting('ODHAD_CHROMIUM'), headless: false, env });
  } catch (error) {
    xvfb.kill();
    throw error;
  }
  return {
    browser,
    // Gives the keyboard focus to the browser's window and sends the xdotool key names.
    keys(...names) {
      const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Odhad'], { env, encoding: 'utf8' })
        .trim().split('\n');
      execFileSync('xdotool', ['windowfocus', '--sync', ids[0]], { env });
      execFileSync('xdotool', ['key', ...names], { env });
    },
    async close() {
      await browser.close();
      xvfb.kill();
    },
  };
}
