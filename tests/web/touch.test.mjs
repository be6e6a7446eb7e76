// The page on a touch screen or an interactive whiteboard: the key pad beside the picture, a
// practice played by taps alone to the same pictures as the keyboard gives, the codes each key
// of the pad types, held keys, mouse and pen, and the pad's button on a page without touch.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { before, describe, it } from 'node:test';

import {
  BLACK,
  box,
  canvasPixels,
  countColour,
  fileUrl,
  htmlPath,
  overlap,
  press,
  recordCodes,
  referenceScreens,
  startProgram,
  takeCodes,
  useBrowser,
  waitFor,
  waitForMenu,
  waitForPicture,
  waitForProgram,
} from './support.mjs';

// Percent practice with this seed poses a bar or pie to set first and a share to type second.
const SEED = 4;

const LANDSCAPE = { width: 1024, height: 768 };
const PORTRAIT = { width: 768, height: 1024 };

// The pad's keys, the keyboard's key of the same name, and the codes both type.
const KEYS = [
  ['↑', 'ArrowUp', [0, 72]],
  ['↓', 'ArrowDown', [0, 80]],
  ['←', 'ArrowLeft', [0, 75]],
  ['→', 'ArrowRight', [0, 77]],
  ...Array.from({ length: 10 }, (_, d) => [String(d), `Digit${d}`, [48 + d]]),
  ['⌫', 'Backspace', [8]],
  ['Enter', 'Enter', [13]],
  ['Esc', 'Escape', [27]],
];

async function touchPage(browser, { viewport = LANDSCAPE, url = fileUrl(), init } = {}) {
  const context = await browser.newContext({ viewport, hasTouch: true });
  if (init) await context.addInitScript(init);
  return startProgram(await context.newPage(), url);
}

async function closePage(page) {
  await page.context().close();
}

function padKey(page, name) {
  return page.locator('#pad').getByRole('button', { name, exact: true });
}

async function centre(locator) {
  const b = await box(locator);
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// The program has taken what was typed since its `since`-th wait and waits for a key again.
async function settledSince(page, since) {
  await waitFor(
    () => page.evaluate((n) => Module.odhad.waits > n && Module.odhad.queue.length === 0 && Module.odhad.waiting,
      since),
    { what: 'the program to take the keys typed' },
  );
}

const waits = (page) => page.evaluate(() => Module.odhad.waits);

async function tap(page, ...names) {
  for (const name of names) {
    const since = await waits(page);
    const { x, y } = await centre(padKey(page, name));
    await page.touchscreen.tap(x, y);
    await settledSince(page, since);
  }
}

// The answer field stands black in the white header while a share is to be typed.
function typedTask(pixels) {
  return countColour(pixels, 440, 474, 6, 18, BLACK) > (35 * 13) / 2;
}

async function endText(page) {
  return page.evaluate(() => (document.getElementById('end').hidden ? '' : document.getElementById('end').innerText));
}

// The 16 colours the picture may show behind the page's corner buttons.
const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
].map((rgb) => [rgb >> 16, (rgb >> 8) & 255, rgb & 255]);

