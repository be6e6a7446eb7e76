// The results display after every scored attempt: history column, status line, the correct
// position on a bar when markTarget is set, then one key (ESC leaves the exercise).
#pragma once

void ShowResults(bool markTarget);
