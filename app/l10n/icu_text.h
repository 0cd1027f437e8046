#pragma once
// Unicode text work that needs ICU: case mapping, white space, UTF-16 units, word patterns,
// and the language's dates, numbers and messages. ICU and its libraries are a large share of
// what a start maps and relocates while the first screens need none of it, so the work lives
// in a module of its own (libsorvani_icu.so, beside libapp.so), loaded on first use.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/l10n/icu/icu_text_api.h"

namespace sorvani::app::icu_text {

// The module's table; the first call loads it (a missing module ends the process with the
// reason: the installation is broken).
const Api& api();

// Full case mapping of the root locale ("straße" -> "STRASSE").
inline std::string upper(std::string_view s) { return api().upper(s); }
inline std::string lower(std::string_view s) { return api().lower(s); }
// White space (and U+FEFF) cut from both ends.
inline std::string trim(std::string_view s) { return api().trim(s); }
// Runs of white space as one space, none at the ends.
inline std::string collapse(std::string_view s) { return api().collapse(s); }
// collapse(s) with its first UTF-16 unit upper- or lowercased.
inline std::string firstUnitCased(std::string_view s, bool toUpper) { return api().firstUnitCased(s, toUpper); }
inline int utf16Length(std::string_view s) { return api().utf16Length(s); }

// A message pattern of the language, parsed once.
class Message {
 public:
  // Null with the reason in `error` when the pattern is malformed.
  static std::unique_ptr<Message> compile(const std::string& pattern, const std::string& locale, std::string* error);
  ~Message();
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  bool format(const std::vector<std::string>& names, const std::vector<MessageArg>& values, std::string* out,
              std::string* error) const;

 private:
  explicit Message(CompiledMessage* m) : compiled_(m) {}
  CompiledMessage* compiled_;
};

}  // namespace sorvani::app::icu_text
