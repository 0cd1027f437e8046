#pragma once
// The one beat the moving brand pieces share.

namespace sorvani::app {

// Steps a second, on one shared beat; the frame clock sleeps in between. Each frame costs far
// more than the few pixels it repaints, so there are few: a typical step moves the
// spotlight's soft glow (92 px across) by about 15 px.
constexpr double kBrandFps = 15;

}  // namespace sorvani::app
