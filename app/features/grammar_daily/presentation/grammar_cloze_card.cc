/*
 * Builds a gap-fill card: a title, a prompt whose gaps become coloured chips, and an answer field,
 * all handed to the effect card as its front. Prompt text goes through setPromptText both at
 * construction and in setPrompt, so the first prompt and later ones are cut and marked up alike.
 * Typing flows out through onChanged, while the outcome of a check comes back in through update.
 * The card is reused between questions: setPrompt clears the field and the verdict together.
 */
#include "app/features/grammar_daily/presentation/grammar_cloze_card.h"

#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// ---- prompt with gaps ----

std::string grammarPromptMarkup(const std::string& prompt, Color chipBackground, Color chipText) {
  // The split yields the text around the gaps, so n parts give n - 1 chips. With the parts "Ich "
  // and " ein Buch" the loop writes the first part, one chip, then the second part.
  auto parts = splitGrammarPrompt(prompt);
  auto escape = [](const std::string& s) {
    // Prompt text is content, not markup: a bare & or < would make Pango reject the whole string.
    // The escaped copy belongs to GLib and is freed once it has been copied into the std::string.
    gchar* e = g_markup_escape_text(s.c_str(), static_cast<gssize>(s.size()));
    std::string out(e);
    g_free(e);
    return out;
  };
  char bg[16], fg[16];
  g_snprintf(bg, sizeof bg, "#%02x%02x%02x", chipBackground.red(), chipBackground.green(), chipBackground.blue());
  g_snprintf(fg, sizeof fg, "#%02x%02x%02x", chipText.red(), chipText.green(), chipText.blue());
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      // A chip at least 48 px wide: the ellipsis between wide no-break spaces.
      out += std::string("<span background=\"") + bg + "\" foreground=\"" + fg + "\" weight=\"bold\">\u2002\u2002" +
             escape(grammarText("grammarGapChip")) + "\u2002\u2002</span>";
    }
    out += escape(parts[i]);
  }
  return out;
}

namespace {

void setPromptText(Gtk::Label& l, const std::string& text, Gtk::Widget& styleSource) {
  // Cut before the gaps become markup.
  const std::string prompt = shownText(text, kShownParagraphMaxChars);
  // Without a gap the text is set as plain text and needs no escaping. set_text also switches
  // markup off, which matters when the same label showed chips for the previous prompt.
  if (prompt.find("___") == std::string::npos) {
    l.set_text(prompt);
  } else {
    auto s = zrColorsOf(styleSource);
    // The hex colours in the markup carry no alpha, so the 16 % primary tint is blended onto the
    // surface before it is passed on.
    l.set_markup(grammarPromptMarkup(prompt, zrBlend(s.primary.withOpacity(0.16), s.surface), s.primary));
  }
}

}  // namespace

Gtk::Label* buildGrammarPromptWithBlank(const std::string& prompt, Gtk::Widget& styleSource) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_name("grammar-prompt");
  setPromptText(*l, prompt, styleSource);
  l->set_line_wrap(true);
  l->set_xalign(0);
  l->get_style_context()->add_class("zr-title-medium");
  return l;
}

// ---- gap fill ----

GrammarClozeCard::GrammarClozeCard(GrammarClozeCardProps props) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureGrammarStyles();
  set_name("grammar-cloze-card");
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  col->set_margin_start(16);
  col->set_margin_end(16);
  auto* title = shownLabel(props.title, {"zr-label-large", "zr-muted"});
  title->set_xalign(0);
  col->pack_start(*title, false, false);
  auto* promptBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  promptBox->get_style_context()->add_class("grammar-prompt-box");
  prompt_ = buildGrammarPromptWithBlank(shownText(props.prompt, kShownParagraphMaxChars), *this);
  promptBox->pack_start(*prompt_, false, false);
  col->pack_start(*promptBox, false, false);
  entry_ = Gtk::make_managed<Gtk::Entry>();
  entry_->set_name("grammar-answer");
  entry_->get_style_context()->add_class("grammar-answer");
  entry_->set_placeholder_text(props.hint);
  entry_->get_accessible()->set_name(shownText(props.hint, kShownParagraphMaxChars));
  entry_->set_activates_default(false);
  // The callback is copied into the handler because props ends with the constructor; an empty one
  // is allowed and ignored.
  entry_->signal_changed().connect([this, cb = props.onChanged] {
    if (cb) cb(entry_->get_text());
  });
  col->pack_start(*entry_, false, false);
  fx_ = Gtk::make_managed<GrammarAnswerFxCard>(col);
  pack_start(*fx_, true, true);
  show_all();
}

void GrammarClozeCard::setPrompt(const std::string& prompt) {
  setPromptText(*prompt_, prompt, *this);
  // Clearing a field that held text emits the changed signal, so onChanged also receives the empty
  // string here.
  entry_->set_text("");
  entry_->set_sensitive(true);
  fx_->setChecked(std::nullopt, std::nullopt, std::nullopt);
}

// Field state and verdict are independent: the caller decides through enabled whether typing stays
// possible, and a checked value of none leaves the card without a verdict.
void GrammarClozeCard::update(bool enabled, std::optional<bool> checked,
                              const std::optional<std::string>& correctAnswer,
                              const std::optional<std::string>& explanation) {
  entry_->set_sensitive(enabled);
  fx_->setChecked(checked, correctAnswer, explanation);
}

}  // namespace sorvani::app
