#pragma once
// Validators of the account forms: a function from the field's text (absent when the
// field has none) to an error text, or nullopt when the value is valid.

#include <functional>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"

namespace sorvani::app {

using FieldValidator = std::function<std::optional<std::string>(const std::optional<std::string>&)>;

class FormValidators {
 public:
  static FieldValidator required(const AppLocalizations& l10n);
  static FieldValidator email(const AppLocalizations& l10n);
  static FieldValidator phone(const AppLocalizations& l10n);
  static FieldValidator strongPassword(const AppLocalizations& l10n);
  // `otherField` is read at each validation, so a later edit of the first field is seen.
  static FieldValidator confirmPassword(const AppLocalizations& l10n, std::function<std::string()> otherField);

  // The patterns on their own (the text as given, already trimmed by the caller).
  static bool isValidEmail(const std::string& text);
  static bool isValidPhone(const std::string& text);
};

}  // namespace sorvani::app
