#pragma once
// A gap-fill card: the prompt with its gaps drawn as chips and the answer field, inside the
// answer effect's frame.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/features/grammar_daily/presentation/grammar_answer_fx_card.h"

namespace sorvani::app {

struct GrammarClozeCardProps {
  std::string prompt;
  std::string title;
  std::string hint;
  std::function<void(const std::string&)> onChanged;
};

class GrammarClozeCard : public Gtk::Box {
 public:
  explicit GrammarClozeCard(GrammarClozeCardProps props);
  // The next gap fill on the same card: its prompt, an empty field, the front face.
  void setPrompt(const std::string& prompt);
  void update(bool enabled, std::optional<bool> checked, const std::optional<std::string>& correctAnswer,
              const std::optional<std::string>& explanation);
  Gtk::Entry& entry() { return *entry_; }
  GrammarAnswerFxCard& fx() { return *fx_; }

 private:
  Gtk::Label* prompt_ = nullptr;
  Gtk::Entry* entry_ = nullptr;
  GrammarAnswerFxCard* fx_ = nullptr;
};

// A prompt whose "___" gaps are drawn as chips; plain text without one.
Gtk::Label* buildGrammarPromptWithBlank(const std::string& prompt, Gtk::Widget& styleSource);
// The Pango markup of such a prompt (escaped parts, a chip per gap).
std::string grammarPromptMarkup(const std::string& prompt, Color chipBackground, Color chipText);

}  // namespace sorvani::app
