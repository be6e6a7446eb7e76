// The fixed parts of the exercise screen.
#pragma once

// Reseeds the random generator and paints the whole exercise screen with an empty status bar.
void DrawExerciseScreen();

// Repaints the work area and the header bar with the key legend before every task. Both leave
// the drawing colour blue and the fill solid white.
void DrawTaskFrame();
