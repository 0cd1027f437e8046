// The stylesheets of the resource bundle: each parses, and each colour it names is one of the
// theme's named colours (GTK quietly draws an unknown name in no colour at all), never a
// literal.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/app_theme.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_stylesheets.h"

using namespace sorvani::app;

namespace {

constexpr const char* kBundle = "/app/sorvani/styles/";

std::set<std::string> definedNames() {
  std::set<std::string> names;
  const std::regex define(R"(@define-color\s+([A-Za-z0-9_]+))");
  for (const std::string& css : {zrPaletteCss(), buildThemeCss(AppTheme::light()), buildThemeCss(AppTheme::dark())}) {
    for (std::sregex_iterator it(css.begin(), css.end(), define), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

std::string text(const std::string& name) {
  gsize size = 0;
  auto bytes = Gio::Resource::lookup_data_global(kBundle + name);
  auto* data = static_cast<const char*>(bytes->get_data(size));
  return std::string(data, size);
}

}  // namespace

TEST(Stylesheets, EachParsesAndNamesOnlyTheThemesColours) {
  Gtk::Main::init_gtkmm_internals();
  zrStylesheet("kit.css");  // registers the bundle
  auto files = Gio::Resource::enumerate_children_global(kBundle);
  ASSERT_FALSE(files.empty());
  const auto names = definedNames();
  const std::regex named(R"(@([A-Za-z0-9_]+))");
  // A colour literal: a hex triplet or sextet after a colon, a comma or an opening bracket.
  const std::regex literal(R"([:(,]\s*#[0-9A-Fa-f]{3,8}\b|rgba?\s*\(|\b(black|white)\b)");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string css = text(file);
    EXPECT_FALSE(css.empty());
    auto provider = Gtk::CssProvider::create();
    std::string errors;
    provider->signal_parsing_error().connect(
        [&](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& e) {
          errors += "line " + std::to_string(section->get_start_line() + 1) + ": " + e.what() + "\n";
        });
    try {
      provider->load_from_data(css);
    } catch (const Glib::Error& e) {
      errors += e.what();
    }
    EXPECT_EQ(errors, "");
    for (std::sregex_iterator it(css.begin(), css.end(), named), end; it != end; ++it) {
      EXPECT_TRUE(names.count((*it)[1])) << "@" << (*it)[1] << " is not a named colour of the theme";
    }
    EXPECT_FALSE(std::regex_search(css, literal)) << "a colour literal instead of a named colour";
  }
}
