// The folder for a web server (build/web/app): served from 127.0.0.1 by a small static server,
// it installs as an app, plays with no network, takes a new build whole, and is the same program
// as odhad.html.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  canvasPixels,
  difference,
  fileUrl,
  htmlPath,
  launchProfile,
  press,
  referenceScreens,
  setting,
  settle,
  startProgram,
  useBrowser,
  waitFor,
  waitForMenu,
  waitForPicture,
  waitForProgram,
} from './support.mjs';

const appDir = setting('ODHAD_APP_DIR');
const tmp = setting('ODHAD_WEB_TMP');
const SEED = 20240917;
// Where the school's server has the folder; not its root, as often.
const FOLDER = '/odhad/';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// A plain static server, as a school's would be: the files of `root` under FOLDER, with
// Last-Modified and, unless told, no cache headers, so that the browser's HTTP cache guesses as
// it likes.
// Every request is logged; `root` may change while it runs, as a teacher copies a new build.
async function startServer(root) {
  const server = {
    root,
    log: [],
    up: true,
    cacheControl: null, // a Cache-Control header to send, if any
  };
  const httpServer = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    server.log.push(url.pathname);
    let name = url.pathname.startsWith(FOLDER) ? url.pathname.slice(FOLDER.length) : null;
    if (name === '') name = 'index.html';
    const file = name && !name.includes('/') ? path.join(server.root, name) : null;
    if (!server.up || !file || !fs.existsSync(file)) {
      response.writeHead(server.up ? 404 : 503);
      response.end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Last-Modified': fs.statSync(file).mtime.toUTCString(),
      ...(server.cacheControl ? { 'Cache-Control': server.cacheControl } : {}),
    });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  server.url = `http://127.0.0.1:${httpServer.address().port}${FOLDER}`;
  server.close = () => new Promise((resolve) => httpServer.close(resolve));
  return server;
}

// The cache the build's service worker keeps its files in (named in sw.js).
function buildVersion(dir) {
  const match = /const VERSION = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'));
  assert.ok(match, `no version in ${dir}/sw.js`);
  return match[1];
}

// The name of the cache that keeps the build in dir, served by server.
function keptName(dir, server) {
  return `odhad-${buildVersion(dir)} ${server.url}`;
}

function buildFiles(dir) {
  const text = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return Array.from(text.matchAll(/^ {2}'([^']+)': '[0-9a-f]{64}',$/gm), (m) => m[1]);
}

// Another build of the folder, from odhad.html with its title changed, by the build's own script.
function changedBuild(name, title) {
  const html = path.join(tmp, `${name}.html`);
  const dir = path.join(tmp, name);
  fs.mkdirSync(tmp, { recursive: true });
  const page = fs.readFileSync(htmlPath, 'utf8');
  assert.ok(page.includes('<title>Odhad</title>'));
  fs.writeFileSync(html, page.replace('<title>Odhad</title>', `<title>${title}</title>`));
  const run = spawnSync(setting('ODHAD_CMAKE'), [`-DODHAD_HTML=${html}`, `-DODHAD_APP_ICONS=${setting('ODHAD_APP_ICONS')}`,
                                                  `-DODHAD_APP_DIR=${dir}`, '-P', setting('ODHAD_APP_SCRIPT')],
                        { encoding: 'utf8' });
  assert.equal(run.status, 0, `the folder's script failed: ${run.stderr}${run.error || ''}`);
  return dir;
}

// The odhad caches of the page's origin, each as { name, files: { name: bytes in base64 } }.
async function keptCaches(page) {
  return page.evaluate(async () => {
    const kept = [];
    for (const name of await caches.keys()) {
      if (!name.startsWith('odhad-')) continue;
      const cache = await caches.open(name);
      const files = {};
      for (const request of await cache.keys()) {
        const bytes = new Uint8Array(await (await cache.match(request)).arrayBuffer());
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        files[new URL(request.url).pathname.split('/').pop()] = btoa(text);
      }
      kept.push({ name, files });
    }
    return kept;
  });
}

// The page is kept: exactly one cache, of that version, holding exactly that build's files.
async function assertKept(page, dir, server) {
  const kept = await keptCaches(page);
  assert.deepEqual(kept.map((c) => c.name), [keptName(dir, server)]);
  const files = buildFiles(dir);
  assert.deepEqual(Object.keys(kept[0].files).sort(), [...files].sort());
  for (const name of files)
    assert.ok(Buffer.from(kept[0].files[name], 'base64').equals(fs.readFileSync(path.join(dir, name))),
      `the kept ${name} is not the one of ${dir}`);
}

