// A small client of Chromium's DevTools protocol, over the pipe Chromium opens with
// --remote-debugging-pipe: commands go to its file descriptor 3 and answers and events come from
// its descriptor 4, each a JSON text ended by a NUL. It offers the few things the browser test does
// to a page (open, run script, click, tap, press keys, screenshots, console lines, a phone's
// screen, the network cut off) and needs nothing but node and the browser.

import { spawn } from 'node:child_process';

// A command without an answer in this time fails instead of leaving the test waiting.
const commandTimeout = 120000;

// Keys as a US keyboard sends them.
const keys = {
  Space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
  F11: { key: 'F11', code: 'F11', keyCode: 122 },
  F12: { key: 'F12', code: 'F12', keyCode: 123 },
};

class Connection {
  constructor(child) {
    this.child = child;
    this.nextId = 1;
    this.pending = new Map();
    this.sessions = new Map();
    this.errors = '';
    this.closed = null;
    child.stderr.on('data', (data) => { this.errors = (this.errors + data).slice(-2000); });
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end = buffer.indexOf(0); end >= 0; end = buffer.indexOf(0)) {
        const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
        buffer = buffer.subarray(end + 1);
        this.receive(message);
      }
    });
    child.on('exit', (code, signal) => {
      this.closed = `the browser ended (${signal ?? 'status ' + code}): ${this.errors.trim().split('\n').slice(-3).join(' | ')}`;
      for (const { reject } of this.pending.values()) reject(new Error(this.closed));
      this.pending.clear();
    });
    child.stdio[3].on('error', () => {});
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      clearTimeout(waiting.timer);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
    } else {
      this.sessions.get(message.sessionId ?? '')?.(message.method, message.params);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(new Error(this.closed));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer in ${commandTimeout / 1000} s`));
      }, commandTimeout);
      this.pending.set(id, { resolve, reject, method, timer });
      this.child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    });
  }
}

// The text of a console call's arguments, as the console shows them.
function consoleText(args) {
  return args.map((a) => (a.value !== undefined ? String(a.value) : a.description ?? a.type)).join(' ');
}

class Page {
  constructor(connection, targetId, sessionId) {
    this.connection = connection;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.listeners = { console: [], pageerror: [], event: [] };
    connection.sessions.set(sessionId, (method, params) => {
      if (method === 'Runtime.consoleAPICalled') {
        const text = consoleText(params.args);
        for (const f of this.listeners.console) f({ text: () => text });
      } else if (method === 'Runtime.exceptionThrown') {
        const d = params.exceptionDetails;
        const error = new Error(d.exception?.description ?? d.text);
        for (const f of this.listeners.pageerror) f(error);
      }
      for (const f of this.listeners.event) f(method, params);
    });
  }

  send(method, params = {}) {
    return this.connection.send(method, params, this.sessionId);
  }

  // `what` is 'console' (an object whose text() is the line) or 'pageerror' (an Error).
  on(what, listener) {
    this.listeners[what].push(listener);
  }

  // The next event `method` of this page.
  next(method) {
    return new Promise((resolve) => {
      const listener = (m, params) => {
        if (m !== method) return;
        this.listeners.event.splice(this.listeners.event.indexOf(listener), 1);
        resolve(params);
      };
      this.listeners.event.push(listener);
    });
  }

  // Opens `url` and waits for its load event.
  async goto(url) {
    const loaded = this.next('Page.loadEventFired');
    const { errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`${url}: ${errorText}`);
    await loaded;
  }

  // Loads the page again and waits for its load event.
  async reload() {
    const loaded = this.next('Page.loadEventFired');
    await this.send('Page.reload', { ignoreCache: false });
    await loaded;
  }

  // The page's screen: `width` x `height` CSS pixels at `deviceScaleFactor`; `mobile` and `touch`
  // make it a phone's (a touch screen, no mouse), upright or on its side as the size says.
  async setViewport({ width, height, deviceScaleFactor = 1, mobile = false, touch = false }) {
    const landscape = width > height;
    await this.send('Emulation.setDeviceMetricsOverride', {
      width, height, deviceScaleFactor, mobile,
      screenWidth: width, screenHeight: height,
      screenOrientation: mobile ? { type: landscape ? 'landscapePrimary' : 'portraitPrimary', angle: landscape ? 90 : 0 }
                                : undefined,
    });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: touch ? 5 : 1 });
    await this.send('Emulation.setEmitTouchEventsForMouse', { enabled: false });
  }

  // Fingers on the touch screen: `points` are [x, y] in CSS pixels, one per finger, numbered by
  // their place in the list. `type` is touchStart, touchMove or touchEnd (the fingers that stay).
  async touch(type, points) {
    await this.send('Input.dispatchTouchEvent',
      { type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })) });
  }

  // A finger put down at (x, y) and lifted after `hold` ms.
  async tap(x, y, hold = 80) {
    await this.touch('touchStart', [[x, y]]);
    await new Promise((r) => setTimeout(r, hold));
    await this.touch('touchEnd', []);
  }

  // A tap in the middle of the element `selector` names.
  async tapOn(selector) {
    const [x, y] = await this.$eval(selector, (element) => {
      const box = element.getBoundingClientRect();
      return [box.x + box.width / 2, box.y + box.height / 2];
    });
    await this.tap(x, y);
  }

  // Runs `f(...args)` in the page (awaited when it gives a promise) and gives back its value,
  // which must survive JSON. A script error is thrown here.
  async evaluate(f, ...args) {
    const expression = `(${f})(...${JSON.stringify(args)})`;
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true, userGesture: false });
    if (exceptionDetails) {
      throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
    }
    return result.value;
  }

  // `f` given the first element that matches `selector`.
  async $eval(selector, f) {
    return this.evaluate(`(selector) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error('no element matches ' + selector);
      return (${f})(element);
    }`, selector);
  }

  // Runs `f()` in every document this page opens from now on, before the document's own scripts.
  async evaluateOnNewDocument(f) {
    await this.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${f})()` });
  }

  // A left click in the middle of the element `selector` names, as the mouse makes it.
  async click(selector) {
    const [x, y] = await this.$eval(selector, (element) => {
      element.scrollIntoView({ block: 'center', inline: 'center' });
      const box = element.getBoundingClientRect();
      return [box.x + box.width / 2, box.y + box.height / 2];
    });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', buttons: 1, clickCount: 1 });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', buttons: 0, clickCount: 1 });
  }

  // The key `name` (Space, F11 or F12) pressed and let go.
  async press(name) {
    const k = keys[name];
    if (!k) throw new Error('no key named ' + name);
    const common = { key: k.key, code: k.code, windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode };
    await this.send('Input.dispatchKeyEvent',
      { ...common, type: k.text ? 'keyDown' : 'rawKeyDown', text: k.text, unmodifiedText: k.text });
    await this.send('Input.dispatchKeyEvent', { ...common, type: 'keyUp' });
  }

  // The page as shown, as a PNG in base64.
  async screenshot() {
    return (await this.send('Page.captureScreenshot', { format: 'png' })).data;
  }

  async close() {
    this.connection.sessions.delete(this.sessionId);
    await this.connection.send('Target.closeTarget', { targetId: this.targetId });
  }
}

