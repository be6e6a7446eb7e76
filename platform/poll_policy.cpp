#include "platform/poll_policy.h"

// The first empty poll returns at once (a loop that discards waiting keys relies on it); later
// ones sleep in the event wait, which any key cuts short, and longer once the pupil has been idle
// for a while. Either way a waiting program costs next to nothing.
int PollWaitMs(unsigned emptyPolls) {
    if (emptyPolls == 0)
        return 0;
    return emptyPolls < 20 ? 5 : 50;
}
