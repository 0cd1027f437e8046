#include "app/features/sprachbausteine/presentation/luckentext_body.h"

#include <algorithm>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_exam_letter_document.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/sprachbausteine/presentation/luckentext_exercise_header.h"
#include "app/features/sprachbausteine/presentation/luckentext_styles.h"

namespace sorvani::app {

namespace {

constexpr int kNarrowestWidth = 160;

// GTK's text view hands the focus to its anchored children only while it holds the focus
// itself, and this paragraph never takes it (it is read-only): without this the gap choosers
// are out of the Tab chain. Tab and the arrows walk the choosers in text order.
class LuckentextParagraph : public Gtk::TextView {
 public:
  std::vector<Gtk::Widget*> stops;

 protected:
  // A wrapping text view asks for the width it was last laid out at, so a window once wide
  // could never be narrowed again: the paragraph wraps to any width down to a gap chooser's.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::TextView::get_preferred_width_vfunc(minimum, natural);
    minimum = std::min(minimum, kNarrowestWidth);
  }
  bool on_focus(Gtk::DirectionType direction) override {
    std::vector<Gtk::Widget*> ready;
    for (auto* w : stops)
      if (w->get_can_focus() && w->is_sensitive() && w->get_mapped()) ready.push_back(w);
    if (ready.empty()) return false;
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN || direction == Gtk::DIR_RIGHT;
    int current = -1;
    for (std::size_t i = 0; i < ready.size(); ++i)
      if (ready[i]->has_focus()) current = static_cast<int>(i);
    const int next = current < 0 ? (forward ? 0 : static_cast<int>(ready.size()) - 1) : current + (forward ? 1 : -1);
    if (next < 0 || next >= static_cast<int>(ready.size())) return false;
    ready[static_cast<std::size_t>(next)]->grab_focus();
    return true;
  }
};

}  // namespace

LuckentextBody::LuckentextBody(LuckentextTeil teil, std::map<std::string, std::string> answers, bool reviewing,
                               LuckentextChangeHandler onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), teil_(std::move(teil)) {
  ensureLuckentextStyles();
  set_name("luckentext-body");
  pack_start(*Gtk::make_managed<LuckentextExerciseHeader>(teil_.instruction), false, false);

  auto* paragraph = Gtk::make_managed<LuckentextParagraph>();
  text_ = paragraph;
  text_->set_name("luckentext-paragraph");
  zrAddClasses(*text_, {"luckentext-paragraph"});
  text_->set_editable(false);
  text_->set_cursor_visible(false);
  text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  text_->set_pixels_inside_wrap(8);
  text_->set_pixels_below_lines(8);
  text_->set_can_focus(false);
  text_->set_accepts_tab(false);
  auto buffer = text_->get_buffer();
  auto bankOptions = luckentextWordBankAsOptions(teil_.wordBank);
  bool produced = false;
  // The text is cut like a reading passage: a text view taller than an X pixmap can be (a
  // hostile answer's text at a narrow width) kills the app when it is drawn. Every gap stays
  // answerable: past the cut, only the gaps follow.
  std::size_t textLeft = kShownReadingMaxChars;
  for (const auto& piece : parseLuckentextBody(teil_.body)) {
    if (piece.kind == LuckentextBodyPieceKind::text) {
      if (piece.text.empty()) continue;
      if (textLeft == 0) {
        buffer->insert(buffer->end(), " ");
        continue;
      }
      const std::string shown = shownText(piece.text, textLeft);
      textLeft -= std::min<std::size_t>(textLeft, g_utf8_strlen(shown.c_str(), static_cast<gssize>(shown.size())));
      buffer->insert(buffer->end(), shown);
      produced = true;
      continue;
    }
    const LuckentextGap* gap = luckentextGapById(teil_, piece.gapId);
    std::optional<std::string> chosen;
    if (auto it = answers.find(piece.gapId); it != answers.end()) chosen = it->second;
    LuckentextChangeHandler handler;
    if (onChanged && !reviewing) handler = onChanged;
    auto* dd = Gtk::make_managed<LuckentextGapDropdown>(gap, teil_.wordBank, bankOptions, chosen, reviewing,
                                                        AppScope::instance().l10n().text("sprachbausteineGapHint"),
                                                        "\u2014", handler);
    dropdowns_.push_back(dd->empty() ? nullptr : dd);
    if (dd->empty()) {
      delete dd;
      continue;
    }
    auto anchor = buffer->create_child_anchor(buffer->end());
    text_->add_child_at_anchor(*dd, anchor);
    if (dd->button()) paragraph->stops.push_back(dd->button());
    produced = true;
  }
  if (!produced && !teil_.body.empty()) buffer->insert(buffer->end(), shownText(teil_.body, kShownReadingMaxChars));
  stops_ = &paragraph->stops;
  auto* sheet = Gtk::make_managed<ZrExamLetterDocument>(*text_);
  sheet->set_halign(Gtk::ALIGN_FILL);
  pack_start(*sheet, false, false);
  show_all();
}

void LuckentextBody::showReview(const std::map<std::string, std::string>& answers) {
  // The choosers leave the Tab chain: the chips that replace them are read, not pressed.
  if (stops_) stops_->clear();
  for (auto* dd : dropdowns_) {
    if (!dd) continue;
    std::optional<std::string> chosen;
    if (auto it = answers.find(dd->gapId()); it != answers.end()) chosen = it->second;
    dd->showReview(chosen);
  }
}

}  // namespace sorvani::app
