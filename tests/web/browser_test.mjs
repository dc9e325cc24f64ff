// Plays the browser build (build/web, from scripts/web) in Debian's headless Chromium, the way a
// player meets it: the page is served on 127.0.0.1, the start button clicked, and the game watched
// through its console, its audio context and screenshots of the page. A second run serves a
// broken data file and expects a clear message on the page. A phone (touch only, upright and on its
// side) plays with taps; a visit after the first one starts from the service worker's cache, with
// the network gone, after a new build has replaced the old one there, and plays with clicks. Then the screenshots tool draws the
// same moments in the browser (build/web-moments, from scripts/web --moments) and on the desktop
// (build/test), and the pictures are compared.
//
// Usage: node tests/web/browser_test.mjs [build/web]
// Prints one line per check and a closing "N passed, N failed"; exits 1 when a check failed.

import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch as launchBrowser } from './cdp.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const source = resolve(here, '../..');
const root = resolve(process.argv[2] ?? join(source, 'build/web'));
const build = dirname(root);
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';

// Linear (0.9, 0.7, 0.8) stored as sRGB: the focus scene's background, as on the desktop.
const focusPink = [243, 218, 231];
// Points near the edges: clear of the focus head, its hints and the letterbox.
const edgePoints = [[20, 300], [1260, 300], [20, 420], [1260, 420]];
// The title card is drawn from step 600 on, a little less transparent each step, and takes a
// press from then on.
const titleShows = 600;
// Where the card's letters are, on the 1280 x 720 page.
const titleArea = [280, 340, 1000, 520];

const results = [];
function check(name, ok, detail = '') {
  results.push(ok);
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
                '.png': 'image/png' };

// A phone, 390 x 844 CSS pixels at three device pixels each, touch only: upright and on its side.
const portrait = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true, touch: true };
const landscape = { width: 844, height: 390, deviceScaleFactor: 3, mobile: true, touch: true };

// Where a point of the 1280 x 720 game shows on a page of `screen`'s size: the canvas fills the
// page and the picture is letterboxed into it, centred.
function onPage(screen, [x, y]) {
  const scale = Math.min(screen.width / 1280, screen.height / 720);
  return [(screen.width - 1280 * scale) / 2 + x * scale, (screen.height - 720 * scale) / 2 + y * scale];
}

// A static server over `folder`; `override` may answer a path itself (status and body).
function serve(folder, override = () => null) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(folder, path === '/' ? 'index.html' : path);
    const special = override(path);
    if (special) {
      response.writeHead(special.status, { 'Content-Type': types[extname(path)] ?? 'text/plain' });
      response.end(special.body);
      return;
    }
    try {
      if (!file.startsWith(folder) || !statSync(file).isFile()) throw new Error('not a file');
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('Not Found');
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// Chromium without a display, drawing WebGL with SwiftShader, its screenshots in sRGB as drawn,
// and nothing of its own going on (no updates, no throttling of a page it thinks unseen).
async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'quillow-chromium-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--force-color-profile=srgb', '--hide-scrollbars', '--mute-audio',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-extensions', '--disable-default-apps', '--no-default-browser-check',
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                '--disable-backgrounding-occluded-windows', '--disable-dev-shm-usage', '--password-store=basic',
                '--no-first-run', '--autoplay-policy=user-gesture-required', `--user-data-dir=${profile}`,
                '--window-size=1280,720'];
  // Chromium's sandbox refuses to run as root, as CI runs.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await launchBrowser(chromium, args, { width: 1280, height: 720 });
  return { browser, close: async () => { await browser.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// Waits for `test` to hold, polling every `every` ms; false after `timeout` ms.
async function eventually(timeout, test, every = 100) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (await test()) return true;
    await new Promise((r) => setTimeout(r, every));
  }
  return false;
}

// The page as shown, as RGBA rows from the top.
async function shot(page) {
  return decode(page, await page.screenshot());
}

