// The page around the program: one Czech file that fetches nothing, served or opened from disk,
// the picture at 4:3 with sharp pixels, the keyboard for the program alone, full screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import { fileURLToPath } from 'node:url';
import { describe, it } from 'node:test';

import {
  box,
  canvasPixels,
  colourAt,
  difference,
  dispatchKeys,
  fileUrl,
  htmlPath,
  keyCodes,
  launchWindowed,
  openPage,
  overlap,
  press,
  recordCodes,
  referenceScreen,
  settle,
  takeCodes,
  useBrowser,
  waitFor,
  waitForMenu,
  waitForPicture,
  waitForProgram,
} from './support.mjs';

// Seeds whose first task of percent practice (ArrowDown, Enter in the menu) is of one kind.
const BAR_ADJUST_SEED = 32; // a bar of 500 pixels
const BAR_ESTIMATE_SEED = 28;

// The key cases that every backend's tests run (tests/key_cases.txt, which says what each field
// means).
function readKeyCases() {
  const text = fs.readFileSync(fileURLToPath(new URL('../key_cases.txt', import.meta.url)), 'utf8');
  const codes = (field) => (field === '-' ? [] : field.split(',').map(Number));
  return text.split('\n').flatMap((line, i) => {
    if (line.startsWith('#') || !line.trim()) return [];
    const [place, modifiers, press, layout, types, held, page] = line.trim().split(/\s+/);
    const [first, repeat] = held.split('/');
    return [{
      name: `line ${i + 1}: ${modifiers === '-' ? '' : modifiers + '+'}${place} ${press} (${layout})`,
      place,
      modifiers: modifiers === '-' ? [] : modifiers.split('+'),
      held: press === 'held',
      types: types === 'none' ? '' : types === '\u2423' ? ' ' : types,
      press: codes(first),
      repeat: repeat === undefined ? [] : codes(repeat),
      browserKeeps: page === 'browser',
    }];
  });
}

async function endShown(page) {
  return page.evaluate(() => !document.getElementById('end').hidden);
}

