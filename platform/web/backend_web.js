// The browser half of the web backend: the canvas, the queue of typed key codes, and the wait
// in which the program's key loops sleep, with no timer, until a key comes or the page changes.
mergeInto(LibraryManager.library, {
  $OdhadWeb__deps: ['$ENV', '$callUserCallback'],
  // ?seed=N in the page's address fixes the random sequence, as ODHAD_SEED does elsewhere.
  $OdhadWeb__postset: 'addOnPreRun(OdhadWeb.seedFromAddress);',
  $OdhadWeb: {
    canvas: null,
    context: null,
    image: null,
    pixels: null, // the image's pixels, one 32-bit word each
    palette: null, // colour number to such a word
    size: 0,
    queue: [],
    wake: null, // ends the current wait early
    waiting: false,
    waits: 0, // waits begun, for telling a sleeping program from a spinning one
    frames: 0,

    // The program takes from here only what its key buffer holds, and the rest waits: a generous
    // bound only against a page that is never read.
    queueLimit: 65536,
    policyAnswers: null, // codesFor's, by the fields of the key press they depend on

    seedFromAddress: function() {
      if (typeof location == 'undefined') return;
      var match = /[?&]seed=(\d+)(&|#|$)/.exec(location.search);
      if (match) ENV['ODHAD_SEED'] = match[1];
    },

    // The key policy's answers for a key press, asked of the program's side once for each kind
    // of press (they depend on these fields alone): asking costs more than the program's own
    // work for a key. { codes, fullScreen } as codesFor and fullScreenKey give them.
    policyFor: function(event) {
      var altGr = typeof event.getModifierState == 'function' && event.getModifierState('AltGraph');
      var flags = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.metaKey ? 4 : 0) |
                  (altGr ? 8 : 0) | (event.repeat ? 16 : 0);
      var key = String(event.key || ''), code = String(event.code || '');
      var memo = key + '\u0000' + code + '\u0000' + flags;
      if (!OdhadWeb.policyAnswers) OdhadWeb.policyAnswers = new Map();
      var answer = OdhadWeb.policyAnswers.get(memo);
      if (answer !== undefined) return answer;
      var stack = stackSave();
      var keyText = allocateUTF8OnStack(key);
      var packed = _odhad_web_key_codes(keyText, allocateUTF8OnStack(code), flags & 1, flags & 2,
                                        flags & 4, flags & 8, flags & 16);
      var fullScreen = _odhad_web_full_screen_key(keyText, flags & 1, flags & 2, flags & 4, flags & 8,
                                                  flags & 16);
      stackRestore(stack);
      var codes = null;
      if (packed >= 0) {
        codes = [];
        for (var i = 1; i <= (packed & 255); i++) codes.push((packed >> (8 * i)) & 255);
      }
      answer = { codes: codes, fullScreen: fullScreen };
      if (OdhadWeb.policyAnswers.size >= 1024) OdhadWeb.policyAnswers.clear();
      OdhadWeb.policyAnswers.set(memo, answer);
      return answer;
    },

    // The codes a key press types, from the key policy on the program's side: null when the key
    // stays the browser's, an empty list for a key the program takes but that types nothing (a
    // letter the code page does not have, an auto-repeated Enter). The event needs only key, and
    // code for the number row; repeat, isComposing and the modifier flags may be left out.
    codesFor: function(event) {
      return event.isComposing ? null : OdhadWeb.policyFor(event).codes;
    },

    // What a keydown event does to full screen, by the key policy: as odhad_web_full_screen_key.
    fullScreenKey: function(event) {
      return OdhadWeb.policyFor(event).fullScreen;
    },

    // Types a key for the program, as a key press on the page does: of a keydown event, or of
    // the page's key pad, which gives the same fields ({key, code, repeat}). False when the key
    // is not the program's.
    pressKey: function(event) {
      var codes = OdhadWeb.codesFor(event);
      if (codes === null) return false;
      if (codes.length && OdhadWeb.queue.length + codes.length <= OdhadWeb.queueLimit) {
        OdhadWeb.queue.push.apply(OdhadWeb.queue, codes);
        OdhadWeb.resume();
      }
      return true;
    },

    onKeyDown: function(event) {
      // Nothing on the page may scroll, move the focus or search for what the program takes.
      if (OdhadWeb.pressKey(event)) event.preventDefault();
    },

    // Ends the wait the program sleeps in, if it does.
    resume: function() {
      if (OdhadWeb.wake) OdhadWeb.wake();
    },

    // The page changed under the program (its size, full screen, shown or hidden): the picture
    // is shown again, as a drawing surface the browser dropped comes back empty, and the program
    // resumes from its wait, as the window's does on such an event.
    onPageChange: function() {
      var o = OdhadWeb;
      if (o.context && o.frames) o.context.putImageData(o.image, 0, 0);
      o.resume();
    },

    listen: function(add) {
      var o = OdhadWeb, method = add ? 'addEventListener' : 'removeEventListener';
      window[method]('keydown', o.onKeyDown);
      window[method]('resize', o.onPageChange);
      document[method]('fullscreenchange', o.onPageChange);
      document[method]('visibilitychange', o.onPageChange);
      if (o.canvas) o.canvas[method]('contextrestored', o.onPageChange);
    },
  },

  odhad_web_open__deps: ['$OdhadWeb'],
  odhad_web_open: function(width, height, palette) {
    if (typeof document == 'undefined') return 0;
    var canvas = Module['canvas'] || document.getElementById('screen');
    var context = canvas && canvas.getContext ? canvas.getContext('2d') : null;
    if (!context) return 0;
    canvas.width = width;
    canvas.height = height;
    var o = OdhadWeb;
    o.canvas = canvas;
    o.context = context;
    o.size = width * height;
    o.image = context.createImageData(width, height);
    o.pixels = new Uint32Array(o.image.data.buffer);
    // Byte by byte, so that the words come out right whatever the machine's byte order.
    var bytes = new Uint8Array(64);
    for (var i = 0; i < 16; i++) {
      var rgb = HEAPU32[(palette >> 2) + i];
      bytes.set([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255], 4 * i);
    }
    o.palette = new Uint32Array(bytes.buffer);
    o.queue.length = 0;
    o.listen(false);
    o.listen(true);
    Module['odhad'] = o;
    return 1;
  },

  odhad_web_close__deps: ['$OdhadWeb'],
  odhad_web_close: function() {
    if (typeof window != 'undefined') OdhadWeb.listen(false);
    OdhadWeb.queue.length = 0;
  },

  // Converts the drawn rows (rows[y] for y in first..last) into the image and puts on the canvas
  // only those whose pixels changed, each run of them as one rectangle: a key changes a few rows,
  // and converting or putting the whole picture would cost the page far more than the program.
  odhad_web_present__deps: ['$OdhadWeb'],
  odhad_web_present: function(framebuffer, rows, first, last) {
    var o = OdhadWeb;
    if (!o.context) return;
    var pixels = o.pixels, palette = o.palette, heap = HEAPU8, width = o.canvas.width;
    var runStart = -1, runEnd = -1;
    for (var y = first; y <= last + 1; y++) {
      var changed = false;
      if (y <= last && heap[rows + y]) {
        for (var i = y * width, end = i + width; i < end; i++) {
          var colour = palette[heap[framebuffer + i] & 15];
          if (pixels[i] !== colour) {
            pixels[i] = colour;
            changed = true;
          }
        }
      }
      // Rows a few apart go in one rectangle: a call costs more than a few unchanged rows.
      if (runStart >= 0 && (y > last || (changed && y - runEnd > 8))) {
        o.context.putImageData(o.image, 0, 0, 0, runStart, width, runEnd - runStart + 1);
        runStart = -1;
      }
      if (!changed) continue;
      if (runStart < 0) runStart = y;
      runEnd = y;
    }
    o.frames++;
  },

  // The next typed code, or -1 when none is waiting.
  odhad_web_next_key__deps: ['$OdhadWeb'],
  odhad_web_next_key: function() {
    return OdhadWeb.queue.length ? OdhadWeb.queue.shift() : -1;
  },

  // Sleeps (the program unwinds to the browser) until a key is typed or the page changes, or
  // timeoutMs is over; with a negative timeoutMs no timer runs at all.
  odhad_web_wait__deps: ['$OdhadWeb', '$Asyncify'],
  odhad_web_wait: function(timeoutMs) {
    Asyncify.handleSleep(function(wakeUp) {
      var o = OdhadWeb;
      if (o.queue.length) {
        wakeUp();
        return;
      }
      var timer = 0;
      o.waiting = true;
      o.waits++;
      o.wake = function() {
        o.wake = null;
        o.waiting = false;
        if (timer) clearTimeout(timer);
        callUserCallback(wakeUp);
      };
      if (timeoutMs >= 0) timer = setTimeout(o.wake, timeoutMs);
    });
  },

  odhad_web_console_line__deps: ['$OdhadWeb'],
  odhad_web_console_line: function(text, length) {
    var line = new TextDecoder().decode(HEAPU8.slice(text, text + length));
    console.log(line);
    if (Module['onConsoleLine']) Module['onConsoleLine'](line);
  },
});