// Run in the page: a PNG given in base64 as the browser decodes it, an ImageData.
const decodeInPage = `async (data) => {
  const image = new Image();
  image.src = 'data:image/png;base64,' + data;
  await image.decode();
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  return context.getImageData(0, 0, image.width, image.height);
}`;

// A PNG given in base64, as RGBA rows from the top, decoded by the browser.
async function decode(page, png) {
  return page.evaluate(`async (data) => {
    const image = await (${decodeInPage})(data);
    return { width: image.width, height: image.height, rgba: Array.from(image.data) };
  }`, png);
}

// The colours at `points` (CSS pixels) of the page as shown, whatever its device pixel ratio:
// the screenshot is read in the page, and only those pixels come back.
async function pixelsAt(page, points) {
  const png = await page.screenshot();
  return page.evaluate(`async (data, points) => {
    const image = await (${decodeInPage})(data);
    const ratio = image.width / window.innerWidth;
    return points.map(([x, y]) => {
      const i = (Math.round(y * ratio) * image.width + Math.round(x * ratio)) * 4;
      return [image.data[i], image.data[i + 1], image.data[i + 2]];
    });
  }`, png, points);
}

const at = (image, x, y) => image.rgba.slice((y * image.width + x) * 4, (y * image.width + x) * 4 + 3);
const near = (c, want, tolerance) => c.every((v, i) => Math.abs(v - want[i]) <= tolerance);
const describe = (image) => edgePoints.map(([x, y]) => `(${x},${y})=${at(image, x, y).join(',')}`).join(' ');

// Pixels of the title's dark violet letters: darker than anything else in the intro's middle.
function titleLetters(image) {
  const [x0, y0, x1, y1] = titleArea;
  let count = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const [r, g, b] = at(image, x, y);
      if (r + g + b < 330 && b > g + 30 && r > g) ++count;
    }
  }
  return count;
}

// What the page prints, and its errors, as lines; and the think steps and frames reported in them.
function listen(page) {
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  page.on('pageerror', (error) => lines.push('page error: ' + error.message));
  const reports = () => lines.map((l) => /^Think FPS: (\d+)/.exec(l)).filter(Boolean).map((m) => Number(m[1]));
  return {
    lines,
    reports,
    steps: () => reports().reduce((a, b) => a + b, 0),
    drawRates: () => lines.map((l) => /Draw FPS: (\d+)/.exec(l)).filter(Boolean).map((m) => Number(m[1])),
  };
}

// Waits for the focus scene's pink at the edges; the last look at them, and whether it came.
async function reachesFocus(page) {
  let last = '';
  const pink = await eventually(30000, async () => {
    const image = await shot(page);
    last = describe(image);
    return edgePoints.every(([x, y]) => near(at(image, x, y), focusPink, 6));
  }, 50);
  return { pink, last };
}

