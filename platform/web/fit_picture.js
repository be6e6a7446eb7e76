// Where the 640x480 picture goes in an area of width x height device pixels, by the rule every
// backend follows (platform/scale.cpp, FitPicture): from 2x up the largest whole-number scale
// that fits, so that every pixel of the picture is a square of the same size; below that the
// full width or height at 4:3. Centred; black around it. An empty area gives an empty picture.
// Checked against the same table as the C++ rule.
function fitPicture(width, height) {
  if (!(width > 0) || !(height > 0)) return { scale: 0, x: 0, y: 0, width: 0, height: 0 };
  var whole = Math.min(Math.floor(width / 640), Math.floor(height / 480));
  var scale = 0, w, h;
  if (whole >= 2) {
    scale = whole;
    w = 640 * whole;
    h = 480 * whole;
  } else if (width * 480 > height * 640) {
    h = height;
    w = Math.floor(height * 640 / 480);
  } else {
    w = width;
    h = Math.floor(width * 480 / 640);
  }
  if (scale === 0 && w === 640 && h === 480) scale = 1;
  return { scale: scale, x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h };
}
