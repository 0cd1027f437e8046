#include "app/features/sprachbausteine/presentation/luckentext_body.h"

#include <algorithm>
#include <iostream>

#include "app/core/extensions/context_ext.h"
#include "app/shared/widgets/zr_answer_review_chip.h"
#include "app/shared/widgets/zr_exam_letter_document.h"
#include "app/shared/widgets/zr_style.h"

namespace sorvani::app {

void ensureLuckentextStyles() {
  static bool done = false;
  if (done || !Gdk::Screen::get_default()) return;
  done = true;
  zrInstallStylesheet("luckentext.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

LuckentextGapDropdown::LuckentextGapDropdown(const LuckentextGap* gap, std::vector<LuckentextWordBankItem> wordBank,
                                             std::vector<LuckentextGapOption> wordBankOptions,
                                             std::optional<std::string> chosenId, bool reviewing, std::string hint,
                                             std::string emptyLabel, LuckentextChangeHandler onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), onChanged_(std::move(onChanged)) {
  ensureLuckentextStyles();
  set_valign(Gtk::ALIGN_CENTER);
  std::vector<LuckentextGapOption> choices;
  if (gap) choices = gap->options.empty() ? wordBankOptions : gap->options;
  if (!gap || choices.empty()) {
    empty_ = true;
    return;
  }
  gapId_ = gap->id;
  gap_ = gap;
  choices_ = choices;
  wordBank_ = std::move(wordBank);
  emptyLabel_ = std::move(emptyLabel);
  if (reviewing) {
    showReview(chosenId);
    return;
  }
  button_ = Gtk::make_managed<Gtk::MenuButton>();
  button_->set_name("gap-" + gap->id);
  zrAddClasses(*button_, {"luckentext-gap"});
  button_->set_relief(Gtk::RELIEF_NONE);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  label_ = Gtk::make_managed<Gtk::Label>();
  inner->pack_start(*label_, false, false);
  auto* arrow = Gtk::make_managed<Gtk::Image>();
  arrow->set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
  inner->pack_start(*arrow, false, false);
  button_->add(*inner);
  std::optional<std::string> shown;
  for (const auto& c : choices) {
    if (chosenId && c.id == *chosenId) shown = c.content;
  }
  if (shown) {
    label_->set_text(*shown);
  } else {
    label_->set_text(hint);
    label_->get_style_context()->add_class("hint");
  }
  auto* menu = Gtk::make_managed<Gtk::Menu>();
  for (const auto& c : choices) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(c.content);
    item->set_name("gap-" + gap->id + "-choice-" + c.id);
    item->signal_activate().connect([this, id = c.id, content = c.content] { choose(id, content); });
    menu->append(*item);
  }
  menu->show_all();
  button_->set_popup(*menu);
  button_->set_sensitive(static_cast<bool>(onChanged_));
  zrAccessible(button_, "Lücke " + gap->id + ": " + (shown ? *shown : hint));
  pack_start(*button_, false, false);
}

void LuckentextGapDropdown::showReview(const std::optional<std::string>& chosenId) {
  if (!gap_ || reviewing_) return;
  reviewing_ = true;
  if (button_) {
    remove(*button_);
    delete button_;
    button_ = nullptr;
    label_ = nullptr;
  }
  auto chosenText = luckentextSelectedAnswerText(chosenId, choices_, wordBank_);
  auto* chip =
      Gtk::make_managed<LuckentextGapReviewChip>(isLuckentextGapCorrect(*gap_, chosenId), chosenText.value_or(""),
                                                 luckentextCorrectAnswerText(*gap_, choices_, wordBank_), emptyLabel_);
  chip->set_name("gap-chip-" + gap_->id);
  pack_start(*chip, false, false);
  // Inside the paragraph a child gets its minimum width; keep the chip on one line.
  int minimum = 0, natural = 0;
  chip->show_all();
  chip->get_preferred_width(minimum, natural);
  set_size_request(std::min(natural, 320), -1);
}

void LuckentextGapDropdown::choose(const std::string& id, const std::string& content) {
  if (id.empty()) return;
  if (label_) {
    label_->set_text(content);
    label_->get_style_context()->remove_class("hint");
  }
  if (button_) zrAccessible(button_, "Lücke " + gapId_ + ": " + content);
  if (onChanged_) onChanged_(gapId_, id);
}

std::string LuckentextGapDropdown::shownText() const { return label_ ? std::string(label_->get_text()) : ""; }

LuckentextExerciseHeader::LuckentextExerciseHeader(const std::string& instruction)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureLuckentextStyles();
  if (instruction.empty()) return;
  auto* l = zrLabel(instruction, {"luckentext-instruction"});
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_xalign(0);
  l->set_margin_bottom(16);
  pack_start(*l, false, false);
}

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
  for (const auto& piece : parseLuckentextBody(teil_.body)) {
    if (piece.kind == LuckentextBodyPieceKind::text) {
      if (piece.text.empty()) continue;
      buffer->insert(buffer->end(), piece.text);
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
  if (!produced && !teil_.body.empty()) buffer->insert(buffer->end(), teil_.body);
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
