#pragma once
// What the container throws.

#include <stdexcept>

namespace sorvani::container {

// A slot was read although the container was created without its override.
struct MissingOverrideError : std::logic_error {
  using std::logic_error::logic_error;
};
// A provider watched itself, directly or through others.
struct ProviderCycleError : std::logic_error {
  using std::logic_error::logic_error;
};
// A Ref was used after its build was discarded (rebuilt or disposed).
struct DisposedRefError : std::logic_error {
  using std::logic_error::logic_error;
};
// A future of a provider that was disposed before its value arrived.
struct ProviderDisposedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sorvani::container
