#pragma once
// Start-up wiring of the sign-in feature: its pages (sign-in, registration, the password
// flows, e-mail verification) into the route table's registry. The root calls it once with
// its container, before the router starts. Settings and onboarding register themselves.

namespace sorvani::container {
class Container;
}

namespace sorvani::app {

void registerAccountsFeature(container::Container& container);

// The signed-out forms open empty again: the first part of the root's session-ended hook.
void resetSignedOutForms(container::Container& container);

}  // namespace sorvani::app
