#pragma once
// Width classes and the layout decisions built on them. Widths are logical pixels of the
// app window.

#include <cmath>

namespace sorvani::app {

struct ResponsiveBreakpoints {
  static constexpr double tablet = 600;    // mobile below
  static constexpr double desktop = 1024;  // tablet below
  // The settings, the account sub-pages and the app-purpose onboarding take their wide form.
  static constexpr double wideForm = 900;
  static constexpr double mobilePadding = 16;
  static constexpr double widePadding = 24;
  static constexpr double onboardingCtaRowMinWidth = 520;
};

inline bool isMobileWidth(double width) { return width < ResponsiveBreakpoints::tablet; }
inline bool isTabletWidth(double width) {
  return width >= ResponsiveBreakpoints::tablet && width < ResponsiveBreakpoints::desktop;
}
inline bool isDesktopWidth(double width) { return width >= ResponsiveBreakpoints::desktop; }
inline double responsiveHorizontalPaddingFor(double width) {
  return isMobileWidth(width) ? ResponsiveBreakpoints::mobilePadding : ResponsiveBreakpoints::widePadding;
}

// Sign-in split layout: a landscape window at least desktop-wide.
inline bool useAuthWideSplitLayout(double width, double height) {
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return false;
  return width >= ResponsiveBreakpoints::desktop && width > height;
}

// Onboarding buttons side by side; an unbounded width (infinity) does not count.
inline bool useOnboardingCtaRowLayout(double availableWidth) {
  return std::isfinite(availableWidth) && availableWidth > 0 &&
         availableWidth >= ResponsiveBreakpoints::onboardingCtaRowMinWidth;
}

}  // namespace sorvani::app