// The contrast ratio of two colours, as WCAG reckons it (1 to 21).
function contrast(a, b) {
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((c) => {
      const s = c / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// The page's pixels in clip (CSS pixels, one device pixel each) as the browser shows them.
async function screenPixels(page, clip) {
  const png = (await page.screenshot({ clip })).toString('base64');
  const data = await page.evaluate(async (png) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(0, 0, image.width, image.height).data);
  }, png);
  return {
    at: (x, y) => {
      const i = 4 * ((Math.round(y) - clip.y) * clip.width + (Math.round(x) - clip.x));
      return data.slice(i, i + 3);
    },
  };
}

const CORNER_BUTTONS = [
  ['the full-screen button', '#fullscreen'],
  ["the pad's button", '#pad-toggle'],
  ["the help's button", '#help-open'],
];

describe('the page on a touch screen', () => {
  const session = useBrowser();
  let reference;
  before(() => {
    reference = referenceScreens(SEED);
  });

  for (const [orientation, viewport] of [['landscape', LANDSCAPE], ['portrait', PORTRAIT]]) {
    const where = orientation === 'landscape' ? 'beside' : 'below';
    it(`shows the pad ${where} the picture at ${viewport.width}x${viewport.height}, never over it`, async () => {
      const page = await touchPage(session.browser, { viewport });
      assert.ok(await page.locator('#pad').isVisible(), 'the pad is hidden');
      assert.equal(await page.locator('#pad-toggle').getAttribute('aria-pressed'), 'true');
      const canvas = await box(page.locator('#screen'));
      const pad = await box(page.locator('#pad'));
      assert.ok(!overlap(canvas, pad), `the pad ${JSON.stringify(pad)} covers the picture ${JSON.stringify(canvas)}`);
      if (orientation === 'landscape') assert.ok(pad.x >= canvas.x + canvas.width, 'the pad is not beside the picture');
      else assert.ok(pad.y >= canvas.y + canvas.height, 'the pad is not below the picture');
      // The picture keeps 4:3 and takes the rest of the window.
      assert.ok(Math.abs(canvas.width * 3 - canvas.height * 4) < 4, `picture ${canvas.width}x${canvas.height}`);
      if (orientation === 'landscape') assert.ok(Math.abs(canvas.width - (viewport.width - pad.width)) < 1);
      else assert.ok(Math.abs(canvas.width - viewport.width) < 1);
      for (const [name] of KEYS) {
        const key = padKey(page, name);
        assert.equal(await key.count(), 1, `no single button named "${name}"`);
        const b = await box(key);
        assert.ok(b.width >= 48 && b.height >= 48, `"${name}" is ${b.width}x${b.height}`);
        assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= viewport.width && b.y + b.height <= viewport.height,
          `"${name}" is outside the window`);
        assert.ok(!overlap(canvas, b), `"${name}" covers the picture`);
        assert.equal(await key.getAttribute('tabindex'), '-1', `"${name}" can take the focus`);
        const title = await key.getAttribute('title');
        assert.ok(title && title !== name, `"${name}" has no tooltip`);
      }
      assert.equal(await padKey(page, 'Enter').getAttribute('title'), 'potvrdit');
      assert.equal(await padKey(page, '⌫').getAttribute('title'), 'smazat');
      assert.match(await padKey(page, 'Esc').getAttribute('title'), /^zpět do nabídky/);
      assert.match(await padKey(page, '↑').getAttribute('title'), /nahoru/);
      assert.equal(await page.locator('#pad button').count(), KEYS.length);
      assert.deepEqual(page.problems, []);
      await closePage(page);
    });

    it(`plays a percent practice by taps alone to the keyboard's pictures, then ends (${orientation})`, async () => {
      const page = await touchPage(session.browser, { viewport, url: fileUrl(`?seed=${SEED}`) });
      await waitForPicture(page, reference.menu, 'the menu');
      await tap(page, '↓', 'Enter');
      assert.ok(!typedTask(await canvasPixels(page)), `seed ${SEED} no longer starts with a bar or pie to set`);
      await tap(page, '↑', '↑', '→', '←', '→');
      await waitForPicture(page, reference['percent-touch-set'], 'the bar or pie set by the arrows');
      await tap(page, 'Enter');
      await waitForPicture(page, reference['percent-touch-set-results'], 'its results');
      await tap(page, 'Enter');
      assert.ok(typedTask(await canvasPixels(page)), `seed ${SEED} no longer poses a share to type second`);
      await tap(page, '9', '⌫', '4', '2', 'Enter');
      await waitForPicture(page, reference['percent-touch-typed-results'], 'the results of 42 typed');
      await tap(page, 'Esc');
      await waitForMenu(page, 1);
      await waitForPicture(page, reference.menu, 'the menu again');
      // The taps left the keyboard focus where it was.
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      const { x, y } = await centre(padKey(page, 'Esc'));
      await page.touchscreen.tap(x, y);
      const text = await waitFor(() => endText(page), { what: 'the end screen' });
      assert.match(text, /Program skončil\./);
      assert.ok(!(await page.locator('#pad').isVisible()), 'the pad stays on the end screen');
      assert.ok(!(await page.locator('#fullscreen').isVisible()), 'the full-screen button stays on the end screen');
      // The help's button alone is left, in the corner.
      const help = await box(page.locator('#help-open'));
      assert.ok(viewport.width - (help.x + help.width) <= 8, `the help's button is at ${JSON.stringify(help)}`);
      assert.deepEqual(page.problems, []);
      await closePage(page);
    });
  }

  for (const viewport of [LANDSCAPE, PORTRAIT]) {
    it(`gives the corner buttons a fingertip's size and a 3:1 contrast over every colour at ${viewport.width}x${viewport.height}`, async () => {
      const page = await touchPage(session.browser, { viewport });
      for (const padShown of [true, false]) {
        const state = padShown ? 'with the pad' : 'without the pad';
        if (!padShown) {
          const toggle = await centre(page.locator('#pad-toggle'));
          await page.touchscreen.tap(toggle.x, toggle.y);
          await waitFor(async () => !(await page.locator('#pad').isVisible()), { what: 'the pad to hide' });
        }
        const boxes = [];
        for (const [name, selector] of CORNER_BUTTONS) {
          const b = await box(page.locator(selector));
          assert.ok(b.width >= 48 && b.height >= 48, `${name} is ${b.width}x${b.height} ${state}`);
          assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= viewport.width && b.y + b.height <= viewport.height,
            `${name} is outside the window ${state}`);
          // A finger anywhere on it meets the button itself, nothing laid over it.
          const inset = [[1, 1], [b.width - 2, 1], [1, b.height - 2], [b.width - 2, b.height - 2]];
          const hits = await page.evaluate(({ selector, points }) =>
            points.map(([x, y]) => !!document.elementFromPoint(x, y)?.closest(selector)),
          { selector, points: inset.map(([dx, dy]) => [b.x + dx, b.y + dy]) });
          assert.deepEqual(hits, [true, true, true, true], `a touch at the corners of ${name} ${state}`);
          boxes.push([name, b]);
        }
        for (let i = 0; i < boxes.length; ++i)
          for (let j = i + 1; j < boxes.length; ++j)
            assert.ok(!overlap(boxes[i][1], boxes[j][1]), `${boxes[i][0]} and ${boxes[j][0]} overlap ${state}`);

        // What is behind a button: the picture in each of its colours, or the black around it
        // (then one look is enough).
        const left = Math.max(0, Math.min(...boxes.map(([, b]) => b.x)) - 8);
        const right = Math.min(viewport.width, Math.max(...boxes.map(([, b]) => b.x + b.width)) + 8);
        const top = Math.max(0, Math.min(...boxes.map(([, b]) => b.y)) - 8);
        const bottom = Math.min(viewport.height, Math.max(...boxes.map(([, b]) => b.y + b.height)) + 8);
        const clip = { x: left, y: top, width: right - left, height: bottom - top };
        const overPicture = overlap(await box(page.locator('#screen')), clip);
        for (const colour of overPicture ? PALETTE : [BLACK]) {
          await page.evaluate((rgb) => {
            const context = document.getElementById('screen').getContext('2d');
            context.fillStyle = `rgb(${rgb.join(',')})`;
            context.fillRect(0, 0, 640, 480);
          }, colour);
          const shot = await screenPixels(page, clip);
          for (const [name, b] of boxes) {
            const where = `${name} ${overPicture ? `over the picture in rgb(${colour})` : 'over black'} ${state}`;
            const cx = b.x + b.width / 2;
            const cy = b.y + b.height / 2;
            // At the middle of each side: the button's edge against what lies 4 pixels outside.
            for (const [side, outside, inward] of [
              ['top', [cx, b.y - 4], (d) => [cx, b.y + d]],
              ['bottom', [cx, b.y + b.height + 3], (d) => [cx, b.y + b.height - 1 - d]],
              ['left', [b.x - 4, cy], (d) => [b.x + d, cy]],
              ['right', [b.x + b.width + 3, cy], (d) => [b.x + b.width - 1 - d, cy]],
            ]) {
              const behind = shot.at(...outside);
              const edge = Math.max(...[0, 1, 2, 3, 4].map((d) => contrast(shot.at(...inward(d)), behind)));
              assert.ok(edge >= 3, `the ${side} edge of ${where} stands out at ${edge.toFixed(2)}:1 from rgb(${behind})`);
            }
            // The icon against the button's own face.
            const face = shot.at(b.x + 5, cy);
            let icon = 0;
            for (let y = cy - 12; y < cy + 12; ++y)
              for (let x = cx - 12; x < cx + 12; ++x) if (contrast(shot.at(x, y), face) >= 3) ++icon;
            assert.ok(icon >= 40, `${where}: ${icon} pixels of its icon stand out from its face rgb(${face})`);
          }
        }
      }
      assert.deepEqual(page.problems, []);
      await closePage(page);
    });
  }

  // A long press of a finger or pen comes to the page as the same contextmenu event as a right-click.
  it("opens no browser menu from a right-click or long press over the picture, the pad or the page's buttons", async () => {
    const page = await touchPage(session.browser, { viewport: PORTRAIT });
    await waitForMenu(page, 1);
    // Whether the browser would show its menu: the event's default is left to it.
    await page.evaluate(() => {
      window.menus = [];
      window.addEventListener('contextmenu', (event) => window.menus.push(event.defaultPrevented));
    });
    const cdp = await page.context().newCDPSession(page);
    const menuAt = async ({ x, y }, pointerType) => {
      const before = await page.evaluate(() => window.menus.length);
      if (pointerType === 'mouse') {
        await page.mouse.click(x, y, { button: 'right' });
      } else {
        for (const type of ['mousePressed', 'mouseReleased'])
          await cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'right', clickCount: 1, pointerType });
      }
      await waitFor(() => page.evaluate((n) => window.menus.length > n, before), { what: 'the contextmenu event' });
      return !(await page.evaluate(() => window.menus.at(-1)));
    };
    const canvas = await box(page.locator('#screen'));
    // Between the keys 1 and 2, side by side in every arrangement of the pad.
    const one = await box(padKey(page, '1'));
    const two = await box(padKey(page, '2'));
    const between = { x: (one.x + one.width + two.x) / 2, y: one.y + one.height / 2 };
    assert.equal(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y).id, between), 'pad');
    const cases = [
      ['the picture', await centre(page.locator('#screen')), false],
      ['a key of the pad', await centre(padKey(page, '5')), false],
      ['the pad between two keys', between, false],
      ["the pad's button", await centre(page.locator('#pad-toggle')), false],
      ['the full-screen button', await centre(page.locator('#fullscreen')), false],
      // Nothing of the page's is there: the browser's menu as anywhere else.
      ['the black above the picture', { x: canvas.x + canvas.width / 2, y: canvas.y / 2 }, true],
    ];
    assert.ok(canvas.y > 100, 'no black above the picture');
    await recordCodes(page);
    for (const pointerType of ['mouse', 'pen']) {
      for (const [what, at, menu] of cases)
        assert.equal(await menuAt(at, pointerType), menu, `a ${pointerType}'s right-click over ${what}`);
      if (pointerType === 'mouse') assert.deepEqual(await takeCodes(page), [], "a mouse's right-click typed a key");
    }
    // On the end screen the button to start again has no menu, its text keeps the browser's, to be
    // copied.
    await page.keyboard.press('Escape');
    await waitFor(() => endText(page), { what: 'the end screen' });
    assert.equal(await menuAt(await centre(page.locator('#restart')), 'mouse'), false, 'over the button to start again');
    assert.equal(await menuAt(await centre(page.locator('#about')), 'mouse'), true, "over the end screen's text");
    await cdp.detach();
    assert.deepEqual(page.problems, []);
    await closePage(page);
  });

  it("shows a tapped key in the pad's own style only, without the browser's tap highlight", async () => {
    const page = await touchPage(session.browser);
    await waitForMenu(page, 1);
    const highlights = await page.evaluate(() =>
      ['#screen', '#pad-toggle', '#fullscreen', '#restart', ...Array.from(document.querySelectorAll('#pad button'), (b) => `#pad button[data-key="${b.dataset.key}"]`)]
        .map((selector) => [selector, getComputedStyle(document.querySelector(selector)).webkitTapHighlightColor]));
    for (const [selector, colour] of highlights)
      assert.match(colour, /^rgba\(\d+, \d+, \d+, 0\)$|^transparent$/, `the tap highlight of ${selector}`);

    // Its face while held, and after the tap, away from its label.
    const key = await box(padKey(page, '5'));
    const face = { x: key.x + 6, y: key.y + key.height / 2 };
    const clip = { x: Math.floor(face.x), y: Math.floor(face.y), width: 1, height: 1 };
    const faceColour = async () => (await screenPixels(page, clip)).at(clip.x, clip.y);
    const released = await faceColour();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [face] });
    const held = await faceColour();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const tapped = await faceColour();
    await cdp.detach();
    assert.notDeepEqual(held, released, 'a held key looks as a released one');
    assert.deepEqual(tapped, released, 'a tapped key is not in its own released colour');
    assert.deepEqual(page.problems, []);
    await closePage(page);
  });

  it('moves the pad below the picture when the tablet is turned upright, and back', async () => {
    const page = await touchPage(session.browser);
    for (const [viewport, below] of [[PORTRAIT, true], [LANDSCAPE, false]]) {
      await page.setViewportSize(viewport);
      await waitFor(async () => {
        const canvas = await box(page.locator('#screen'));
        const pad = await box(page.locator('#pad'));
        return below ? pad.y >= canvas.y + canvas.height : pad.x >= canvas.x + canvas.width;
      }, { what: `the pad ${below ? 'below' : 'beside'} the picture at ${viewport.width}x${viewport.height}` });
    }
    await closePage(page);
  });

  it('types with each key of the pad exactly the codes of the same key on the keyboard', async () => {
    const page = await touchPage(session.browser);
    await waitForMenu(page, 1);
    await recordCodes(page);
    let since;
    const check = async (name, keyboardKey, codes) => {
      await tap(page, name);
      assert.deepEqual(await takeCodes(page), codes, `the pad's "${name}"`);
      since = await waits(page);
      await page.keyboard.press(keyboardKey);
      await settledSince(page, since);
      assert.deepEqual(await takeCodes(page), codes, `the keyboard's ${keyboardKey}`);
    };
    // Enter chooses a practice and Esc leaves it, so that the menu is there for the next key.
    for (const [name, keyboardKey, codes] of KEYS) {
      if (name === 'Enter' || name === 'Esc') continue;
      await check(name, keyboardKey, codes);
    }
    // A screen reader's activation is a click that no pointer made: it types the key once too.
    since = await waits(page);
    await padKey(page, '↓').evaluate((button) => button.click());
    await settledSince(page, since);
    assert.deepEqual(await takeCodes(page), [0, 80], 'a click without a pointer');
    await tap(page, 'Enter', 'Esc');
    assert.deepEqual(await takeCodes(page), [13, 27], 'the pad\'s "Enter" and "Esc"');
    await waitForMenu(page, 1);
    await press(page, 'Enter', 'Escape');
    assert.deepEqual(await takeCodes(page), [13, 27], 'the keyboard\'s Enter and Escape');
    await waitForMenu(page, 1);
    assert.deepEqual(page.problems, []);
    await closePage(page);
  });

  it('repeats a held arrow as a held key repeats, and never Esc, Enter or a digit', async () => {
    const page = await touchPage(session.browser);
    await waitForMenu(page, 1);
    // Time stands still but for runFor: a slow machine's own time adds no repeat. The pause is
    // far enough ahead that however long a loaded machine takes between the two calls, it is
    // still forward (the clock only goes forward); no timer waits then to fire on the jump.
    await page.clock.install();
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 60000));
    await recordCodes(page);
    const cdp = await page.context().newCDPSession(page);
    const hold = async (name) => {
      const { x, y } = await centre(padKey(page, name));
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    };
    const release = () => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const presses = async (code) => (await page.evaluate(() => window.typed)).filter((c) => c === code).length;

    await hold('↓');
    assert.equal(await presses(80), 1);
    await page.clock.runFor(499);
    assert.equal(await presses(80), 1, 'repeated before half a second');
    await page.clock.runFor(2);
    assert.equal(await presses(80), 2, 'no repeat after half a second');
    await page.clock.runFor(1000);
    const perSecond = (await presses(80)) - 2;
    assert.ok(perSecond >= 25 && perSecond <= 35, `${perSecond} repeats a second`);
    await release();
    const held = await presses(80);
    await page.clock.runFor(1000);
    assert.equal(await presses(80), held, 'still repeating after the release');
    assert.deepEqual((await page.evaluate(() => window.typed)).filter((c) => c !== 0 && c !== 80), []);

    // A long press is no request for a context menu.
    assert.ok(await padKey(page, '↓').evaluate((button) =>
      !button.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))));

    for (const [name, code] of [['5', 53], ['Enter', 13], ['Esc', 27]]) {
      await takeCodes(page);
      await hold(name);
      await page.clock.runFor(2000);
      await release();
      assert.deepEqual(await takeCodes(page), [code], `held "${name}"`);
    }
    // Enter chose the first practice and Esc left it: the program goes on in its menu.
    await page.clock.runFor(1000);
    await waitForMenu(page, 1);
    assert.equal(await endText(page), '');
    await cdp.detach();
    assert.deepEqual(page.problems, []);
    await closePage(page);
  });

  it('stops repeating a held arrow when the page is hidden in mid-press, whose release it may never see', async () => {
    const page = await touchPage(session.browser);
    await waitForMenu(page, 1);
    // Time stands still but for runFor, as in the test above.
    await page.clock.install();
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 60000));
    await recordCodes(page);
    const presses = async () => (await page.evaluate(() => window.typed)).filter((c) => c === 80).length;
    const cdp = await page.context().newCDPSession(page);
    const { x, y } = await centre(padKey(page, '↓'));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await page.clock.runFor(1000);
    const shown = await presses();
    assert.ok(shown > 10, `${shown} presses in a second held`);
    // Another tab, or the screen off: the browser hides the page.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const hidden = await presses();
    await page.clock.runFor(2000);
    assert.equal(await presses(), hidden, 'the arrow repeats while the page is hidden');
    assert.equal(await padKey(page, '↓').evaluate((button) => button.classList.contains('down')), false,
      'the arrow still looks held');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
    assert.deepEqual(page.problems, []);
    await closePage(page);
  });

  it('shows the pad at the first touch where no touch screen is reported, then as its button says', async () => {
    // A touch screen that the browser does not report as such (some laptops and whiteboards).
    const page = await touchPage(session.browser, {
      init: () => {
        const matchMedia = window.matchMedia.bind(window);
        window.matchMedia = (query) =>
          /coarse/.test(query) ? { matches: false, media: query, addEventListener() {}, removeEventListener() {} }
            : matchMedia(query);
      },
    });
    const padShown = () => page.locator('#pad').isVisible();
    assert.equal(await padShown(), false);
    const canvas = await centre(page.locator('#screen'));
    await page.touchscreen.tap(canvas.x, canvas.y);
    await waitFor(padShown, { what: 'the pad after the first touch' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');

    // Hidden with its button, it stays hidden: at the next touch, and after a new start.
    const toggle = await centre(page.locator('#pad-toggle'));
    await page.touchscreen.tap(toggle.x, toggle.y);
    await waitFor(async () => !(await padShown()), { what: 'the pad to hide' });
    await page.touchscreen.tap(canvas.x, canvas.y);
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    assert.equal(await padShown(), false, 'a touch showed the hidden pad again');
    assert.equal(await page.locator('#pad-toggle').getAttribute('aria-pressed'), 'false');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await waitFor(() => endText(page), { what: 'the end screen' });
    await page.click('#restart');
    await waitForProgram(page);
    await waitForMenu(page, 1);
    await page.touchscreen.tap(canvas.x, canvas.y);
    assert.equal(await padShown(), false, 'a new start showed the hidden pad again');
    assert.deepEqual(page.problems, []);
    await closePage(page);
  });
});