async function playTheGame(base) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    const { lines, reports, steps, drawRates } = listen(page);

    await page.goto(base + '/index.html');
    const ready = await eventually(60000, () => page.$eval('#start', (b) => !b.disabled));
    if (!check('the page loads its data and offers the start button', ready, lines.slice(-5).join(' | '))) return;
    const readyAt = await page.evaluate(() => performance.now());
    // Emscripten calls this after each frame of the main loop; the click is timed before the
    // page's own handler sees it.
    await page.evaluate(() => {
      Module.postMainLoop = () => { globalThis.firstFrameAt ??= performance.now(); };
      window.addEventListener('click', () => { globalThis.clickedAt = performance.now(); }, { capture: true });
    });
    await page.click('#start');
    const started = await eventually(60000, () => page.evaluate(() => globalThis.firstFrameAt !== undefined));
    if (!check('the game starts on the click', started, lines.slice(-5).join(' | '))) return;
    const [clickedAt, firstFrameAt] = await page.evaluate(() => [globalThis.clickedAt, globalThis.firstFrameAt]);
    console.log(`     page load to the start button: ${readyAt.toFixed(0)} ms; click to the first frame: ` +
                `${(firstFrameAt - clickedAt).toFixed(0)} ms`);

    const audio = await page.evaluate(() => globalThis.Module?.SDL2?.audioContext?.state ?? 'none');
    check('the audio context is running', audio === 'running', audio);

    // The title card fades in over the intro: before its step, none of its dark letters; well after
    // it, a good part of them. On a slow software GPU the picture shown can be a few frames, and
    // so seconds, behind the steps counted: the letters are waited for as they come on the screen.
    const shown = await eventually(120000, () => steps() >= titleShows - 100);
    const before = titleLetters(await shot(page));
    let after = 0;
    const faded = shown && await eventually(180000, () => steps() >= titleShows + 300) &&
                  await eventually(60000, async () => (after = titleLetters(await shot(page))) > 5000, 250);
    check('the title card fades in over the intro', faded && before < 500 && after > 5000,
          `${before} letter pixels before step ${titleShows - 100}, ${after} after step ${titleShows + 300}`);
    const introDraws = drawRates();

    // A press leads through white to the pink focus screen.
    await page.press('Space');
    const { pink, last } = await reachesFocus(page);
    check('a key press reaches the focus scene (its pink, stored as sRGB)', pink, last);

    // About 60 think steps a second where the browser draws in time: the focus scene is light
    // enough for any renderer once its fade from white is over. The last five reports count.
    const seen = reports().length;
    await eventually(40000, () => reports().length >= seen + 10);
    const rates = reports().slice(Math.max(seen, reports().length - 5));
    await savesAPicture(browser, page, lines);
    const sorted = [...rates].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)] ?? 0;
    check('the rate report arrives at about 60 think steps a second', rates.length >= 5 && median >= 55 && median <= 65,
          `${rates.length} reports, median ${median}, all: ${rates.join(' ')}`);
    console.log(`     frames a second in the intro: ${introDraws.join(' ')}; in the focus scene: ` +
                `${drawRates().slice(seen).join(' ')}`);
  } finally {
    await close();
  }
}

