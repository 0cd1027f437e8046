/*
 * Shows one gap either as a menu button with its choices or as a chip that compares the chosen
 * answer with the correct one. A choice runs from the menu item through choose(), which updates
 * the label and reports the gap id and choice id to the handler; the widget itself does not store
 * the chosen id. showReview() therefore needs the answer from its caller, and the change from
 * chooser to chip goes one way.
 */
#include "app/features/sprachbausteine/presentation/luckentext_gap_dropdown.h"

#include <algorithm>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_answer_review_chip.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/sprachbausteine/presentation/luckentext_styles.h"

namespace sorvani::app {

namespace {
// About a narrow screen's width of text.
constexpr int kChoiceMaxWidthChars = 36;
}  // namespace

LuckentextGapDropdown::LuckentextGapDropdown(const LuckentextGap* gap, std::vector<LuckentextWordBankItem> wordBank,
                                             std::vector<LuckentextGapOption> wordBankOptions,
                                             std::optional<std::string> chosenId, bool reviewing, std::string hint,
                                             std::string emptyLabel, LuckentextChangeHandler onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), onChanged_(std::move(onChanged)) {
  ensureLuckentextStyles();
  set_valign(Gtk::ALIGN_CENTER);
  std::vector<LuckentextGapOption> choices;
  // The gap's own options win; the word bank stands in only when it has none.
  if (gap) choices = gap->options.empty() ? wordBankOptions : gap->options;
  // Returns before gap_ is set, so a later showReview() does nothing. LuckentextBody checks
  // empty(), deletes such a widget and keeps a null entry in its place.
  if (!gap || choices.empty()) {
    empty_ = true;
    return;
  }
  gapId_ = gap->id;
  gap_ = gap;
  choices_ = choices;
  wordBank_ = std::move(wordBank);
  emptyLabel_ = std::move(emptyLabel);
  // Goes straight to the chip: button_ and label_ stay null, and shownText() returns an empty
  // string.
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
  // Stays unset when nothing is chosen or the stored id matches no choice; the hint then appears,
  // styled as one.
  std::optional<std::string> shown;
  for (const auto& c : choices) {
    if (chosenId && c.id == *chosenId) shown = app::shownText(c.content);
  }
  if (shown) {
    label_->set_text(*shown);
  } else {
    label_->set_text(hint);
    label_->get_style_context()->add_class("hint");
  }
  auto* menu = Gtk::make_managed<Gtk::Menu>();
  for (const auto& c : choices) {
    // A menu is a window of its own: one uncut line of thousands of characters is wider than
    // the X server allows, and the app dies of it. Cut, and no wider than a phone's screen
    // (the menu scrolls when its items are more than the screen holds).
    auto* item = Gtk::make_managed<Gtk::MenuItem>(app::shownText(c.content));
    if (auto* text = dynamic_cast<Gtk::Label*>(item->get_child())) {
      text->set_ellipsize(Pango::ELLIPSIZE_END);
      text->set_max_width_chars(kChoiceMaxWidthChars);
    }
    item->set_name("gap-" + gap->id + "-choice-" + c.id);
    // The id and the cut text are captured by value, because the loop's choice is gone when the
    // item is activated.
    item->signal_activate().connect([this, id = c.id, content = app::shownText(c.content)] { choose(id, content); });
    menu->append(*item);
  }
  menu->show_all();
  button_->set_popup(*menu);
  // Without a handler a choice could not be reported, so the button is disabled.
  button_->set_sensitive(static_cast<bool>(onChanged_));
  zrAccessible(button_, "Lücke " + gap->id + ": " + (shown ? *shown : hint));
  pack_start(*button_, false, false);
}

void LuckentextGapDropdown::showReview(const std::optional<std::string>& chosenId) {
  // Runs once: a second call would add another chip beside the first.
  if (!gap_ || reviewing_) return;
  reviewing_ = true;
  // The button is detached before it is deleted, and both pointers are cleared because the label
  // goes with it; choose() and shownText() test them.
  if (button_) {
    remove(*button_);
    delete button_;
    button_ = nullptr;
    label_ = nullptr;
  }
  auto chosenText = luckentextSelectedAnswerText(chosenId, choices_, wordBank_);
  auto* chip = Gtk::make_managed<LuckentextGapReviewChip>(
      isLuckentextGapCorrect(*gap_, chosenId), app::shownText(chosenText.value_or("")),
      app::shownText(luckentextCorrectAnswerText(*gap_, choices_, wordBank_)), emptyLabel_);
  chip->set_name("gap-chip-" + gap_->id);
  pack_start(*chip, false, false);
  // Inside the paragraph a child gets its minimum width; keep the chip on one line.
  int minimum = 0, natural = 0;
  chip->show_all();
  chip->get_preferred_width(minimum, natural);
  // The natural width becomes the requested minimum, up to 320 pixels: a chip of 250 gets 250, one
  // of 500 gets 320.
  set_size_request(std::min(natural, 320), -1);
}

void LuckentextGapDropdown::choose(const std::string& id, const std::string& content) {
  if (id.empty()) return;
  if (label_) {
    label_->set_text(content);
    label_->get_style_context()->remove_class("hint");
  }
  if (button_) zrAccessible(button_, "Lücke " + gapId_ + ": " + content);
  // Called last, when the label and the accessible name already show the new choice.
  if (onChanged_) onChanged_(gapId_, id);
}

std::string LuckentextGapDropdown::shownText() const { return label_ ? std::string(label_->get_text()) : ""; }

}  // namespace sorvani::app
