#pragma once
// The shell's navigation entries and the rules that tie paths to branches.

#include <string>
#include <string_view>
#include <vector>

namespace sorvani::app {

class AppLocalizations;

struct ShellNavItem {
  int branch = 0;
  std::string icon;  // icon name of the theme
  std::string label;
  bool operator==(const ShellNavItem&) const = default;
};

// The six items in their fixed order, labelled in the given language.
std::vector<ShellNavItem> buildDesktopShellNavItems(const AppLocalizations& l10n);

// The branch a path belongs to (plain prefix tests; 0 when none applies).
int shellBranchForPath(std::string_view path);
// The branch whose item is highlighted: the practice item stands for the module branches,
// the peer speaking item for the AI partner.
int shellNavHighlightBranch(std::string_view path);
// Index into the six items of the highlighted one (the first when none matches).
int shellHighlightedItemIndex(const std::vector<ShellNavItem>& items, std::string_view path);

enum class ShellForm { bottomBar, overlaySidebar, fixedSidebar };
// From the width the shell is given; an unusable width falls back to the screen's.
ShellForm shellFormForWidth(double width, double screenWidth);

// The sidebar's learner lines. Names are the stored ones, untrimmed.
std::string shellInitials(std::string_view firstName, std::string_view lastName, std::string_view fallbackName);
std::string shellDisplayName(std::string_view firstName, std::string_view fallbackName);
std::string shellLevelLine(std::string_view level, std::string_view course, std::string_view fallback);

}  // namespace sorvani::app
