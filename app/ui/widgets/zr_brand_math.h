#pragma once
// The geometry of the sign-in brand visuals: pure functions of sizes and an angle.

#include <optional>
#include <utility>
#include <vector>

namespace sorvani::app {

struct ZrRect {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  double centerX() const { return x + width / 2; }
  double centerY() const { return y + height / 2; }
  // Left and top edges inside, right and bottom outside.
  bool contains(double px, double py) const { return px >= x && px < right() && py >= y && py < bottom(); }
};

struct ZrPoint {
  double x = 0, y = 0;
};

// clamp that tolerates an upper bound below the lower one (the lower one wins).
double zrClamp(double v, double lo, double hi);

ZrRect authWideFormRect(double width, double height);    // right 6/11 of the page
ZrRect authNarrowFormRect(double width, double height);  // from 42 % of the height down
ZrPoint authOrbitalHarmonicFactors(double t, int phaseIndex = 0);
ZrPoint authViewportSpotlightCenter(double width, double height, double t);
double spotlightAlphaForForm(ZrPoint center, const ZrRect& formRect, double alpha);
ZrPoint authModulePosition(double boxWidth, double boxHeight, int index, const ZrRect& keepOut, double orbDiameter,
                           double t);

struct OrbitalHeroMetrics {
  double width = 0, height = 0;
  double orbDiameter = 0, orbIconSize = 0;
  double ringRadius = 0, logoSide = 0;
};
// `boundedHeight` none: the height is unbounded (a scrolling column).
OrbitalHeroMetrics orbitalHeroMetrics(double width, std::optional<double> boundedHeight, double screenHeight,
                                      double logoScale, bool fillHeight);
// The orb pulse at animation value v (0..1).
double orbPulseScale(double v, int index, bool strong);
// Width of the narrow layout's brand block.
double authBrandBlockWidth(double screenWidth);
// Grid lines at 0, cell, 2 cell, ... up to the extent.
std::vector<double> gridLinePositions(double extent, double cell);

}  // namespace sorvani::app
