// The page's key pad: keys for a finger, a pen or a mouse on touch screens and interactive
// whiteboards. A key of the pad types what the keyboard's key of the same name types, through
// the backend's own conversion (Module.odhad.pressKey), and never takes the keyboard focus, so a
// keyboard keeps working beside it.
(function () {
  'use strict';
  var pad = document.getElementById('pad');
  var toggle = document.getElementById('pad-toggle');
  // As a held key repeats: the first repeat after half a second, then about 30 a second.
  var FIRST_REPEAT_MS = 500;
  var REPEAT_MS = 33;

  var buttons = pad.querySelectorAll('button');
  for (var i = 0; i < buttons.length; i++) buttons[i].style.gridArea = buttons[i].dataset.area;

  function type(button, repeat) {
    var program = window.Module && Module.odhad;
    if (!program || document.body.classList.contains('ended')) return;
    program.pressKey({ key: button.dataset.key, code: button.dataset.code || button.dataset.key, repeat: repeat });
  }

  // The keys held down, by pointer, each with the timer of its next repeat.
  var held = {};
  function release(pointerId) {
    var press = held[pointerId];
    if (!press) return;
    delete held[pointerId];
    clearTimeout(press.timer);
    press.button.classList.remove('down');
  }

  function keyButton(event) {
    var button = event.target.closest ? event.target.closest('button') : null;
    return button && pad.contains(button) ? button : null;
  }

  pad.addEventListener('pointerdown', function (event) {
    var button = keyButton(event);
    if (!button || (event.pointerType === 'mouse' && event.button !== 0)) return;
    // No focus, no text selection, no mouse events made up from the touch.
    event.preventDefault();
    release(event.pointerId);
    // The release is seen wherever the finger has moved meanwhile.
    if (button.setPointerCapture) {
      try {
        button.setPointerCapture(event.pointerId);
      } catch (e) {}
    }
    var press = { button: button, timer: 0 };
    held[event.pointerId] = press;
    button.classList.add('down');
    type(button, false);
    // Only the arrows repeat: a repeated Esc would leave the menu too, a repeated digit or Enter
    // would answer for the pupil.
    if (button.hasAttribute('data-repeat')) {
      var repeat = function () {
        type(button, true);
        press.timer = setTimeout(repeat, REPEAT_MS);
      };
      press.timer = setTimeout(repeat, FIRST_REPEAT_MS);
    }
  });
  ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (name) {
    pad.addEventListener(name, function (event) {
      release(event.pointerId);
    });
  });
  // A click that no pointer made (a screen reader, a switch device) types the key once; a
  // pointer's click has typed it already at the press.
  pad.addEventListener('click', function (event) {
    var button = keyButton(event);
    if (button && !event.pointerType && event.detail === 0) type(button, false);
  });
  // A long press is a held key: the page cancels the context menu over the pad.
  // A page hidden in mid-press (another tab, the screen off) may never see the release.
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) for (var id in held) release(id);
  });

  // Shown from the start on a touch screen, else from the first touch; once the pupil has shown
  // or hidden it with its button, that holds for the rest of the page's life, a new start of
  // the program included.
  var chosen = false;
  function show(on) {
    pad.hidden = !on;
    toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    toggle.title = on ? 'Skrýt klávesy na obrazovce' : 'Ukázat klávesy na obrazovce';
  }
  var kept = history.state && typeof history.state.keypad == 'boolean' ? history.state.keypad : null;
  if (kept !== null) {
    chosen = true;
    show(kept);
  } else {
    show(!!(window.matchMedia && matchMedia('(any-pointer: coarse)').matches));
  }
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'touch' || chosen || !pad.hidden || toggle.contains(event.target)) return;
    show(true);
  }, true);
  toggle.addEventListener('pointerdown', function (event) {
    event.preventDefault();
  });
  toggle.addEventListener('click', function () {
    chosen = true;
    show(pad.hidden);
    // Kept across the page's reload that starts the program again; no storage is involved.
    try {
      history.replaceState({ keypad: !pad.hidden }, '');
    } catch (e) {}
  });
})();
