// The page shows what the program draws: pixel for pixel the headless backend's picture of the
// same screen, and the menu pointer follows the arrow keys.
import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';

import {
  canvasPixels,
  fileUrl,
  openPage,
  pointerRows,
  press,
  referenceScreens,
  useBrowser,
  waitForMenu,
  waitForPicture,
} from './support.mjs';

const SEED = 20240917;

describe('the screens on the canvas', () => {
  const session = useBrowser();
  let reference;
  before(() => {
    reference = referenceScreens(SEED);
  });

  it('shows the menu exactly as the headless backend renders it', async () => {
    const page = await openPage(session.browser);
    await waitForPicture(page, reference.menu, 'the menu as rendered on the headless backend');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('moves the pointer with the arrow keys, round from the first row to the last', async () => {
    const page = await openPage(session.browser);
    await waitForMenu(page, 1);
    for (const [key, row] of [['ArrowDown', 2], ['ArrowDown', 3], ['ArrowDown', 4], ['ArrowDown', 1],
                              ['ArrowUp', 4], ['ArrowUp', 3], ['ArrowUp', 2], ['ArrowUp', 1]]) {
      await press(page, key);
      await waitForMenu(page, row);
      assert.deepEqual(pointerRows(await canvasPixels(page)), [row], `after ${key}`);
    }
    await press(page, 'ArrowUp');
    await waitForPicture(page, reference['menu-last'], 'the menu with the pointer at the last row');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  for (const [name, downs] of [['decimal-task', 0], ['percent-task', 1], ['fraction-task', 2]]) {
    it(`starts the practice of row ${downs + 1} with the headless backend's first task for the same seed`, async () => {
      const page = await openPage(session.browser, { url: fileUrl(`?seed=${SEED}`) });
      await waitForMenu(page, 1);
      for (let i = 0; i < downs; ++i) await press(page, 'ArrowDown');
      await press(page, 'Enter');
      await waitForPicture(page, reference[name], `the first task (${name}) for seed ${SEED}`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  // The same keys as the reference: arrows for an adjustment, digits for a typed answer.
  const attempt = ['ArrowRight', 'ArrowRight', 'ArrowUp', '4', '7', 'Enter'];
  for (const [name, downs] of [['decimal-results', 0], ['percent-results', 1]]) {
    it(`scores three attempts of the practice of row ${downs + 1} as the headless backend does`, async () => {
      const page = await openPage(session.browser, { url: fileUrl(`?seed=${SEED}`) });
      await waitForMenu(page, 1);
      for (let i = 0; i < downs; ++i) await press(page, 'ArrowDown');
      await press(page, 'Enter', ...attempt, 'KeyN', ...attempt, 'KeyN', ...attempt);
      await waitForPicture(page, reference[name], `the results of the third attempt (${name}) for seed ${SEED}`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});