// F12 offers the frame as a PNG download, named as on the desktop and showing the same pink.
async function savesAPicture(browser, page, lines) {
  const folder = mkdtempSync(join(tmpdir(), 'quillow-downloads-'));
  try {
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await page.press('F12');
    let name = '';
    const saved = await eventually(30000, () => {
      name = readdirSync(folder).find((f) => /^quillow-\d{8}-\d{6}\.png$/.test(f)) ?? '';
      return name !== '' && lines.some((l) => l === `Screenshot saved: ${name}`);
    });
    let detail = `${readdirSync(folder).join(', ') || 'no file'}; ${lines.slice(-2).join(' | ')}`;
    let pink = false;
    if (saved) {
      const data = readFileSync(join(folder, name)).toString('base64');
      const picture = await decode(page, data);
      pink = picture.width === 1280 && picture.height === 720 &&
             edgePoints.every(([x, y]) => near(at(picture, x, y), focusPink, 6));
      detail = `${name}, ${picture.width} x ${picture.height}, ${describe(picture)}`;
    }
    check('F12 offers the picture as a download', saved && pink, detail);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// A game controller as the Gamepad API shows one, in place before the page's scripts run: none at
// first, then one plugged in while the game runs, its first button (A on a standard pad) pressed
// and let go. Then F11 and the page's button switch the canvas to fullscreen and back.
async function playWithAControllerInFullscreen(base) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    const { lines, steps } = listen(page);
    await page.evaluateOnNewDocument(() => {
      const released = () => ({ pressed: false, touched: false, value: 0 });
      const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                    timestamp: 0, axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, released) };
      let pads = [];
      navigator.getGamepads = () => pads;
      globalThis.testPad = {
        plugIn() {
          pads = [pad];
          pad.timestamp = performance.now();
          const event = new Event('gamepadconnected');
          event.gamepad = pad;
          window.dispatchEvent(event);
        },
        press(down) {
          pad.buttons[0] = { pressed: down, touched: down, value: down ? 1 : 0 };
          pad.timestamp = performance.now();
        },
      };
    });
    await page.goto(base + '/index.html');
    const ready = await eventually(60000, () => page.$eval('#start', (b) => !b.disabled));
    await page.click('#start');
    const started = ready && await eventually(60000, () => steps() > 0);
    if (!check('the game starts with no controller plugged in', started &&
               lines.includes('No game controller found: playing with the keyboard'), lines.slice(-5).join(' | '))) {
      return;
    }

    // Plugged in during the intro; pressed once the title card takes a press, for three frames
    // of the game (the Gamepad API is read, not told: a press between two frames goes unseen).
    await page.evaluate(() => {
      globalThis.testPad.plugIn();
      globalThis.frames = 0;
      Module.postMainLoop = () => { globalThis.frames += 1; };
    });
    await eventually(180000, () => steps() >= titleShows + 100);
    const pressedAt = await page.evaluate(() => { globalThis.testPad.press(true); return globalThis.frames; });
    await eventually(30000, () => page.evaluate((from) => globalThis.frames >= from + 3, pressedAt));
    await page.evaluate(() => globalThis.testPad.press(false));
    const { pink, last } = await reachesFocus(page);
    check('a controller plugged in while the game runs reaches the focus scene with its button', pink, last);

    // F11 belongs to the game (SDL keeps it from the browser's own fullscreen).
    await page.evaluate(() => window.addEventListener('keydown', (e) => {
      if (e.key === 'F11') globalThis.f11Kept = e.defaultPrevented;
    }));
    const fullscreen = () => page.evaluate(() => document.fullscreenElement?.id ?? 'none');
    const states = [];
    for (const press of ['F11', 'F11', 'button', 'F11']) {
      if (press === 'F11') await page.press('F11');
      else await page.click('#fullscreen');
      const want = states.length % 2 === 0 ? 'canvas' : 'none';
      await eventually(10000, async () => (await fullscreen()) === want);
      states.push(`${press}: ${await fullscreen()}`);
    }
    check('F11 and the page\'s button put the canvas in fullscreen, F11 takes it out',
          states.join(', ') === 'F11: canvas, F11: none, button: canvas, F11: none' &&
          await page.evaluate(() => globalThis.f11Kept === true),
          `${states.join(', ')}; F11 kept from the browser: ${await page.evaluate(() => globalThis.f11Kept)}`);
  } finally {
    await close();
  }
}

// Waits for the focus scene's pink at the edge points as they show on a page of `screen`'s size;
// whether it came, and the last look.
async function pinkOn(page, screen, timeout = 60000) {
  const points = edgePoints.map((p) => onPage(screen, p));
  let last = [];
  const pink = await eventually(timeout, async () => {
    last = await pixelsAt(page, points);
    return last.every((c) => near(c, focusPink, 6));
  }, 100);
  return { pink, last: points.map((p, i) => `(${p.map((v) => v.toFixed(0)).join(',')})=${last[i]?.join(',')}`).join(' ') };
}

// Started with a tap on a phone's start button, the game runs and has asked for the whole screen.
async function startWithATap(page, lines, steps) {
  const ready = await eventually(60000, () => page.$eval('#start', (b) => !b.disabled));
  if (!ready) return { started: false, detail: 'no start button: ' + lines.slice(-5).join(' | ') };
  await page.tapOn('#start');
  const started = await eventually(60000, () => steps() > 0);
  const whole = await page.evaluate(() => document.fullscreenElement === document.documentElement);
  return { started, whole, detail: `fullscreen: ${whole}; ${lines.slice(-3).join(' | ')}` };
}

// Once the title listens, a tap in the middle of the picture leads to the focus scene's pink.
async function tapPastTheTitle(page, screen, steps) {
  await eventually(180000, () => steps() >= titleShows + 60);
  await page.tap(screen.width / 2, screen.height / 2);
  return pinkOn(page, screen);
}

