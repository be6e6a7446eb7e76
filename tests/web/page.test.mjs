// The page around the program: one Czech file that fetches nothing, served or opened from disk,
// the picture at 4:3 with sharp pixels, the keyboard for the program alone, full screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import { after, before, describe, it } from 'node:test';

import {
  canvasPixels,
  colourAt,
  fileUrl,
  htmlPath,
  launch,
  openPage,
  press,
  waitFor,
  waitForMenu,
} from './support.mjs';

describe('the page', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });

  it('is a Czech page titled Odhad that loads nothing but itself', async () => {
    const context = await browser.newContext();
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
      const page = await openPage(browser, { url: `http://127.0.0.1:${server.address().port}/odhad.html` });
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
    const page = await browser.newPage();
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
    const page = await openPage(browser);
    assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.id), 'screen');
    await page.close();
  });

  it('keeps the keys the program uses from scrolling, moving the focus or searching', async () => {
    const page = await openPage(browser);
    await waitForMenu(page, 1);
    await page.evaluate(() => {
      window.seen = [];
      window.addEventListener('keydown', (event) => window.seen.push([event.key, event.defaultPrevented]));
    });
    const keys = ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Space', 'Backspace', 'Tab', 'PageDown',
                  'PageUp', 'Home', 'End', 'F5', 'Slash', 'Quote', 'KeyS'];
    for (const key of keys) await press(page, key);
    const seen = await page.evaluate(() => window.seen);
    assert.equal(seen.length, keys.length);
    for (const [key, prevented] of seen) assert.ok(prevented, `${key} reached the browser`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0]);
    // The menu took them: two downs, two ups, nothing else moved its pointer.
    await waitForMenu(page, 1);
    // Shortcuts remain the browser's.
    await page.keyboard.press('Control+KeyA');
    assert.deepEqual(await page.evaluate(() => window.seen.at(-1)), ['a', false]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('turns key presses into the codes of the program', async () => {
    const page = await openPage(browser);
    const codes = (event) => page.evaluate((e) => {
      if (e.altGraph) e.getModifierState = (name) => name === 'AltGraph';
      return Module.odhad.codesFor(e);
    }, event);
    const expected = [
      [{ key: 'Enter' }, [13]],
      [{ key: 'Enter', code: 'NumpadEnter' }, [13]],
      [{ key: 'Escape' }, [27]],
      [{ key: 'Backspace' }, [8]],
      [{ key: 'Tab' }, [9]],
      [{ key: 'Tab', shiftKey: true }, [9]],
      [{ key: 'ArrowUp' }, [0, 72]],
      [{ key: 'ArrowDown' }, [0, 80]],
      [{ key: 'ArrowLeft' }, [0, 75]],
      [{ key: 'ArrowRight' }, [0, 77]],
      [{ key: 'Delete' }, [0, 83]],
      [{ key: 'Home' }, [0, 71]],
      [{ key: 'End' }, [0, 79]],
      [{ key: 'PageUp' }, [0, 73]],
      [{ key: 'PageDown' }, [0, 81]],
      [{ key: 'Insert' }, [0, 82]],
      [{ key: 'F1' }, [0, 59]],
      [{ key: 'F10' }, [0, 68]],
      [{ key: 'S', shiftKey: true }, [83]],
      [{ key: '7' }, [55]],
      [{ key: ' ' }, [32]],
      // Czech letters as a Czech layout types them, in the Kamenicky code page.
      [{ key: 'ě' }, [0x88]],
      [{ key: 'š' }, [0xa8]],
      [{ key: 'č' }, [0x87]],
      [{ key: 'ř' }, [0xa9]],
      [{ key: 'ž' }, [0x91]],
      [{ key: 'ý' }, [0x98]],
      [{ key: 'á' }, [0xa0]],
      [{ key: 'í' }, [0xa1]],
      [{ key: 'é' }, [0x82]],
      [{ key: 'ů' }, [0x96]],
      [{ key: 'Ž', shiftKey: true }, [0x92]],
      // Characters the code page lacks type nothing, but stay the program's.
      [{ key: '€' }, []],
      [{ key: '😀' }, []],
      // AltGr types, even where it comes as Ctrl+Alt.
      [{ key: '@', ctrlKey: true, altKey: true, altGraph: true }, [64]],
      // Not the program's: shortcuts, dead keys, composition, keys it has no code for.
      [{ key: 's', ctrlKey: true }, null],
      [{ key: 'r', metaKey: true }, null],
      [{ key: 'f', altKey: true }, null],
      [{ key: 'ArrowDown', altKey: true }, null],
      [{ key: 'Dead' }, null],
      [{ key: 'a', isComposing: true }, null],
      [{ key: 'F11' }, null],
      [{ key: 'F12' }, null],
      [{ key: 'Shift' }, null],
      [{ key: 'Unidentified' }, null],
    ];
    for (const [event, want] of expected) assert.deepEqual(await codes(event), want, JSON.stringify(event));
    await page.close();
  });

  it('repeats a held key', async () => {
    const page = await openPage(browser);
    await waitForMenu(page, 1);
    await page.keyboard.down('ArrowDown');
    await page.keyboard.down('ArrowDown'); // a repeat of the held key
    await page.keyboard.up('ArrowDown');
    await waitForMenu(page, 3);
    await page.close();
  });

  for (const viewport of [{ width: 1200, height: 600 }, { width: 500, height: 900 }, { width: 1024, height: 768 }]) {
    it(`fills a ${viewport.width}x${viewport.height} window at 4:3, centred, with sharp pixels`, async () => {
      const page = await openPage(browser, { viewport });
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      });
      const scale = Math.min(viewport.width / 640, viewport.height / 480);
      assert.ok(Math.abs(box.width - 640 * scale) < 1, `width ${box.width}`);
      assert.ok(Math.abs(box.height - 480 * scale) < 1, `height ${box.height}`);
      assert.ok(Math.abs(box.x - (viewport.width - box.width) / 2) < 1, `left ${box.x}`);
      assert.ok(Math.abs(box.y - (viewport.height - box.height) / 2) < 1, `top ${box.y}`);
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

  for (const [viewport, want] of [
    [{ width: 1280, height: 1024 }, { x: 0, y: 32, width: 1280, height: 960 }],
    [{ width: 2560, height: 1440 }, { x: 320, y: 0, width: 1920, height: 1440 }],
    [{ width: 1279, height: 1024 }, { x: 0, y: 32, width: 1279, height: 959 }],
  ]) {
    it(`places the picture in a ${viewport.width}x${viewport.height} window as the window backend does`, async () => {
      const page = await openPage(browser, { viewport });
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      });
      assert.deepEqual(box, want);
      await page.close();
    });
  }

  it('doubles the picture in a 1920x1080 window, centred on black, every pixel a 2x2 square of its colour', async () => {
    const page = await openPage(browser, { viewport: { width: 1920, height: 1080 } });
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

  it('goes full screen with F11 and with its button, and Esc still reaches the program there', async () => {
    const page = await openPage(browser);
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
    await press(page, 'ArrowDown');
    await waitForMenu(page, 2);
    await page.keyboard.press('Escape');
    await waitFor(() => page.evaluate(() => !document.getElementById('end').hidden), {
      what: 'Esc in full screen to end the program',
    });
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
