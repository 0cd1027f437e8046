// The gap-fill text under X with a hostile server's texts: the text it shows stays bounded,
// and every gap stays answerable.

#include <gtest/gtest.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <string>

#include "app/features/sprachbausteine/presentation/luckentext_body.h"
#include "app/features/sprachbausteine/presentation/luckentext_gap_dropdown.h"
#include "app/foundation/utils/shown_text.h"
#include "support/widget_finders.h"

namespace sorvani::app::testing {
namespace {

using sorvani::testing::findAs;

std::string lengthened(std::string text, std::size_t bytes) {
  while (text.size() < bytes) text += " Überlange Zeile";
  return text;
}

// A paragraph taller than an X pixmap can be killed the app once drawn (BadAlloc).
TEST(LuckentextBody, LongTextsAreCutAndEveryGapStays) {
  sorvani::testing::initGtkOnce();
  LuckentextTeil teil;
  teil.body = lengthened("Gestern -1- ich", 30000) + " und -2- dann -3- noch.";
  for (const char* id : {"1", "2", "3"})
    teil.gaps.push_back({id, {{"a", lengthened("war", 20000)}, {"b", "bin"}}, "a", ""});
  Gtk::Window window;
  window.set_default_size(360, 640);
  auto* body = Gtk::make_managed<LuckentextBody>(teil, std::map<std::string, std::string>{}, false,
                                                 [](const std::string&, const std::string&) {});
  window.add(*body);
  window.show_all();

  auto* paragraph = findAs<Gtk::TextView>(body, "luckentext-paragraph");
  ASSERT_NE(paragraph, nullptr);
  auto buffer = paragraph->get_buffer();
  EXPECT_LE(static_cast<std::size_t>(buffer->get_char_count()), kShownReadingMaxChars + 8);
  for (const char* id : {"1", "2", "3"}) {
    SCOPED_TRACE(id);
    auto* gap = findAs<Gtk::MenuButton>(body, std::string("gap-") + id);
    ASSERT_NE(gap, nullptr) << "a gap past the cut is still there";
    EXPECT_NE(gap->get_popup(), nullptr);
  }
}

}  // namespace
}  // namespace sorvani::app::testing