// A phone, touch only: the start tap starts the game and asks for the whole screen; upright, a
// hint to turn the phone shows over the letterboxed strip; a tap goes on from the title to the
// focus scene; turned on its side, the canvas is the whole screen and the picture fills it as far
// as 16:9 goes, without the hint.
async function playOnAPhone(base) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage(portrait);
    const { lines, steps } = listen(page);
    await page.goto(base + '/index.html');
    const start = await startWithATap(page, lines, steps);
    if (!check('on a phone the start tap starts the game and asks for the whole screen', start.started && start.whole,
               start.detail)) {
      return;
    }

    const hint = () => page.$eval('#turn', (e) => {
      const box = e.getBoundingClientRect();
      return { shown: getComputedStyle(e).display !== 'none', top: box.top, bottom: box.bottom, text: e.textContent.trim() };
    });
    const upright = await hint();
    const pictureTop = onPage(portrait, [0, 0])[1];
    check('upright, a hint to turn the phone shows above the picture', upright.shown && upright.top >= 0 &&
          upright.bottom <= pictureTop && /turn/i.test(upright.text),
          `${JSON.stringify(upright)}; the picture starts at ${pictureTop.toFixed(0)}`);

    const { pink, last } = await tapPastTheTitle(page, portrait, steps);
    check('upright, a tap goes on from the title to the focus scene (its pink)', pink, last);

    // On its side. The 16:9 picture fills the height of the wider screen; the bands beside it are black.
    await page.setViewport(landscape);
    const turned = await pinkOn(page, landscape);
    const sideways = await hint();
    const canvas = await page.$eval('#canvas', (c) => {
      const box = c.getBoundingClientRect();
      return [box.x, box.y, box.width, box.height, window.scrollX, window.scrollY];
    });
    const [left, right] = [onPage(landscape, [0, 0])[0], onPage(landscape, [1280, 0])[0]];
    const bands = await pixelsAt(page, [[left / 2, 195], [(right + landscape.width) / 2, 195]]);
    check('on its side the canvas fills the screen, the picture its height, without the hint',
          turned.pink && !sideways.shown && canvas.join(',') === '0,0,844,390,0,0' &&
          bands.every((c) => near(c, [0, 0, 0], 4)),
          `${turned.last}; hint shown: ${sideways.shown}; canvas and scroll: ${canvas.join(',')}; ` +
          `beside the picture: ${bands.map((c) => c.join(',')).join(' ')}`);
  } finally {
    await close();
  }
}

// The files a visit keeps, by path.
const keptFiles = ['/index.html', '/quillow.js', '/quillow.wasm', '/quillow.data', '/quillow.webmanifest',
                   '/icons/quillow-256.png', '/icons/quillow-512.png'];

// The service worker's caches in the page, and the paths in each.
function cachesIn(page) {
  return page.evaluate(async () => {
    const found = {};
    for (const name of await caches.keys()) {
      found[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname);
    }
    return found;
  });
}