// The page's part of the help for pupils and teachers (assets/navod.txt), as the page must show
// it: the lines of the parts for both and for the page, the version filled in. A line [zip],
// [page] or [both] starts a part for that reader.
function expectedHelp() {
  const root = new URL('../../', import.meta.url);
  const version = /project\(odhad VERSION ([0-9.]+)/.exec(fs.readFileSync(new URL('CMakeLists.txt', root), 'utf8'))[1];
  const source = fs.readFileSync(new URL('assets/navod.txt', root), 'utf8');
  let keep = true;
  const lines = [];
  for (const line of source.split('\n')) {
    const marker = /^\[(zip|page|both)\]$/.exec(line);
    if (marker) keep = marker[1] !== 'zip';
    else if (keep) lines.push(line);
  }
  assert.ok(lines.length < source.split('\n').length, 'the help has no parts for the zip and the page');
  return lines.join('\n').replaceAll('@PROJECT_VERSION@', version).trim();
}

describe('the page', () => {
  const session = useBrowser();

  it('is a Czech page titled Odhad that loads nothing but itself', async () => {
    const context = await session.browser.newContext();
    const page = await context.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    await page.goto(fileUrl());
    await waitFor(() => page.evaluate(() => !!(window.Module && Module.odhad && Module.odhad.frames > 0)), {
      timeoutMs: 15000,
      what: 'the program to start',
    });
    assert.equal(await page.title(), 'Odhad');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'cs');
    // The embedded program may be read from its own data: address, which is no fetch at all.
    const foreign = requests.filter((url) => url !== fileUrl() && !url.startsWith('data:'));
    assert.deepEqual(foreign, []);
    const html = fs.readFileSync(htmlPath, 'utf8');
    assert.doesNotMatch(html, /<(script|link|img)[^>]+(src|href)=["']?(https?:)?\/\//i);
    await context.close();
  });

  it('works the same served by a static web server', async () => {
    const body = fs.readFileSync(htmlPath);
    const server = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(body);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
      const page = await openPage(session.browser, { url: `http://127.0.0.1:${server.address().port}/odhad.html` });
      await waitForMenu(page, 1);
      await press(page, 'ArrowDown');
      await waitForMenu(page, 2);
      assert.deepEqual(page.problems, []);
      await page.close();
    } finally {
      server.close();
    }
  });

  it('says that the program ended with an error, and why, when it cannot draw', async () => {
    const page = await session.browser.newPage();
    await page.addInitScript(() => {
      HTMLCanvasElement.prototype.getContext = () => null;
    });
    await page.goto(fileUrl());
    await waitFor(() => page.evaluate(() => !document.getElementById('end').hidden), {
      timeoutMs: 15000,
      what: 'the page to say that the program has ended',
    });
    const [message, output] = await page.evaluate(() => [
      document.getElementById('end-message').textContent,
      document.getElementById('console').textContent,
    ]);
    assert.equal(message, 'Program skončil s chybou (kód 1).');
    assert.notEqual(output.trim(), '', 'the program said nothing about the error');
    await page.close();
  });

  it('has the keyboard focus on the picture from the start', async () => {
    const page = await openPage(session.browser);
    assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'screen');
    await page.close();
  });

  it('takes the keys the program acts on, and leaves every other key to the browser', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    await page.evaluate(() => {
      window.seen = [];
      window.addEventListener('keydown', (event) => window.seen.push([event.key, event.defaultPrevented]));
    });
    const taken = ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Backspace', 'Delete', 'Digit4', 'Shift+Digit7',
                   'KeyS', 'KeyX', 'Shift+KeyS', 'Space', 'PageDown', 'PageUp', 'Home', 'End', 'Insert', 'Slash',
                   'Quote', 'Comma', 'Shift+Period'];
    const left = ['F5', 'F6', 'F1', 'F12', 'Control+KeyA', 'Control+Digit1', 'Alt+KeyF', 'Alt+ArrowLeft',
                  'Shift+Tab', 'Tab'];
    for (const key of [...taken, ...left]) await press(page, key);
    const seen = (await page.evaluate(() => window.seen)).filter(([key]) => !['Shift', 'Control', 'Alt'].includes(key));
    assert.equal(seen.length, taken.length + left.length);
    seen.forEach(([key, prevented], i) => assert.equal(prevented, i < taken.length, `${key}`));
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0]);
    // The menu took two downs and two ups, and nothing else moved its pointer.
    await waitForMenu(page, 1);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('turns key presses into the codes of the program', async () => {
    const page = await openPage(session.browser);
    const codes = (event) => page.evaluate((e) => {
      if (e.altGraph) e.getModifierState = (name) => name === 'AltGraph';
      return Module.odhad.codesFor(e);
    }, event);
    const expected = [
      [{ key: 'Enter' }, [13]],
      [{ key: 'Enter', code: 'NumpadEnter' }, [13]],
      [{ key: 'Escape' }, [27]],
      [{ key: 'Backspace' }, [8]],
      [{ key: 'ArrowUp' }, [0, 72]],
      [{ key: 'ArrowDown' }, [0, 80]],
      [{ key: 'ArrowLeft' }, [0, 75]],
      [{ key: 'ArrowRight' }, [0, 77]],
      [{ key: 'Delete' }, [0, 83]],
      [{ key: 'S', shiftKey: true }, [83]],
      [{ key: 'H', shiftKey: true }, [72]],
      [{ key: 'x' }, [120]],
      // Held keys repeat, but a held Esc counts once: it leaves one level, not the program.
      [{ key: 'ArrowDown', repeat: true }, [0, 80]],
      [{ key: 'Backspace', repeat: true }, [8]],
      [{ key: 'Escape', repeat: true }, []],
      [{ key: 'Enter', repeat: true }, []],
      [{ key: 'Enter', code: 'NumpadEnter', repeat: true }, []],
      // The number row gives its digit on every layout, with or without Shift; the keypad too.
      [{ key: '7', code: 'Digit7' }, [55]],
      [{ key: 'č', code: 'Digit4' }, [52]],
      [{ key: 'ě', code: 'Digit2' }, [50]],
      [{ key: 'é', code: 'Digit0' }, [48]],
      [{ key: '+', code: 'Digit1' }, [49]],
      [{ key: '4', code: 'Digit4', shiftKey: true }, [52]], // Czech, with Shift
      [{ key: '$', code: 'Digit4', shiftKey: true }, [52]], // English, with Shift
      [{ key: '&', code: 'Digit1' }, [49]], // French
      [{ key: '4', code: 'Numpad4' }, [52]],
      [{ key: 'ArrowLeft', code: 'Numpad4' }, [0, 75]], // the keypad without NumLock
      [{ key: 'Delete', code: 'NumpadDecimal' }, [0, 83]],
      // Czech letters off the number row, in the Kamenicky code page.
      [{ key: 'ů' }, [0x96]],
      [{ key: 'ú' }, [0xa3]],
      [{ key: 'š' }, [0xa8]],
      [{ key: 'Ž', shiftKey: true }, [0x92]],
      // A letter the code page lacks types nothing, but stays the program's.
      [{ key: 'ł' }, []],
      // AltGr types, even where it comes as Ctrl+Alt, also on the number row.
      [{ key: 'ß', ctrlKey: true, altKey: true, altGraph: true }, [0xe1]],
      [{ key: '@', code: 'Digit2', altGraph: true }, [64]],
      [{ key: '@', code: 'Digit2', ctrlKey: true, altKey: true, altGraph: true }, [64]],
      // Signs, the blank and the keys beside the arrows, as in the window.
      [{ key: ' ' }, [32]],
      [{ key: '/' }, [47]],
      [{ key: ':', code: 'Period', shiftKey: true }, [58]],
      [{ key: ',', code: 'NumpadDecimal' }, [44]],
      [{ key: 'Home' }, [0, 71]],
      [{ key: 'End' }, [0, 79]],
      [{ key: 'PageUp' }, [0, 73]],
      [{ key: 'PageDown' }, [0, 81]],
      [{ key: 'Insert' }, [0, 82]],
      [{ key: 'ArrowUp', code: 'Numpad8' }, [0, 72]],
      // Taken, typing nothing: signs the code page lacks.
      [{ key: '€' }, []],
      [{ key: '😀' }, []],
      // Not the program's: shortcuts, dead keys, composition, keys the browser has a use for.
      [{ key: 'ArrowDown', altGraph: true }, null],
      [{ key: ' ', ctrlKey: true }, null],
      [{ key: 's', ctrlKey: true }, null],
      [{ key: '4', code: 'Digit4', ctrlKey: true }, null],
      [{ key: 'r', metaKey: true }, null],
      [{ key: 'f', altKey: true }, null],
      [{ key: 'ArrowDown', altKey: true }, null],
      [{ key: 'Tab' }, null],
      [{ key: 'Tab', shiftKey: true }, null],
      [{ key: 'F1' }, null],
      [{ key: 'F5' }, null],
      [{ key: 'F6' }, null],
      [{ key: 'F10' }, null],
      [{ key: 'F11' }, null], // the page's own: full screen
      [{ key: 'F12' }, null],
      [{ key: 'Dead' }, null],
      [{ key: 'a', isComposing: true }, null],
      [{ key: 'Shift' }, null],
      [{ key: 'Unidentified' }, null],
    ];
    for (const [event, want] of expected) assert.deepEqual(await codes(event), want, JSON.stringify(event));
    await page.close();
  });

  it('gives the codes of the key cases that every backend runs, and keeps from the browser what it takes', async () => {
    const cases = readKeyCases();
    assert.ok(cases.length > 0);
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    // The program hears nothing of these keys: only their codes and the browser's part are read.
    const limit = await page.evaluate(() => Module.odhad.queueLimit);
    await page.evaluate(() => (Module.odhad.queueLimit = 0));
    for (const c of cases) {
      const base = {
        key: c.types || (c.place === 'NumpadEnter' ? 'Enter' : c.place),
        code: c.place,
        shiftKey: c.modifiers.includes('shift'),
        ctrlKey: c.modifiers.includes('ctrl'),
        altKey: c.modifiers.includes('alt'),
        metaKey: c.modifiers.includes('logo'),
        altGraph: c.modifiers.includes('altgr'),
      };
      const presses = c.held ? [[false, c.press], [true, c.repeat]] : [[false, c.press]];
      for (const [repeat, codes] of presses) {
        const want = c.browserKeeps ? null : codes;
        const got = await page.evaluate((e) => {
          const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...e });
          if (e.altGraph) Object.defineProperty(event, 'getModifierState', { value: (name) => name === 'AltGraph' });
          const codes = Module.odhad.codesFor(event);
          window.dispatchEvent(event);
          return { codes, prevented: event.defaultPrevented };
        }, { ...base, repeat });
        const what = `${c.name}${repeat ? ', a repeat' : ''}`;
        assert.deepEqual(got.codes, want, what);
        assert.equal(got.prevented, want !== null, `${what}: kept from the browser`);
      }
    }
    await page.evaluate((limit) => (Module.odhad.queueLimit = limit), limit);
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('scores a held Enter once, and moves on from the results with the space bar', async () => {
    const seed = BAR_ADJUST_SEED;
    const page = await openPage(session.browser, { url: fileUrl(`?seed=${seed}`) });
    await waitForMenu(page, 1);
    await press(page, 'ArrowDown', 'Enter');
    const { down, enter } = keyCodes;
    // Enter held on the task: it scores, and its auto-repeat neither leaves the results nor
    // scores again.
    await page.keyboard.down('Enter');
    for (let i = 0; i < 30; ++i) await page.keyboard.down('Enter'); // the auto-repeat
    await page.keyboard.up('Enter');
    await settle(page);
    let typed = [...down, ...enter, ...enter];
    await waitForPicture(page, referenceScreen(seed, 'held-enter-results', typed), 'the results of one attempt');
    await press(page, 'Space');
    typed = [...typed, 32];
    await waitForPicture(page, referenceScreen(seed, 'space-next-task', typed), 'the next task after the space bar');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('repeats a held key', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    await page.keyboard.down('ArrowDown');
    await page.keyboard.down('ArrowDown'); // a repeat of the held key
    await page.keyboard.up('ArrowDown');
    await waitForMenu(page, 3);
    await page.close();
  });

  it('leaves a task for the menu on a held Esc, and the program goes on', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    await press(page, 'Enter');
    await page.keyboard.down('Escape');
    for (let i = 0; i < 12; ++i) await page.keyboard.down('Escape'); // the auto-repeat
    await page.keyboard.up('Escape');
    await settle(page);
    await waitForMenu(page, 1);
    assert.equal(await endShown(page), false, 'the program ended');
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('types the digits of the number row on a Czech layout, with Shift, and from the keypad', async () => {
    const seed = BAR_ESTIMATE_SEED;
    const page = await openPage(session.browser, { url: fileUrl(`?seed=${seed}`) });
    await waitForMenu(page, 1);
    await press(page, 'ArrowDown', 'Enter');
    const { down, enter, backspace, text } = keyCodes;
    let typed = [...down, ...enter];
    const ways = [
      ['the number row', [{ key: 'č', code: 'Digit4' }, { key: 'ě', code: 'Digit2' }]],
      ['the number row with Shift', [{ key: '4', code: 'Digit4', shiftKey: true }, { key: '2', code: 'Digit2', shiftKey: true }]],
      ['the keypad', [{ key: '4', code: 'Numpad4' }, { key: '2', code: 'Numpad2' }]],
    ];
    for (const [i, [what, events]] of ways.entries()) {
      const clear = i > 0 ? [{ key: 'Backspace', code: 'Backspace' }] : [];
      await dispatchKeys(page, [...clear, ...events]);
      typed = [...typed, ...(i > 0 ? backspace : []), ...text('42')];
      await waitForPicture(page, referenceScreen(seed, `typed-${i}`, typed), `42 typed with ${what}`);
    }
    // And as Playwright's English keyboard types them, Shift and all.
    await press(page, 'Backspace', 'Shift+Digit4', 'Digit2', 'Enter');
    typed = [...typed, ...backspace, ...text('42'), ...enter];
    await waitForPicture(page, referenceScreen(seed, 'typed-results', typed), 'the results of 42');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('loses no key typed while the program was busy', async () => {
    const seed = BAR_ADJUST_SEED;
    const page = await openPage(session.browser, { url: fileUrl(`?seed=${seed}`) });
    await waitForMenu(page, 1);
    await press(page, 'ArrowDown', 'Enter');
    // All typed before the program runs again, as if it were busy: 600 codes, more than its key
    // buffer holds, and ENTER behind them.
    await settle(page);
    await page.evaluate(() => {
      window.held = Module.odhad.wake;
      Module.odhad.wake = null;
    });
    await dispatchKeys(page, [...Array(300).fill({ key: 'ArrowUp', code: 'ArrowUp' }), { key: 'Enter', code: 'Enter' }]);
    await page.evaluate(() => window.held());
    const { up, down, enter } = keyCodes;
    const typed = [...down, ...enter, ...Array(300).fill(up).flat(), ...enter];
    await waitForPicture(page, referenceScreen(seed, 'stalled-results', typed), 'the bar 300 pixels longer, scored');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('waits with no timer, and resumes for a key, a resize, full screen and visibility', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    await settle(page);
    const waits = () => page.evaluate(() => Module.odhad.waits);
    const before = await waits();
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(await waits(), before, 'the waiting program woke by itself');
    // Each change ends the wait; the program looks for a key and sleeps again.
    const changes = [
      ['a resize', () => page.setViewportSize({ width: 700, height: 500 })],
      ['full screen', () => page.evaluate(() => document.documentElement.requestFullscreen())],
      ['visibility', () => page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')))],
    ];
    let count = before;
    for (const [what, change] of changes) {
      await change();
      await waitFor(async () => (await waits()) > count && (await page.evaluate(() => Module.odhad.waiting)), {
        what: `the program to resume for ${what} and wait again`,
      });
      count = await waits();
    }
    await waitForMenu(page, 1);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('hides the mouse pointer over the picture after a key, and shows it when the mouse moves', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    const cursor = () => page.evaluate(() => getComputedStyle(document.getElementById('screen')).cursor);
    await page.mouse.move(400, 300);
    assert.notEqual(await cursor(), 'none');
    await press(page, 'ArrowDown');
    assert.equal(await cursor(), 'none');
    await page.mouse.move(420, 310);
    assert.notEqual(await cursor(), 'none');
    await page.close();
  });

  it('names the picture, and says in Czech without JavaScript that it needs it', async () => {
    const page = await openPage(session.browser);
    const name = 'Odhad – procvičování desetinných čísel, procent a zlomků';
    assert.equal(await page.getByRole('application', { name, exact: true }).count(), 1);
    await page.close();

    const context = await session.browser.newContext({ javaScriptEnabled: false });
    const bare = await context.newPage();
    await bare.goto(fileUrl());
    const notice = bare.locator('#noscript');
    assert.equal(await notice.isVisible(), true);
    assert.match(await notice.textContent(), /^Odhad potřebuje JavaScript\./);
    assert.equal(await bare.locator('#screen').isVisible(), false);
    await context.close();
  });

  // The picture's area: the window, or in a window of 4:3 the window less the corner buttons'
  // column (60 pixels: a button of 48 and its margins), where the black leaves no room for them.
  for (const [viewport, column] of [[{ width: 1200, height: 600 }, 0], [{ width: 500, height: 900 }, 0],
    [{ width: 1024, height: 768 }, 60]]) {
    it(`fills a ${viewport.width}x${viewport.height} window at 4:3${column ? ' beside the corner buttons' : ''}, centred, with sharp pixels`, async () => {
      const page = await openPage(session.browser, { viewport });
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      });
      const area = { width: viewport.width - column, height: viewport.height };
      const scale = Math.min(area.width / 640, area.height / 480);
      assert.ok(Math.abs(box.width - 640 * scale) < 1, `width ${box.width}`);
      assert.ok(Math.abs(box.height - 480 * scale) < 1, `height ${box.height}`);
      assert.ok(Math.abs(box.x - (area.width - box.width) / 2) < 1, `left ${box.x}`);
      assert.ok(Math.abs(box.y - (area.height - box.height) / 2) < 1, `top ${box.y}`);
      const style = await page.evaluate(() => {
        const s = getComputedStyle(document.getElementById('screen'));
        return [s.imageRendering, getComputedStyle(document.body).overflow];
      });
      assert.deepEqual(style, ['pixelated', 'hidden']);
      assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth <= innerWidth,
        document.documentElement.scrollHeight <= innerHeight]), [true, true]);
      await page.close();
    });
  }

  // At the window backend's size; where the black above and below the picture is too narrow for
  // the corner buttons' row, it is centred in the window less that row (60 pixels).
  for (const [viewport, want] of [
    [{ width: 1280, height: 1024 }, { x: 0, y: 62, width: 1280, height: 960 }],
    [{ width: 2560, height: 1440 }, { x: 320, y: 0, width: 1920, height: 1440 }],
    [{ width: 1279, height: 1024 }, { x: 0, y: 62, width: 1279, height: 959 }],
  ]) {
    it(`places the picture in a ${viewport.width}x${viewport.height} window at the size the window backend gives it`, async () => {
      const page = await openPage(session.browser, { viewport });
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      });
      assert.deepEqual(box, want);
      await page.close();
    });
  }

  it('doubles the picture in a 1920x1080 window, centred on black, every pixel a 2x2 square of its colour', async () => {
    const page = await openPage(session.browser, { viewport: { width: 1920, height: 1080 } });
    await waitForMenu(page, 1);
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    assert.deepEqual(box, { x: 320, y: 60, width: 1280, height: 960 });
    const picture = await canvasPixels(page);
    // The menu's first box at its corners, its shadow, the pointer's tip and top, the background.
    const logical = [[21, 12], [628, 31], [630, 33], [631, 33], [17, 20], [10, 17], [10, 16]];
    const points = [];
    for (const [x, y] of logical)
      for (let dy = 0; dy < 2; ++dy) for (let dx = 0; dx < 2; ++dx) points.push([320 + 2 * x + dx, 60 + 2 * y + dy]);
    const outside = [[319, 540], [1600, 540], [960, 59], [960, 1020], [0, 0], [1919, 1079]];
    const shot = (await page.screenshot()).toString('base64');
    const seen = await page.evaluate(
      async ({ png, at }) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + png;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return at.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
      },
      { png: shot, at: [...points, ...outside] },
    );
    logical.forEach(([x, y], i) => {
      for (let k = 0; k < 4; ++k)
        assert.deepEqual(seen[4 * i + k], colourAt(picture, x, y), `screen pixel ${points[4 * i + k]} of picture pixel ${x},${y}`);
    });
    outside.forEach((point, i) => assert.deepEqual(seen[points.length + i], [0, 0, 0], `screen pixel ${point}`));
    await page.close();
  });

  // A key changes a few rows; converting and putting the whole picture each time would cost the
  // page many times what the program costs.
  it('puts on the canvas only the rows that a key changed, and the picture stays exact', async () => {
    const page = await openPage(session.browser, { url: fileUrl('?seed=3') });
    await waitForMenu(page, 1);
    await page.evaluate(() => {
      const context = document.getElementById('screen').getContext('2d');
      const put = context.putImageData.bind(context);
      window.putRows = [];
      context.putImageData = (image, dx, dy, x, y, width, height) => {
        window.putRows.push(height === undefined ? [0, image.height] : [y, height, x, width]);
        return put(image, dx, dy, x, y, width, height);
      };
    });
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    const puts = await page.evaluate(() => window.putRows);
    assert.ok(puts.length > 0, 'nothing was put');
    // The pointer's rows at the first and the second item, at most: the pointer moves, nothing
    // else does.
    const rows = new Set();
    for (const [y, height] of puts) for (let r = y; r < y + height; ++r) rows.add(r);
    for (const r of rows) assert.ok(r >= 10 && r <= 60, `row ${r} put: ${JSON.stringify(puts)}`);
    await waitForPicture(page, referenceScreen(3, 'menu-second', keyCodes.down), 'the menu at its second row');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('goes full screen with F11 and with its button, and Esc still reaches the program there', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    // The page asks the browser to leave Esc to it while in full screen.
    await page.evaluate(() => {
      window.locks = [];
      if (navigator.keyboard) {
        const lock = navigator.keyboard.lock.bind(navigator.keyboard);
        navigator.keyboard.lock = (keys) => {
          window.locks.push(keys);
          return lock(keys);
        };
      }
    });
    const fullscreen = () => page.evaluate(() => document.fullscreenElement === document.documentElement);
    const escapeLocked = async () => {
      if (await page.evaluate(() => !!navigator.keyboard))
        await waitFor(() => page.evaluate(() => window.locks.some((keys) => keys.join() === 'Escape')), {
          what: 'the page to lock Esc',
        });
    };
    await page.keyboard.press('F11');
    await waitFor(fullscreen, { what: 'full screen after F11' });
    await escapeLocked();
    await page.keyboard.press('F11');
    await waitFor(async () => !(await fullscreen()), { what: 'a window again after F11' });
    await page.evaluate(() => (window.locks = []));
    await page.click('#fullscreen');
    await waitFor(fullscreen, { what: 'full screen after the button' });
    await escapeLocked();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // In full screen the same button, shown as such, leaves it: a touch screen has no F11.
    const button = page.locator('#fullscreen');
    assert.ok(await button.isVisible(), 'no button to leave full screen');
    const label = (text) => waitFor(async () => (await button.getAttribute('aria-label')) === text,
      { what: `the full-screen button to say "${text}"`, describe: () => button.getAttribute('aria-label') });
    await label('Opustit celou obrazovku (F11)');
    assert.ok(!overlap(await box(button), await box(page.locator('#screen'))), 'the button covers the picture');
    await button.click();
    await waitFor(async () => !(await fullscreen()), { what: 'a window again after the button' });
    await label('Celá obrazovka (F11)');
    await page.click('#fullscreen');
    await waitFor(fullscreen, { what: 'full screen again after the button' });
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => !document.getElementById('end').hidden), {
      what: 'Esc in full screen to end the program',
    });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('switches full screen as the key policy says: F11 alone, once while held, not with Ctrl, Alt, the logo key or AltGr', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    // Each request of the page's to switch, whether the browser grants it or not (these key
    // events are the page's own, which the browser lets switch nothing).
    await page.evaluate(() => {
      window.switches = 0;
      document.documentElement.requestFullscreen = () => {
        window.switches++;
        return Promise.reject(new Error('not in this test'));
      };
    });
    const cases = [
      ['F11', {}, 1],
      ['F11 held', { repeat: true }, 0],
      ['Ctrl+F11', { ctrlKey: true }, null],
      ['Alt+F11', { altKey: true }, null],
      ['logo key+F11', { metaKey: true }, null],
      ['AltGr+F11', { altGraph: true }, null],
      ['AltGr+F11 as Ctrl+Alt', { ctrlKey: true, altKey: true, altGraph: true }, null],
    ];
    for (const [what, modifiers, switches] of cases) {
      const got = await page.evaluate(({ altGraph, ...init }) => {
        const event = new KeyboardEvent('keydown', { key: 'F11', code: 'F11', bubbles: true, cancelable: true, ...init });
        if (altGraph) Object.defineProperty(event, 'getModifierState', { value: (name) => name === 'AltGraph' });
        const before = window.switches;
        window.dispatchEvent(event);
        return { switches: window.switches - before, kept: event.defaultPrevented };
      }, modifiers);
      // null: the browser's key, which the page neither keeps nor acts on.
      assert.deepEqual(got, { switches: switches ?? 0, kept: switches !== null }, what);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('reaches its corner buttons with Tab in their order, shows the focus, and presses them with Enter and the space bar', async () => {
    const page = await openPage(session.browser, { viewport: { width: 1366, height: 768 } });
    await waitForMenu(page, 1);
    await recordCodes(page);
    const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
    const tabTo = async (id, presses) => {
      for (let i = 0; i < presses; ++i) await page.keyboard.press('Tab');
      assert.equal(await focused(), id, `${presses} Tab from the picture`);
    };
    assert.equal(await focused(), 'screen');
    // The order on the screen, the help first; Shift+Tab goes back.
    await tabTo('help-open', 1);
    await tabTo('pad-toggle', 1);
    await tabTo('fullscreen', 1);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'pad-toggle');

    // The focus ring: a yellow edge of the page's own around the focused button, in the black
    // beside the picture, where nothing is drawn while another element has the focus.
    const ring = async (selector) => {
      const b = await box(page.locator(selector));
      const points = [[b.x + b.width / 2, b.y - 3], [b.x + b.width + 2, b.y + b.height / 2],
        [b.x + b.width / 2, b.y + b.height + 2], [b.x - 3, b.y + b.height / 2]];
      const shot = (await page.screenshot()).toString('base64');
      return page.evaluate(async ({ png, points }) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + png;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return points.map(([x, y]) => Array.from(context.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3)));
      }, { png: shot, points });
    };
    const yellow = [0xff, 0xff, 0x55];
    assert.deepEqual(await ring('#pad-toggle'), [yellow, yellow, yellow, yellow], 'the ring of the focused button');
    assert.deepEqual(await ring('#help-open'), Array(4).fill([0, 0, 0]), 'a ring around a button without the focus');

    // Each button pressed by a key: the space bar shows the pad, Enter opens the help and goes
    // full screen, the space bar leaves it. None of these keys reaches the program, and the
    // picture has the focus again after each.
    await page.keyboard.press('Space');
    await waitFor(() => page.locator('#pad').isVisible(), { what: 'the space bar to show the pad' });
    assert.equal(await focused(), 'screen');
    await tabTo('help-open', 1);
    await page.keyboard.press('Enter');
    await waitFor(() => page.evaluate(() => document.getElementById('help').open), { what: 'Enter to open the help' });
    await page.keyboard.press('Escape');
    await waitFor(async () => (await focused()) === 'screen', { what: 'the help to close' });
    const fullscreen = () => page.evaluate(() => !!document.fullscreenElement);
    await tabTo('fullscreen', 3);
    await page.keyboard.press('Enter');
    await waitFor(fullscreen, { what: 'Enter to go full screen' });
    assert.equal(await focused(), 'screen');
    await tabTo('fullscreen', 3);
    await page.keyboard.press('Space');
    await waitFor(async () => !(await fullscreen()), { what: 'the space bar to leave full screen' });
    await settle(page);
    assert.deepEqual(await takeCodes(page), [], 'a key for a button reached the program');

    // On the picture both keys are the program's again, and no button takes them.
    await press(page, 'Space', 'Enter');
    assert.deepEqual(await takeCodes(page), [32, 13]);
    assert.equal(await fullscreen(), false);
    assert.equal(await page.evaluate(() => document.getElementById('help').open), false);
    await page.keyboard.press('Escape');
    await waitForMenu(page, 1);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // The black around the picture at 4:3 (and 5:4) is too narrow for the corner buttons, at 16:9
  // it is wide; the pad, shown, takes a side or the bottom of the window.
  for (const viewport of [{ width: 1024, height: 768 }, { width: 1280, height: 1024 }, { width: 800, height: 600 },
    { width: 1366, height: 768 }, { width: 1920, height: 1080 }, { width: 1280, height: 720 },
    { width: 820, height: 1180 }]) {
    it(`keeps the corner buttons off the picture in a ${viewport.width}x${viewport.height} window, the pad shown or hidden, and in full screen`, async () => {
      const page = await openPage(session.browser, { viewport });
      await waitForMenu(page, 1);
      // A change of the picture's area is laid out by the next frame.
      const laidOut = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      for (const fullScreen of [false, true]) {
        if (fullScreen) {
          await page.click('#fullscreen');
          await waitFor(() => page.evaluate(() => !!document.fullscreenElement), { what: 'full screen' });
        }
        for (const padShown of [true, false]) {
          if ((await page.locator('#pad').isVisible()) !== padShown) {
            await page.click('#pad-toggle');
            await waitFor(async () => (await page.locator('#pad').isVisible()) === padShown, { what: 'the pad to switch' });
          }
          await laidOut();
          const state = `${padShown ? 'with' : 'without'} the pad${fullScreen ? ', in full screen' : ''}`;
          const picture = await box(page.locator('#screen'));
          assert.ok(Math.abs(picture.width * 3 - picture.height * 4) < 4 && picture.width >= 320,
            `the picture is ${picture.width}x${picture.height} ${state}`);
          for (const selector of ['#help-open', '#pad-toggle', '#fullscreen']) {
            const b = await box(page.locator(selector));
            assert.ok(!overlap(b, picture), `${selector} ${JSON.stringify(b)} covers the picture ${JSON.stringify(picture)} ${state}`);
            assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= viewport.width && b.y + b.height <= viewport.height,
              `${selector} is outside the window ${state}`);
            if (padShown)
              assert.ok(!overlap(b, await box(page.locator('#pad'))), `${selector} covers the pad ${state}`);
          }
        }
      }
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  it('draws the picture again when the browser gives back a canvas it had dropped', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    await settle(page);
    const before = await canvasPixels(page);
    // A restored canvas comes back empty; the browser says so with contextrestored.
    await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      canvas.dispatchEvent(new Event('contextlost'));
      canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
      canvas.dispatchEvent(new Event('contextrestored'));
    });
    await waitForPicture(page, before, 'the menu drawn again');
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it("is the page's part of the help, over the picture, and keys stay with it while it is open", async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    const before = await canvasPixels(page);
    const helpOpen = () => page.evaluate(() => document.getElementById('help').open);
    await page.click('#help-open');
    await waitFor(helpOpen, { what: 'the help to open' });
    const text = await page.evaluate(() => document.getElementById('help-text').textContent);
    assert.equal(text, expectedHelp());
    assert.match(text, /počet pokusů/);
    assert.doesNotMatch(text, /odhad\.exe|LICENSE\.txt|SmartScreen|@|^\[(zip|page|both)\]$/m);
    // Keys the program would act on go to the help alone (the arrows scroll it); Esc closes it.
    for (const key of ['ArrowDown', 'ArrowDown', 'Digit1', 'Enter']) await page.keyboard.press(key);
    await page.keyboard.press('Escape');
    await waitFor(async () => !(await helpOpen()), { what: 'Esc to close the help' });
    await settle(page);
    assert.equal(difference(await canvasPixels(page), before), '');
    assert.equal(await endShown(page), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // The program has the keys again, and the help's own button closes it too.
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    await page.click('#help-open');
    await waitFor(helpOpen, { what: 'the help to open again' });
    const close = await box(page.locator('#help-close'));
    assert.ok(close.height >= 48 && close.width >= 48, `"Zavřít" is ${close.width}x${close.height}`);
    await page.click('#help-close');
    await waitFor(async () => !(await helpOpen()), { what: 'the button to close the help' });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await press(page, 'ArrowDown');
    await waitForMenu(page, 3);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('names in its help the buttons, the keys and the end screen as the page shows them', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    const help = await page.evaluate(() => document.getElementById('help-text').textContent.replace(/\s+/g, ' '));
    const label = (selector) => page.evaluate((s) => document.querySelector(s).textContent.trim(), selector);
    // The buttons by what they show, and the keys of the pad that are no arrow or digit.
    assert.ok(help.includes(`Tlačítko ${await label('#help-open')} ukáže tento návod`), 'the help button');
    assert.ok(help.includes(`tlačítkem ${await label('#help-close')} `), 'the button that closes the help');
    const padKeys = await page.evaluate(() => Array.from(document.querySelectorAll('#pad button'), (b) => b.textContent));
    for (const key of padKeys.filter((k) => !/^[0-9←↑→↓]$/.test(k)))
      assert.ok(help.includes(key), `the pad's key ${key}`);
    assert.match(help, /šipky, číslice/);
    // The end screen: its message, its button, and the licence's line below that button.
    const ended = await page.evaluate(() => document.getElementById('end-message').textContent);
    await page.keyboard.press('Escape');
    await waitFor(() => endShown(page), { what: 'the end screen' });
    const restart = await label('#restart');
    assert.ok(help.includes(`napíše „${ended}“ a nabídne tlačítko „${restart}“`), 'the end screen');
    const [button, about] = await page.evaluate(() =>
      ['#restart', '#about'].map((s) => document.querySelector(s).getBoundingClientRect().top));
    assert.ok(about > button, 'the licence is not below the button');
    assert.match(await label('#about'), /licence MIT/);
    assert.ok(help.includes(`uvedena jedním řádkem pod tlačítkem „${restart}“`), 'where the licence is');
    assert.ok(help.includes('licencí MIT'), 'the licence');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('the page in a browser window, with keys from a keyboard', () => {
  const session = useBrowser(launchWindowed);

  it('reloads with F5, and gives Tab to the browser', async () => {
    const page = await openPage(session.browser.browser);
    await waitForMenu(page, 1);
    await page.evaluate(() => (window.before = true));
    session.browser.keys('F5');
    await waitFor(() => page.evaluate(() => !window.before).catch(() => false), { what: 'F5 to reload the page' });
    await waitForProgram(page);
    await waitForMenu(page, 1);
    // Tab moves the focus on, to the corner buttons and then out of the page; a click on the
    // picture brings it back.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    session.browser.keys('Tab');
    await waitFor(() => page.evaluate(() => document.activeElement.id !== 'screen' || !document.hasFocus()), {
      what: 'Tab to take the focus from the picture',
    });
    await page.mouse.click(400, 300);
    await waitFor(() => page.evaluate(() => document.activeElement.id === 'screen' && document.hasFocus()), {
      what: 'a click to give the focus back',
    });
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
