// What the end-to-end harness throws when a program does not start or a wait times out, and the
// unit of its timeouts.
#pragma once

#include <chrono>
#include <stdexcept>

namespace e2e {

using Ms = std::chrono::milliseconds;

class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace e2e
