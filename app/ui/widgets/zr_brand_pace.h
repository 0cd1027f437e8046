#pragma once
// The one beat the moving brand pieces share.

namespace sorvani::app {

// Steps a second, on one shared beat; the frame clock sleeps in between. Each frame costs far
// more than the few pixels it repaints (two wake-ups, a pass over the window's widgets), so
// there are few: the soft spotlight, 92 pixels across, moves on in steps of about 25 pixels,
// the orbs by a pixel. Ambient motion that nobody follows closely: more steps would cost the
// page its idle budget without showing anything new.
constexpr double kBrandFps = 10;

}  // namespace sorvani::app