class Browser {
  constructor(connection, child, viewport) {
    this.connection = connection;
    this.child = child;
    this.viewport = viewport;
  }

  // A browser-wide command, such as Browser.setDownloadBehavior.
  send(method, params = {}) {
    return this.connection.send(method, params);
  }

  // A new tab with its console and errors reported, showing the browser's viewport or `screen`
  // (as Page.setViewport takes it).
  async newPage(screen = undefined) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this.connection, targetId, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    if (screen) {
      await page.setViewport(screen);
    } else {
      await page.send('Emulation.setDeviceMetricsOverride',
        { width: this.viewport.width, height: this.viewport.height, deviceScaleFactor: 1, mobile: false });
    }
    return page;
  }

  // Asks the browser to end and waits for it, ending it outright after ten seconds.
  async close() {
    if (this.connection.closed) return;
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 10000);
    await ended;
    clearTimeout(timer);
  }
}

// Starts `executable` with `args` and its DevTools pipe; its pages show `viewport` (width and
// height in CSS pixels).
export async function launch(executable, args, viewport) {
  const child = spawn(executable, [...args, '--remote-debugging-pipe', 'about:blank'],
                      { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  const started = new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', reject);
  });
  await started;
  const connection = new Connection(child);
  await connection.send('Browser.getVersion');
  return new Browser(connection, child, viewport);
}