// A first visit keeps the build; a new build (here the same files under a new cache name, with a
// mark in the page) replaces it on the next visit; with the network cut off and the server gone,
// a reload starts the game from the cache and a click reaches the focus scene.
async function playOffline(root) {
  let build = null;  // the new build's worker and page, once it is out
  const worker = readFileSync(join(root, 'service-worker.js'), 'utf8');
  const server = await serve(root, (path) => {
    if (build && path === '/service-worker.js') return { status: 200, body: build.worker };
    if (build && path === '/index.html') return { status: 200, body: build.page };
    return null;
  });
  const base = `http://127.0.0.1:${server.address().port}`;
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    const { lines, steps } = listen(page);
    await page.goto(base + '/index.html');
    let first = {};
    const kept = await eventually(120000, async () => {
      first = await cachesIn(page);
      const controlled = await page.evaluate(() => navigator.serviceWorker?.controller != null);
      return controlled && Object.values(first).some((paths) => keptFiles.every((f) => paths.includes(f)));
    }, 500);
    if (!check('a first visit keeps the page, its code, data and icons', kept, JSON.stringify(first))) return;

    const [oldName] = Object.keys(first);
    const hash = /^quillow-([0-9a-f]{16})$/.exec(oldName)?.[1] ?? '';
    build = {
      worker: worker.replace(`quillow-${hash}`, 'quillow-0123456789abcdef'),
      page: readFileSync(join(root, 'index.html'), 'utf8').replace('<title>', '<meta name="build" content="new"><title>'),
    };
    await page.reload();
    let now = {};
    const replaced = await eventually(120000, async () => {
      now = await cachesIn(page).catch(() => ({}));
      const marked = await page.evaluate(() => document.querySelector('meta[name=build]') !== null).catch(() => false);
      return marked && Object.keys(now).join() === 'quillow-0123456789abcdef' &&
             keptFiles.every((f) => now['quillow-0123456789abcdef'].includes(f));
    }, 500);
    check('a new build replaces the kept one, and the page still waiting for its start reloads as the new one',
          hash !== '' && replaced, `first ${oldName}; now ${JSON.stringify(Object.keys(now))}`);

    await page.send('Network.enable');
    await page.send('Network.emulateNetworkConditions',
      { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    const before = lines.length;
    await page.reload();
    // Without its files kept, the browser shows its own offline page, which has no start button.
    const ready = await eventually(60000, () => page.$eval('#start', (b) => !b.disabled).catch(() => false));
    if (ready) await page.click('#start');
    const started = ready && await eventually(60000, () => steps() > 0);
    // A click on the picture goes on from the title, as a key press does.
    const listening = started && await eventually(180000, () => steps() >= titleShows + 60);
    if (listening) await page.click('#canvas');
    const { pink, last } = listening ? await reachesFocus(page) : { pink: false, last: '' };
    check('with the network gone, a reload starts the game from the cache and a click reaches the focus scene',
          pink, `start button: ${ready}, started: ${started}, title listening: ${listening}; ${last}; ` +
          lines.slice(before).filter((l) => /error|failed/i.test(l)).slice(0, 3).join(' | '));
  } finally {
    await close();
    if (server.listening) server.close();
  }
}

async function brokenData(base, what) {
  const { browser, close } = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(base + '/index.html');
    const shown = await eventually(60000, async () => {
      await page.$eval('#start', (b) => { if (!b.disabled && b.style.display !== 'none') b.click(); }).catch(() => {});
      return page.$eval('#error', (e) => e.style.display === 'block' && e.textContent.length > 0);
    }, 250);
    const text = shown ? await page.$eval('#error', (e) => e.textContent) : '';
    check(`${what} gives a clear message on the page`, shown && text.length > 10, text.split('\n').slice(-3).join(' | '));
  } finally {
    await close();
  }
}

// Moments of the intro (the title card over a field of small flowers), the growing scene (rings
// of flowers at many sizes) and space (single-pixel stars and the end card's glow), as the
// screenshots tool names them.
const moments = ['1-intro.png', '3-growing.png', '8-space.png'];
// How far the browser's picture of a moment may stray from the desktop's, in levels of 255: the
// per-channel mean and 99th percentile of the difference. Both renderers compute the same picture
// in floating point and differ by rounding, a level on many pixels (measured: mean 0.05 to 0.6,
// 99th percentile 1). Without the sRGB encoding the mean was 33 to 69; without the title or end
// card the 99th percentile was 204 and 236; with small sprites read from the full-size picture
// instead of their mip levels it was 5 to 21.
const momentTolerance = { mean: 1, p99: 3 };

// The per-channel difference between two PNGs given in base64 (decoded by the browser): its mean
// and 99th percentile, each the largest of red, green and blue.
async function difference(page, a, b) {
  return page.evaluate(`async (pictures) => {
    const decode = ${decodeInPage};
    const [x, y] = [await decode(pictures[0]), await decode(pictures[1])];
    if (x.width !== y.width || x.height !== y.height) {
      return { size: x.width + ' x ' + x.height + ' against ' + y.width + ' x ' + y.height };
    }
    const counts = [0, 1, 2].map(() => new Float64Array(256));
    for (let i = 0; i < x.data.length; i += 4) {
      for (let c = 0; c < 3; ++c) counts[c][Math.abs(x.data[i + c] - y.data[i + c])] += 1;
    }
    const pixels = x.width * x.height;
    let mean = 0;
    let p99 = 0;
    for (const count of counts) {
      let sum = 0;
      let seen = 0;
      let percentile = -1;
      for (let d = 0; d < 256; ++d) {
        sum += d * count[d];
        seen += count[d];
        if (percentile < 0 && seen >= 0.99 * pixels) percentile = d;
      }
      mean = Math.max(mean, sum / pixels);
      p99 = Math.max(p99, percentile);
    }
    return { mean, p99 };
  }`, [a, b]);
}