describe('the page without a touch screen', () => {
  const session = useBrowser();

  it('hides the pad until its button shows it; then mouse, pen and keyboard work side by side', async () => {
    const context = await session.browser.newContext({ viewport: LANDSCAPE });
    const page = await startProgram(await context.newPage());
    await waitForMenu(page, 1);
    const pad = page.locator('#pad');
    assert.equal(await pad.isVisible(), false);
    // The whole window but the corner buttons' column: a 4:3 window leaves no black beside the
    // picture for them.
    const whole = await box(page.locator('#screen'));
    const column = await box(page.locator('#corner'));
    const width = LANDSCAPE.width - column.width;
    assert.deepEqual([whole.width, whole.height], [width, (width * 3) / 4]);
    assert.ok(!overlap(whole, column), 'the corner buttons cover the picture');

    await page.click('#pad-toggle');
    await waitFor(() => pad.isVisible(), { what: 'the pad after its button' });
    assert.equal(await page.locator('#pad-toggle').getAttribute('aria-pressed'), 'true');
    const canvas = await box(page.locator('#screen'));
    assert.ok(canvas.width < whole.width, 'the picture did not make room for the pad');
    assert.ok(!overlap(canvas, await box(pad)), 'the pad covers the picture');

    // A mouse click on ↓, a pen's tap on ↓, a key of the keyboard: the pointer moves three rows.
    let since = await waits(page);
    await padKey(page, '↓').click();
    await settledSince(page, since);
    await waitForMenu(page, 2);
    const cdp = await context.newCDPSession(page);
    const { x, y } = await centre(padKey(page, '↓'));
    since = await waits(page);
    for (const type of ['mousePressed', 'mouseReleased'])
      await cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1, pointerType: 'pen' });
    await settledSince(page, since);
    await waitForMenu(page, 3);
    await cdp.detach();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', 'a key of the pad took the focus');
    await press(page, 'ArrowDown');
    await waitForMenu(page, 4);

    await page.click('#pad-toggle');
    await waitFor(async () => !(await pad.isVisible()), { what: 'the pad to hide' });
    const again = await box(page.locator('#screen'));
    assert.deepEqual([again.width, again.height], [whole.width, whole.height]);
    await context.close();
  });

  it('says the licence and the version on its end screen, outside the picture', async () => {
    const context = await session.browser.newContext({ viewport: LANDSCAPE });
    const page = await context.newPage();
    await page.goto(fileUrl());
    await waitForProgram(page);
    await waitForMenu(page, 1);
    assert.equal(await page.locator('#about').isVisible(), false);
    await page.keyboard.press('Escape');
    const text = await waitFor(() => endText(page), { what: 'the end screen' });
    assert.match(text, /Odhad \d+\.\d+\.\d+ · © autoři programu Odhad · licence MIT/);
    assert.ok(await page.locator('#about').isVisible());
    assert.equal(await page.locator('#pad-toggle').isVisible(), false);
    await context.close();
  });

  it('carries the whole licence in the file, which is copied on its own', () => {
    const html = fs.readFileSync(htmlPath, 'utf8');
    const licence = fs.readFileSync(new URL('../../LICENSE', import.meta.url), 'utf8');
    assert.match(licence, /^MIT License\n\nCopyright \(c\) \d{4} the odhad authors\n/);
    assert.ok(html.includes(licence), 'the page lacks the text of LICENSE');
  });
});
