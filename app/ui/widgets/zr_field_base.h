#pragma once
// What the form fields share: the label, the entry, the validator and the error line. Each
// sits centred in a box at most 400 wide.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// A form validator: the error text for the current value, or none when it is valid.
using ZrValidator = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

// Spell checking off for the autofill kinds that are not prose (addresses, names, passwords).
Gtk::InputHints zrAutofillInputHints(const std::vector<std::string>& autofill);

class ZrFieldBase : public Gtk::Bin {
 public:
  Gtk::Entry& entry() { return entry_; }
  std::string text() const { return entry_.get_text(); }
  void setText(const std::string& t) { entry_.set_text(t); }
  // Runs the validator and shows its error; true when valid.
  bool validate();
  void setErrorText(std::optional<std::string> error);
  std::optional<std::string> shownError() const { return shownError_; }

 protected:
  ZrFieldBase(const std::string& label, const std::string& hint, const std::string& prefixIcon, ZrValidator validator);
  void showError();
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Overlay entryOverlay_;
  Gtk::Entry entry_;
  Gtk::Label error_;
  ZrValidator validator_;
  std::optional<std::string> fixedError_;
  std::optional<std::string> validationError_;
  std::optional<std::string> shownError_;
};

}  // namespace sorvani::app
