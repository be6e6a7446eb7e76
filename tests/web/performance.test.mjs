// What the page costs: its size, and the processor while the program waits for a key. The
// figures are printed; ODHAD_IDLE_SECONDS sets the measuring time (10 s unless told).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { fileUrl, htmlPath, launch, openPage, press, waitForMenu } from './support.mjs';

const MAX_BYTES = 400 * 1024;
const MAX_SHARE = 0.03; // of one core
const SECONDS = Number(process.env.ODHAD_IDLE_SECONDS || 10);
// A program that sleeps between its polls wakes a few dozen times a second; one that spins,
// thousands of times.
const MAX_WAKES_PER_SECOND = 100;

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
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
  });

  it(`is one file below ${MAX_BYTES / 1024} KB`, () => {
    const bytes = fs.statSync(htmlPath).size;
    console.log(`odhad.html: ${bytes} bytes (${(bytes / 1024).toFixed(1)} KB)`);
    assert.ok(bytes < MAX_BYTES, `${bytes} bytes`);
  });

  // With these seeds the first task of the first practice is a bar to adjust (a polling loop)
  // and an estimate (a typed answer, which waits for each key).
  for (const [where, seed, keys] of [['the menu', 3, []], ['a task to adjust', 3, ['Enter']],
                                     ['a typed answer', 11, ['Enter']]]) {
    it(`takes below ${percent(MAX_SHARE)} of a core while ${where} waits for a key`, async () => {
      const page = await openPage(browser, { url: fileUrl(`?seed=${seed}`) });
      await waitForMenu(page, 1);
      await press(page, ...keys);
      const cost = await idleShare(page);
      console.log(`${where} waiting for ${cost.elapsed.toFixed(1)} s: renderer main thread tasks ` +
        `${percent(cost.tasks)} (script ${percent(cost.script)}), renderer process ${percent(cost.process)} ` +
        `of a core; ${cost.wakesPerSecond.toFixed(1)} wake-ups a second`);
      assert.ok(cost.tasks < MAX_SHARE, `tasks ${percent(cost.tasks)}`);
      assert.ok(cost.process < MAX_SHARE, `process ${percent(cost.process)}`);
      assert.ok(cost.wakesPerSecond < MAX_WAKES_PER_SECOND, `${cost.wakesPerSecond} wake-ups a second`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});