// Until the build in dir is kept and its worker is the one in charge of the page, with no other
// worker on the way.
async function waitForKept(page, dir, server, what) {
  const name = keptName(dir, server);
  const state = () => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const controller = navigator.serviceWorker.controller;
    return {
      caches: (await caches.keys()).filter((key) => key.startsWith('odhad-')),
      active: registration?.active?.state,
      controller: controller?.state,
      pending: !!(registration?.installing || registration?.waiting),
    };
  }).catch((error) => ({ error: error.message }));
  await waitFor(async () => {
    const s = await state();
    return s.caches?.length === 1 && s.caches[0] === name && s.active === 'activated' && s.controller === 'activated' &&
      !s.pending;
  }, { timeoutMs: 30000, what, describe: async () => JSON.stringify(await state()) });
}

// A start of the app: a new page of the context at the folder's address, with the program
// running.
async function start(context, url) {
  return startProgram(await context.newPage(), url);
}

describe('the folder for a web server', () => {
  const session = useBrowser();
  let server;
  let reference;
  before(async () => {
    reference = referenceScreens(SEED);
    server = await startServer(appDir);
  });
  after(async () => {
    await server?.close();
  });

  // A start that leaves the first build kept, as a pupil's first visit does.
  async function keepFirstBuild(context) {
    const page = await start(context, server.url);
    await waitForKept(page, appDir, server, 'the first build to be kept');
    await page.close();
  }

  it('has index.html as odhad.html with the head naming the manifest, the icons and the worker', () => {
    const page = fs.readFileSync(htmlPath, 'utf8');
    const index = fs.readFileSync(path.join(appDir, 'index.html'), 'utf8');
    const at = page.indexOf('</head>');
    assert.ok(at > 0);
    assert.equal(index.slice(0, at), page.slice(0, at));
    assert.ok(index.endsWith(page.slice(at)), 'index.html ends otherwise than odhad.html');
    const head = index.slice(at, index.length - (page.length - at));
    for (const tag of ['<link rel="manifest" href="manifest.webmanifest">',
                       '<link rel="apple-touch-icon" sizes="180x180" href="apple-touch-icon.png">',
                       '<meta name="apple-mobile-web-app-capable" content="yes">',
                       '<meta name="theme-color" content="#aaaaaa">'])
      assert.ok(head.includes(tag), `the head lacks ${tag}`);
    // The worker must never wake the waiting program: nothing in the page listens to it.
    assert.doesNotMatch(head, /setTimeout|setInterval|onmessage|addEventListener\('message'|controllerchange/);
    const worker = fs.readFileSync(path.join(appDir, 'sw.js'), 'utf8');
    assert.doesNotMatch(worker, /setTimeout|setInterval|postMessage|clients\.matchAll/);
  });

  it('is installable, with the manifest and icons it declares', async () => {
    // Not in a private window, where the browser installs nothing.
    const profile = path.join(tmp, 'profile');
    fs.rmSync(profile, { recursive: true, force: true });
    const context = await launchProfile(profile);
    const page = await start(context, server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.equal(manifest.url, `${server.url}manifest.webmanifest`);
    assert.deepEqual(manifest.errors, []);
    const data = JSON.parse(manifest.data);
    for (const [field, value] of [['name', 'Odhad'], ['short_name', 'Odhad'], ['lang', 'cs'], ['start_url', './'],
                                  ['scope', './'], ['orientation', 'landscape'], ['background_color', '#aaaaaa'],
                                  ['theme_color', '#aaaaaa']])
      assert.equal(data[field], value, field);
    assert.ok(['fullscreen', 'standalone'].includes(data.display), data.display);
    // The manifest's colours are the picture's: the grey behind the menu.
    const pixels = await canvasPixels(page);
    assert.deepEqual(Array.from(pixels.subarray(4 * (400 * 640 + 300), 4 * (400 * 640 + 300) + 3)), [0xaa, 0xaa, 0xaa]);
    // As the browser reads it: the folder's address is the app's start, scope and identity, so
    // that another copy elsewhere on the same server is another app.
    const parsed = manifest.manifest;
    assert.ok(parsed, 'the browser gave no parsed manifest');
    assert.equal(parsed.name, 'Odhad');
    assert.ok(['kFullscreen', 'kStandalone'].includes(parsed.display), parsed.display);
    assert.equal(parsed.orientation, 'LANDSCAPE');
    for (const field of ['startUrl', 'scope', 'id']) assert.equal(parsed[field], server.url, field);
    for (const field of ['backgroundColor', 'themeColor']) assert.equal(parsed[field], 'rgba(170,170,170,1)', field);
    assert.deepEqual(parsed.icons.map((icon) => [icon.url, icon.sizes, icon.type]),
                     data.icons.map((icon) => [new URL(icon.src, manifest.url).href, icon.sizes, icon.type]));

    // Each icon as declared, decoded by the browser: its size, and for a maskable one (and for
    // iOS's) opaque everywhere, with all but the picture's grey inside the middle circle of 80 %.
    const apple = await page.evaluate(() => document.querySelector('link[rel="apple-touch-icon"]').href);
    const icons = [...data.icons.map((icon) => ({ ...icon, src: new URL(icon.src, manifest.url).href })),
                   { src: apple, sizes: '180x180', purpose: 'maskable' }];
    const sizes = icons.map((icon) => `${icon.sizes} ${icon.purpose}`);
    for (const wanted of ['192x192 any', '512x512 any', '192x192 maskable', '512x512 maskable', '180x180 maskable'])
      assert.ok(sizes.includes(wanted), `no ${wanted} icon in ${sizes}`);
    for (const icon of icons) {
      const found = await page.evaluate(async (src) => {
        const response = await fetch(src);
        const bitmap = await createImageBitmap(await response.blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context2d = canvas.getContext('2d');
        context2d.drawImage(bitmap, 0, 0);
        const rgba = context2d.getImageData(0, 0, bitmap.width, bitmap.height).data;
        const n = bitmap.width;
        let transparent = 0;
        let outsideNotGrey = 0;
        let insideNotGrey = 0;
        for (let y = 0; y < bitmap.height; ++y)
          for (let x = 0; x < n; ++x) {
            const i = 4 * (y * n + x);
            if (rgba[i + 3] !== 255) ++transparent;
            const grey = rgba[i] === 0xaa && rgba[i + 1] === 0xaa && rgba[i + 2] === 0xaa && rgba[i + 3] === 255;
            const r = Math.hypot(x + 0.5 - n / 2, y + 0.5 - n / 2);
            if (!grey && r > 0.4 * n) ++outsideNotGrey;
            if (!grey && r <= 0.4 * n) ++insideNotGrey;
          }
        return { type: response.headers.get('Content-Type'), size: `${bitmap.width}x${bitmap.height}`,
                 transparent, outsideNotGrey, insideNotGrey };
      }, icon.src);
      assert.equal(found.type, 'image/png', icon.src);
      assert.equal(found.size, icon.sizes, icon.src);
      assert.ok(found.insideNotGrey > 0.1 * Number(icon.sizes.split('x')[0]) ** 2, `${icon.src} shows little`);
      if (icon.purpose === 'maskable') {
        assert.equal(found.transparent, 0, `${icon.src} has transparent pixels`);
        assert.equal(found.outsideNotGrey, 0, `${icon.src} draws outside the safe circle`);
      } else {
        assert.ok(found.transparent > 0, `${icon.src} is not drawn on transparency`);
      }
    }
    assert.deepEqual(page.problems, []);
    await context.close();
  });

  // Ways of having no network after one visit: the browser offline, the server gone. A server
  // that forbids keeping its files leaves the browser's HTTP cache nothing to start from.
  for (const [how, goOffline, restart, cacheControl] of [
    ['reloaded with the browser offline', (context) => context.setOffline(true), (page) => page.reload(), null],
    ['started again with the server gone', () => { server.up = false; }, null, 'no-store'],
  ]) {
    it(`plays with no network after one visit, ${how}`, async () => {
      server.cacheControl = cacheControl;
      const context = await session.browser.newContext();
      const url = `${server.url}?seed=${SEED}`;
      let page = await start(context, url);
      await waitForKept(page, appDir, server, 'the page to be kept');
      try {
        await goOffline(context);
        const served = server.log.length;
        if (restart) {
          await restart(page);
          await waitForProgram(page);
        } else {
          await page.close();
          page = await start(context, url);
        }
        await waitForPicture(page, reference.menu, 'the menu with no network');
        await waitForMenu(page, 1);
        await press(page, 'Enter');
        await waitForPicture(page, reference['decimal-task'], 'the first task with no network');
        const attempt = ['ArrowRight', 'ArrowRight', 'ArrowUp', '4', '7', 'Enter'];
        await press(page, ...attempt, 'KeyN', ...attempt, 'KeyN', ...attempt);
        await waitForPicture(page, reference['decimal-results'], 'the results with no network');
        if (!restart) assert.deepEqual(server.log.slice(served).filter((p) => p !== `${FOLDER}sw.js`), []);
        // A failed look for a new worker is no error of the page.
        assert.deepEqual(page.problems.filter((p) => !p.includes('sw.js')), []);
      } finally {
        server.up = true;
        server.cacheControl = null;
        await context.close();
      }
    });
  }

  it('runs a new build whole at the second start after it is put on the server, and the worker never wakes the page', async () => {
    const newer = changedBuild('app-newer', 'Odhad – nová verze');
    assert.notEqual(buildVersion(newer), buildVersion(appDir));
    server.root = appDir;
    const context = await session.browser.newContext();
    try {
      await keepFirstBuild(context);

      server.root = newer;
      // The first start after the new build: either build, but one of them whole. While the new
      // one is fetched and put in place, the waiting program is not woken.
      let page = await start(context, server.url);
      const title = await page.title();
      assert.ok(['Odhad', 'Odhad – nová verze'].includes(title), title);
      await waitForMenu(page, 1);
      await settle(page);
      const waits = await page.evaluate(() => Module.odhad.waits);
      await waitForKept(page, newer, server, 'the new build to replace the kept one');
      assert.equal(await page.evaluate(() => Module.odhad.waits), waits, 'the page was woken');
      assert.equal(await page.evaluate(() => Module.odhad.waiting), true);
      await page.close();

      // The second start is the new build, and only it is kept.
      page = await start(context, server.url);
      assert.equal(await page.title(), 'Odhad – nová verze');
      await waitForPicture(page, reference.menu, 'the menu of the new build');
      await assertKept(page, newer, server);
      assert.deepEqual(page.problems, []);
      await page.close();
    } finally {
      server.root = appDir;
      await context.close();
    }
  });

  it('keeps the old build whole while the server holds parts of two builds', async () => {
    const newer = changedBuild('app-half', 'Odhad – jiná verze');
    // Half way through copying: the new worker beside the old page and icons.
    const half = path.join(tmp, 'app-half-copied');
    fs.rmSync(half, { recursive: true, force: true });
    fs.cpSync(appDir, half, { recursive: true });
    fs.copyFileSync(path.join(newer, 'sw.js'), path.join(half, 'sw.js'));
    server.root = appDir;
    const context = await session.browser.newContext();
    try {
      await keepFirstBuild(context);

      server.root = half;
      let page = await start(context, server.url);
      // The new worker is tried and given up: it never becomes the active one. (The browser
      // looks for it at the start by itself; asked here too, the test knows when it is done.)
      const outcome = await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update().catch(() => {});
        const worker = registration.installing || registration.waiting;
        if (!worker) return 'no new worker';
        return new Promise((resolve) => {
          const check = () => {
            if (worker.state === 'redundant' || worker.state === 'activated') resolve(worker.state);
          };
          worker.addEventListener('statechange', check);
          check();
        });
      });
      assert.equal(outcome, 'redundant');
      await assertKept(page, appDir, server);
      await page.close();
      page = await start(context, server.url);
      assert.equal(await page.title(), 'Odhad');
      await waitForPicture(page, reference.menu, 'the menu of the old build');
      await page.close();

      // The copy finished: the new build arrives whole.
      server.root = newer;
      page = await start(context, server.url);
      await waitForKept(page, newer, server, 'the new build to be kept');
      await page.close();
      page = await start(context, server.url);
      assert.equal(await page.title(), 'Odhad – jiná verze');
      await assertKept(page, newer, server);
      await page.close();
    } finally {
      server.root = appDir;
      await context.close();
    }
  });

  // The same keys on the served page and on odhad.html: the same screen after each of them.
  for (const [what, keys] of [
    ['the menu', ['ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp', 'ArrowUp']],
    ['percent practice', ['ArrowDown', 'Enter', 'ArrowRight', 'ArrowUp', 'ArrowUp', 'Enter', 'KeyN', '4', '2', 'Enter', 'Escape']],
    ['fraction practice', ['ArrowDown', 'ArrowDown', 'Enter', 'ArrowLeft', 'ArrowDown', 'Enter', 'Escape']],
  ]) {
    it(`shows the screens of odhad.html for the same keys: ${what}`, async () => {
      const context = await session.browser.newContext();
      const served = await start(context, `${server.url}?seed=${SEED}`);
      const file = await start(context, fileUrl(`?seed=${SEED}`));
      await waitForMenu(served, 1);
      await waitForMenu(file, 1);
      for (const [i, key] of ['start', ...keys].entries()) {
        if (i > 0) {
          await press(served, key);
          await press(file, key);
        }
        const expected = await canvasPixels(file);
        await waitForPicture(served, expected, `the screen of odhad.html after ${keys.slice(0, i).join(' ') || 'the start'}`);
        assert.equal(difference(await canvasPixels(served), expected), '');
      }
      assert.deepEqual(served.problems, []);
      assert.deepEqual(file.problems, []);
      await context.close();
    });
  }
});
