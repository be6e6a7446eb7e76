// Scoring of a confirmed attempt: count it, work out its deviation in percentage points, update
// the running statistics and their texts, then show the results and wait for a key.
#pragma once

// |target - answer| / scale; target and answer in pixels. Marks the correct position on the bar.
void ScoreBarAdjustment();
// |target - answer|, both whole percentages.
void ScorePercentEstimate();
// |fractionPercent - numerator / denominator * 100|, capped.
void ScoreFractionEstimate();
