// How long an empty KeyPressed poll sleeps in the event wait. On its own so that a benchmark
// can link a busy-polling variant against the same program for comparison.
#pragma once

// Milliseconds to wait for an event after `emptyPolls` polls in a row found no key, as
// BackendPump takes them: 0 not at all, -1 until an event comes.
int PollWaitMs(unsigned emptyPolls);
