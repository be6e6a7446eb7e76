// The browser half of the web backend: the canvas, the queue of typed key codes, and the wait
// in which the program's key loops sleep, with no timer, until a key comes or the page changes.
mergeInto(LibraryManager.library, {
  $OdhadWeb__deps: ['$ENV', '$callUserCallback'],
  // ?seed=N in the page's address fixes the random sequence, as ODHAD_SEED does elsewhere.
  $OdhadWeb__postset: 'addOnPreRun(OdhadWeb.seedFromAddress);',
  $OdhadWeb: {
    canvas: null,
    context: null,
    image: null, // the program's picture, in its memory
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
  // picture: the width x height RGBA picture in the program's memory, which the canvas reads
  // directly (the memory never grows, so the view stays valid).
  odhad_web_open: function(width, height, picture) {
    if (typeof document == 'undefined') return 0;
    var canvas = Module['canvas'] || document.getElementById('screen');
    var context = canvas && canvas.getContext ? canvas.getContext('2d') : null;
    if (!context) return 0;
    canvas.width = width;
    canvas.height = height;
    var o = OdhadWeb;
    o.canvas = canvas;
    o.context = context;
    o.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, picture, width * height * 4), width, height);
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

  // Puts the rows that changed on the canvas: runs holds count pairs of a first and a last row,
  // which the program has converted in the picture already. A key changes a few rows; putting the
  // whole picture each time would cost the page far more than the program.
  odhad_web_present__deps: ['$OdhadWeb'],
  odhad_web_present: function(runs, count) {
    var o = OdhadWeb;
    if (!o.context) return;
    var width = o.image.width;
    for (var i = 0; i < count; i++) {
      var first = HEAP32[(runs >> 2) + 2 * i], last = HEAP32[(runs >> 2) + 2 * i + 1];
      o.context.putImageData(o.image, 0, 0, 0, first, width, last - first + 1);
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
