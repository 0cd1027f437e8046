#pragma once
// A read-only window onto the running app for the end-to-end tests: when the environment
// names a socket in SORVANI_STATE_PROBE, the app answers one JSON line per request line on
// it (the route, the focus, the shown controls and texts with their on-screen geometry,
// which widget the pointer is over, the heap and resident memory, when the first page was
// first drawn whole, how many widgets the shown page maps). It never acts on the app: the tests' input goes through the
// X server. Without the variable nothing is opened.

namespace sorvani::app {

void startStateProbeIfAsked();

}  // namespace sorvani::app
