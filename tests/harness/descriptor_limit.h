#pragma once

namespace tolva::test {

// Raises this process's limit of open descriptors as far as it may go, for
// tests that hold thousands of connections; the limit it has then (at most
// about a million), or 0 when it cannot be read.
int raiseDescriptorLimit();

}  // namespace tolva::test
