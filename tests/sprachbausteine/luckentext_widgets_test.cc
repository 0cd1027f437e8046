// The gap-fill text under X with a hostile server's texts: the text it shows stays bounded,
// and every gap stays answerable; so does the correction built from a long list of gaps.

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/features/sprachbausteine/presentation/luckentext_body.h"
#include "app/features/sprachbausteine/presentation/luckentext_gap_dropdown.h"
#include "app/foundation/utils/shown_text.h"
#include "app/ui/widgets/correction_rows_tab.h"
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

// A correction of two thousand rows: a page of them is built, with "more" below for the rest.
TEST(CorrectionRows, APageOfRowsIsBuiltAndMoreOffersTheRest) {
  sorvani::testing::initGtkOnce();
  struct Case {
    std::size_t rows;
    std::size_t built;
    bool more;
  };
  for (const Case& c :
       {Case{6, 6, false}, Case{CorrectionRowsTab::kRowsPerPage, CorrectionRowsTab::kRowsPerPage, false},
        Case{2000, CorrectionRowsTab::kRowsPerPage, true}}) {
    SCOPED_TRACE(c.rows);
    std::vector<CorrectionRowFields> rows(c.rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].prompt = "Lücke " + std::to_string(i + 1);
      rows[i].userAnswerLabel = lengthened("war", 20000);
      rows[i].expectedAnswerLabel = lengthened("bin", 20000);
    }
    Gtk::Window window;
    window.set_default_size(360, 640);
    auto* tab = Gtk::make_managed<CorrectionRowsTab>(rows, "leer");
    window.add(*tab);
    window.show_all();
    std::size_t shown = 0, longest = 0;
    std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& w) {
      if (w.get_style_context()->has_class("correction-row")) ++shown;
      if (auto* l = dynamic_cast<Gtk::Label*>(&w)) longest = std::max<std::size_t>(longest, l->get_text().bytes());
      if (auto* box = dynamic_cast<Gtk::Container*>(&w))
        for (auto* child : box->get_children()) visit(*child);
    };
    visit(*tab);
    EXPECT_EQ(shown, c.built);
    EXPECT_EQ(tab->rowsBuilt(), c.built);
    EXPECT_LE(longest, 4 * kShownParagraphMaxChars) << "an answer is shown cut";
    auto* more = sorvani::testing::findByName(tab, "correction-rows-more");
    EXPECT_EQ(more && more->is_visible(), c.more);
  }
}

}  // namespace
}  // namespace sorvani::app::testing
