/*
 * Turns sizes, an orb index and an animation angle into positions for the sign-in visuals, keeping
 * no state between calls. One wave function drives both the spotlight and the orbs, and each
 * caller scales its result to the room inside its margins.
 */
#include "app/ui/widgets/zr_brand_math.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

double zrClamp(double v, double lo, double hi) {
  // Small boxes do invert ranges: an orb's limits cross once the box is narrower than its diameter
  // plus 20.
  if (hi < lo) return lo;
  return std::min(std::max(v, lo), hi);
}

ZrRect authWideFormRect(double width, double height) {
  double left = width * 5.0 / 11.0;
  return {left, 0, width - left, height};
}

ZrRect authNarrowFormRect(double width, double height) {
  double top = height * 0.42;
  return {0, top, width, height - top};
}

ZrPoint authOrbitalHarmonicFactors(double t, int phaseIndex) {
  double a = phaseIndex * 1.37;
  // The amplitudes 1, 0.38 and 0.22 add up to 1.6, so the division keeps the factor within -1..1.
  // The path repeats only after t grows by 20 pi; wrapping t at 2 pi would make it jump.
  double fx = (std::sin(t + a) + 0.38 * std::sin(2.7 * t + 0.9 + a) + 0.22 * std::sin(5.1 * t + 0.2 + 0.5 * a)) / 1.6;
  double fy =
      (std::cos(t + 0.7 * a) + 0.38 * std::cos(2.2 * t + 0.4 + a) + 0.22 * std::cos(4.3 * t + 1.1 + 0.5 * a)) / 1.6;
  return {fx, fy};
}

ZrPoint authViewportSpotlightCenter(double width, double height, double t) {
  auto f = authOrbitalHarmonicFactors(t, 0);
  return {width / 2 + f.x * std::max(width / 2 - 56, 0.0), height / 2 + f.y * std::max(height / 2 - 56, 0.0)};
}

double spotlightAlphaForForm(ZrPoint center, const ZrRect& formRect, double alpha) {
  return formRect.contains(center.x, center.y) ? alpha * 0.62 : alpha;
}

ZrPoint authModulePosition(double W, double A, int index, const ZrRect& keepOut, double D, double t) {
  double r = D / 2;
  auto f = authOrbitalHarmonicFactors(t, index);
  auto clampX = [&](double x) { return zrClamp(x, r + 10, W - 10 - r); };
  auto clampY = [&](double y) { return zrClamp(y, r + 10, A - 10 - r); };
  double x = clampX(W / 2 + f.x * std::max((W - 20 - 2 * r) / 2, 0.0));
  double y = clampY(A / 2 + f.y * std::max((A - 20 - 2 * r) / 2, 0.0));
  double cx = keepOut.centerX(), cy = keepOut.centerY();
  // Radius at which an orb clears the circle inscribed in the keep-out box: 100 x 100 with D = 40
  // gives about 70.
  double R = std::min(keepOut.width, keepOut.height) / 2 + r + 0.000001;
  double d = std::hypot(x - cx, y - cy);
  if (d >= R) return {x, y};
  auto onCircle = [&](double angle) {
    return ZrPoint{clampX(cx + R * std::cos(angle)), clampY(cy + R * std::sin(angle))};
  };
  if (d >= 0.000001) {
    double px = clampX(cx + (x - cx) / d * R);
    double py = clampY(cy + (y - cy) / d * R);
    // Clamping to the box can pull the pushed-out point back inside the circle; its new direction
    // then picks a point on the circle.
    if (std::hypot(px - cx, py - cy) >= R) return {px, py};
    return onCircle(std::atan2(py - cy, px - cx));
  }
  // At the exact centre there is no direction to push along, so the index chooses: 0 up, 1 right,
  // 2 down, 3 left.
  return onCircle(index * M_PI / 2 - M_PI / 2);
}

OrbitalHeroMetrics orbitalHeroMetrics(double W, std::optional<double> boundedHeight, double S, double logoScale,
                                      bool fillHeight) {
  OrbitalHeroMetrics m;
  m.width = W;
  if (fillHeight && boundedHeight) {
    m.height = std::max(*boundedHeight, 220.0);
  } else {
    double limit = boundedHeight ? *boundedHeight : 0.4 * S;
    m.height = std::max(220.0, std::min(0.95 * W, limit));
  }
  double D = zrClamp(W / 4 - 4, 34, 46);
  m.orbDiameter = D;
  m.orbIconSize = zrClamp(0.48 * D, 16, 22);
  double r = D / 2;
  double e = std::min(W, m.height);
  bool large = logoScale > 1.001;
  m.ringRadius = zrClamp(e * (large ? 0.44 : 0.38), 36 + r, large ? std::min(e / 2 - r - 4, 218.0) : 158.0);
  double rho = m.ringRadius;
  // W = 400, S = 800, no bound, scale 1: height 320, orb 46, ring 121.6, logo 2 * (121.6 - 23 -
  // 11) = 175.2.
  double inner = zrClamp(2 * (rho - r - 11), 84, e * (large ? 0.7 : 0.55));
  double upper = zrClamp(2 * (rho - r - (large ? 3.5 : 6)), 84, 0.78 * e);
  m.logoSide = zrClamp(logoScale * inner, 84, upper);
  return m;
}

double orbPulseScale(double v, int index, bool strong) {
  // Each orb runs a quarter turn ahead of the previous one, and v = 1 meets v = 0 without a jump.
  double theta = 2 * M_PI * v + index * M_PI / 2;
  double k1 = strong ? 0.13 : 0.07;
  double k2 = strong ? 0.055 : 0.0;
  return 1 + k1 * std::sin(theta) + k2 * std::sin(2 * theta + 0.6 * index);
}

double authBrandBlockWidth(double screenWidth) { return zrClamp(screenWidth - 48, 200, 440); }

std::vector<double> gridLinePositions(double extent, double cell) {
  std::vector<double> out;
  // A step of zero or less would never reach the extent.
  if (cell <= 0) return out;
  for (double x = 0; x <= extent; x += cell) out.push_back(x);
  return out;
}

}  // namespace sorvani::app
