#include "platform/poll_policy.h"

// The first empty poll returns at once (a loop that discards waiting keys relies on it); later
// ones sleep in the event wait until an event comes, with no timer, so a program that waits for
// a key does not wake at all.
int PollWaitMs(unsigned emptyPolls) {
    return emptyPolls == 0 ? 0 : -1;
}
