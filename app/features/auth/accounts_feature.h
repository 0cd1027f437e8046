#pragma once
// Start-up wiring of the accounts feature (sign-in pages, settings, onboarding): pages into
// the route table's registry, the session readers of the router guard, the root navigator of
// the session hooks. The root calls it once with its container, before the router starts.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerAccountsFeature(container::Container& container);

// The signed-out forms open empty again: the first part of the root's session-ended hook.
void resetSignedOutForms(container::Container& container);

}  // namespace sorvani::app
