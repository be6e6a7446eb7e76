// The page places the picture by the same rule as every other backend: its script against the
// table that the C++ rule is checked against (tests/fit_picture_cases.txt).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';

const script = readFileSync(new URL('../../platform/web/fit_picture.js', import.meta.url), 'utf8');
const fitPicture = new Function(`${script}\nreturn fitPicture;`)();

const rows = readFileSync(new URL('../fit_picture_cases.txt', import.meta.url), 'utf8')
  .split('\n')
  .filter((line) => line.trim() !== '' && !line.startsWith('#'))
  .map((line) => line.trim().split(/\s+/).map(Number));

describe('the page\'s placement of the picture', () => {
  it('reads the table', () => {
    assert.ok(rows.length > 0);
    for (const row of rows) assert.equal(row.length, 7, row.join(' '));
  });
  for (const [w, h, scale, x, y, width, height] of rows) {
    it(`places it in ${w}x${h}`, () => {
      assert.deepEqual(fitPicture(w, h), { scale, x, y, width, height });
    });
  }
});
