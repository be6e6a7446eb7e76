// A pupil at the page opened from a file: attempts played to their results in each
// kind of practice, back to the menu with Esc, the end of the program and a new start.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  BLACK,
  BLUE,
  canvasPixels,
  countColour,
  fileUrl,
  isMenu,
  openPage,
  press,
  type,
  useBrowser,
  waitFor,
  waitForMenu,
  waitForProgram,
} from './support.mjs';

// The answer fields are black in the otherwise white header.
function taskKind(pixels) {
  const field = (x1, x2) => countColour(pixels, x1, x2, 6, 18, BLACK) > ((x2 - x1 + 1) * 13) / 2;
  if (field(440, 474)) return 'estimate';
  if (field(280, 296)) return 'fraction';
  return 'adjustment';
}

// The history column gets the attempt's deviation in row n, in blue.
function historyRowShown(pixels, n) {
  return countColour(pixels, 595, 616, 11 * n + 24, 11 * n + 34, BLUE) > 0;
}

// Answers whatever task the screen shows and waits for its result in the history.
async function playAttempt(page, n) {
  const kind = taskKind(await canvasPixels(page));
  if (kind === 'estimate') {
    await type(page, '47');
    await press(page, 'Enter');
  } else if (kind === 'fraction') {
    await type(page, '1');
    await press(page, 'Enter');
    await type(page, '3');
    await press(page, 'Enter');
  } else {
    await press(page, 'Enter');
  }
  let pixels;
  await waitFor(
    async () => {
      pixels = await canvasPixels(page);
      return historyRowShown(pixels, n);
    },
    { what: `the result of attempt ${n} (${kind}) in the history column` },
  );
  return kind;
}

async function endShown(page) {
  return page.evaluate(() => {
    const end = document.getElementById('end');
    return !end.hidden && getComputedStyle(end).display !== 'none' && document.getElementById('screen').hidden
      ? end.textContent
      : '';
  });
}

describe('a pupil at the page opened from a file', () => {
  const session = useBrowser();

  for (const seed of [11, 12]) {
    it(`plays attempts in each kind of practice to their results, and Esc returns to the menu (seed ${seed})`, async () => {
      const page = await openPage(session.browser, { url: fileUrl(`?seed=${seed}`) });
      assert.match(page.url(), /^file:\/\//);
      await waitForMenu(page, 1);
      const kinds = [];
      for (let row = 1; row <= 3; ++row) {
        for (let i = 1; i < row; ++i) await press(page, 'ArrowDown');
        await waitForMenu(page, row);
        await press(page, 'Enter');
        for (let n = 1; n <= 3; ++n) {
          kinds.push(await playAttempt(page, n));
          // A letter goes on to the next task; Esc after the last one leaves.
          await press(page, n < 3 ? 'KeyN' : 'Escape');
        }
        await waitForMenu(page, 1);
      }
      console.log(`seed ${seed}: ${kinds.join(', ')}`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  it('ends with "Konec (<ESC>)", says so on the page, and Enter starts the program again', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    await press(page, 'ArrowDown', 'ArrowDown', 'ArrowDown');
    await waitForMenu(page, 4);
    await page.keyboard.press('Enter');
    const text = await waitFor(() => endShown(page), { what: 'the page to say that the program has ended' });
    assert.match(text, /Program skončil\./);
    assert.doesNotMatch(text, /chyb/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'restart');

    await page.keyboard.press('Enter');
    await waitForProgram(page);
    await waitForMenu(page, 1);
    assert.equal(await endShown(page), '');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('ends with Esc in the menu, and the button starts the program again', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    await page.keyboard.press('Escape');
    await waitFor(() => endShown(page), { what: 'the page to say that the program has ended' });
    await page.click('#restart');
    await waitForProgram(page);
    await waitForMenu(page, 1);
    assert.ok(isMenu(await canvasPixels(page)));
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
