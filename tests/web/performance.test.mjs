// What the page costs: its size, and the processor while the program waits for a key. The
// figures are printed; ODHAD_IDLE_SECONDS sets the measuring time (10 s unless told).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, it } from 'node:test';

import { fileUrl, htmlPath, openPage, press, settle, useBrowser, waitForMenu } from './support.mjs';

const MAX_BYTES = 400 * 1024;
const MAX_SHARE = 0.03; // of one core: far above what a sleeping page costs, far below a spinning one
const SECONDS = Number(process.env.ODHAD_IDLE_SECONDS || 10);

// The renderer's busy time (its main thread's tasks, and the whole process) per second of the
// waiting page, from the DevTools protocol's performance metrics.
async function idleShare(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const sample = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const waits = () => page.evaluate(() => Module.odhad.waits);
  const startWaits = await waits();
  const start = await sample();
  const startedAt = process.hrtime.bigint();
  // The measurement itself: the page is left alone for the whole of it.
  await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
  const end = await sample();
  const elapsed = Number(process.hrtime.bigint() - startedAt) / 1e9;
  const wakes = (await waits()) - startWaits;
  await cdp.detach();
  const share = (name) => (end[name] - start[name]) / elapsed;
  return {
    tasks: share('TaskDuration'),
    script: share('ScriptDuration'),
    process: share('ProcessTime'),
    wakesPerSecond: wakes / elapsed,
    elapsed,
  };
}

function percent(share) {
  return `${(100 * share).toFixed(2)} %`;
}

describe('the cost of the page', () => {
  const session = useBrowser();

  it(`is one file below ${MAX_BYTES / 1024} KB`, () => {
    const bytes = fs.statSync(htmlPath).size;
    console.log(`odhad.html: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KB)`);
    assert.ok(bytes < MAX_BYTES, `${bytes} bytes`);
  });

  // The five states in which the program waits: the polling loops of the menu, the two
  // adjustments and the results, and the blocking read of a typed answer. With these seeds the
  // first task of percent practice is of the kind named.
  for (const [where, seed, keys] of [['the menu', 3, []], ['a bar task', 32, ['ArrowDown', 'Enter']],
                                     ['a pie task', 16, ['ArrowDown', 'Enter']],
                                     ['a typed answer', 28, ['ArrowDown', 'Enter', 'Digit4']],
                                     ['the results', 32, ['ArrowDown', 'Enter', 'Enter']]]) {
    it(`sleeps with no timer while ${where} waits for a key`, async () => {
      const page = await openPage(session.browser, { url: fileUrl(`?seed=${seed}`) });
      await waitForMenu(page, 1);
      await press(page, ...keys);
      await settle(page);
      const cost = await idleShare(page);
      console.log(`${where.padEnd(14)} waiting for ${cost.elapsed.toFixed(1)} s: renderer main thread tasks ` +
        `${percent(cost.tasks)} (script ${percent(cost.script)}), renderer process ${percent(cost.process)} ` +
        `of a core; ${cost.wakesPerSecond.toFixed(2)} wake-ups a second`);
      // Not one wake-up: nothing but a key or a change of the page may resume the program.
      assert.equal(cost.wakesPerSecond, 0, `${cost.wakesPerSecond} wake-ups a second`);
      assert.ok(cost.tasks < MAX_SHARE, `tasks ${percent(cost.tasks)}`);
      assert.ok(cost.process < MAX_SHARE, `process ${percent(cost.process)}`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});