// Each moment drawn by the screenshots tool on the desktop (build/test, on Mesa through SDL's
// offscreen driver) and in the browser (its page calls the tool's main and reads the picture back
// from the page's memory file system). Both pictures are kept in build/web-moment-pictures/.
async function sameMoments(base) {
  const kept = join(build, 'web-moment-pictures');
  rmSync(kept, { recursive: true, force: true });
  mkdirSync(join(kept, 'browser'), { recursive: true });
  const tool = join(build, 'test/tools/screenshots/screenshots');
  try {
    execFileSync(tool, [join(kept, 'desktop'), ...moments], { cwd: source, stdio: 'pipe' });
  } catch (error) {
    check('the desktop draws the moments', false, `${tool}: ${error.stderr ?? error.message}`);
    return;
  }
  const { browser, close } = await launch();
  try {
    for (const name of moments) {
      const page = await browser.newPage();
      const lines = [];
      page.on('console', (message) => lines.push(message.text()));
      page.on('pageerror', (error) => lines.push('page error: ' + error.message));
      await page.goto(base + '/index.html');
      const ready = await eventually(60000, () => page.evaluate(() => globalThis.momentsReady === true));
      const drawn = ready && await page.evaluate((file) => {
        try {
          if (Module.callMain(['/pictures', file]) !== 0) return null;
          return btoa(Array.from(Module.FS.readFile('/pictures/' + file), (b) => String.fromCharCode(b)).join(''));
        } catch (error) {
          console.error(String(error));
          return null;
        }
      }, name);
      if (!drawn) {
        check(`${name} is drawn in the browser`, false, lines.slice(-5).join(' | '));
      } else {
        writeFileSync(join(kept, 'browser', name), Buffer.from(drawn, 'base64'));
        const desktop = readFileSync(join(kept, 'desktop', name)).toString('base64');
        const d = await difference(page, drawn, desktop);
        const ok = d.size === undefined && d.mean <= momentTolerance.mean && d.p99 <= momentTolerance.p99;
        check(`${name} drawn in the browser matches the desktop's`, ok,
              d.size ?? `mean difference ${d.mean.toFixed(2)}, 99th percentile ${d.p99} (at most ` +
                        `${momentTolerance.mean} and ${momentTolerance.p99})`);
      }
      await page.close();
    }
  } finally {
    await close();
  }
}

const good = await serve(root);
try {
  await playTheGame(`http://127.0.0.1:${good.address().port}`);
  await playWithAControllerInFullscreen(`http://127.0.0.1:${good.address().port}`);
} finally {
  good.close();
}
const phone = await serve(root);
try {
  await playOnAPhone(`http://127.0.0.1:${phone.address().port}`);
} finally {
  phone.close();
}
await playOffline(root);
const missing = await serve(root, (path) => (path === '/quillow.data' ? { status: 404, body: 'Not Found' } : null));
try {
  await brokenData(`http://127.0.0.1:${missing.address().port}`, 'a missing data file');
} finally {
  missing.close();
}
const truncated = readFileSync(join(root, 'quillow.data')).subarray(0, 4096);
const bad = await serve(root, (path) => (path === '/quillow.data' ? { status: 200, body: truncated } : null));
try {
  await brokenData(`http://127.0.0.1:${bad.address().port}`, 'a cut-off data file');
} finally {
  bad.close();
}

const momentsPage = await serve(join(build, 'web-moments'));
try {
  await sameMoments(`http://127.0.0.1:${momentsPage.address().port}`);
} finally {
  momentsPage.close();
}

const failed = results.filter((ok) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
