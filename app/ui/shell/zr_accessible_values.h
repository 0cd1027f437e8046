#pragma once
// A screen reader keeps the accessibles it announced, and the accessibility bridge keeps those it
// handed out for a while; either may ask one about itself after its widget is gone (a page left,
// a scrolled window with its scroll bars destroyed). GTK's value accessibles (ranges, scales,
// spin buttons, progress and level bars) then read a null widget and report a CRITICAL, and its
// label and button accessibles answer no state set at all, which the bridge reads and unrefs as
// if it were one. Installed once at start: a value accessible without its widget answers "no
// value", a label or button accessible without its widget a set that says "defunct", as every
// other accessible does.

namespace sorvani::app {

void zrGuardDefunctAccessibles();

}  // namespace sorvani::app
