#include "platform/keyboard.h"

#include "platform/backend.h"
#include "platform/graph_internal.h"
#include "platform/poll_policy.h"

#include <cstddef>

namespace {

// Codes typed but not yet read. A ring large enough for any burst of typing; the backends take
// from their own queues only what fits (KeyboardRoom), and a code pushed into a full ring is
// dropped, as a keyboard buffer does.
constexpr std::size_t kCapacity = 256;
uint8_t ring[kCapacity];
std::size_t head = 0;
std::size_t count = 0;

// Empty polls since the last code was read.
unsigned emptyPolls = 0;

} // namespace

void KeyboardPush(uint8_t code) {
    if (count == kCapacity)
        return;
    ring[(head + count) % kCapacity] = code;
    ++count;
}

std::size_t KeyboardRoom() {
    return kCapacity - count;
}

void KeyboardClear() {
    head = count = 0;
    emptyPolls = 0;
}

bool KeyPressed() {
    if (count > 0)
        return true;
    PresentIfDirty();
    BackendPump(PollWaitMs(emptyPolls));
    if (count > 0)
        return true;
    ++emptyPolls;
    return false;
}

uint8_t ReadKey() {
    while (count == 0) {
        PresentIfDirty();
        BackendPump(-1);
    }
    uint8_t code = ring[head];
    head = (head + 1) % kCapacity;
    --count;
    emptyPolls = 0;
    return code;
}
