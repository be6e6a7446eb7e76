// The key wait as a plain busy poll, for comparison with the program's own policy.
#include "platform/poll_policy.h"

int PollWaitMs(unsigned) {
    return 0;
}
