// Account-form validators: which text each input gets, in each language.

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/foundation/validation/form_validators.h"

using namespace sorvani::app;

namespace {
const AppLocalizations& de() { return lookupAppLocalizations("de"); }
// Maps a null pointer to an absent value, as building a std::string from null is undefined
// behaviour.
std::optional<std::string> opt(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }
// Counts copies, not bytes: "é" takes two bytes in UTF-8, so 40 copies make 80 bytes.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
}  // namespace

// A validator returns the error text, or nullopt when the input is accepted. An absent value and
// an empty one are both reported as required.
TEST(FormValidators, RequiredAndEmail) {
  auto required = FormValidators::required(de());
  auto email = FormValidators::email(de());
  const std::string req = "Dieses Feld ist erforderlich";
  const std::string bad = "Bitte geben Sie eine gültige E-Mail ein";
  EXPECT_EQ(required(std::nullopt), req);
  EXPECT_EQ(required(opt("")), req);
  EXPECT_EQ(required(opt("   ")), std::nullopt);  // blanks are a value here

  // An absent `want` means the address is accepted.
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> want;
  };
  for (const auto& c : std::vector<Case>{
           {std::nullopt, req},
           {"   ", req},  // trimmed first: required, not invalid
           {"  ada@example.com  ", std::nullopt},
           {"a.b-c_d@mail.example.de", std::nullopt},
           {"ada@example.info", std::nullopt},  // a top-level label of 2 to 4 characters
           {"ada+news@example.com", bad},       // "+" is not in the pattern
           {"ada@example.museum", bad},         // a top-level label of 5 or more
           {"ada@example.berlin", bad},
           {"ada@example.c", bad},
           {"ada@example", bad},
           {"ada@exämple.com", bad},  // non-ASCII letters
           {"ada@example.cöm", bad},
           {"ada example@x.com", bad},
           {"@example.com", bad},
           {"ada@@example.com", bad},
       }) {
    EXPECT_EQ(email(c.in), c.want) << (c.in ? *c.in : "<absent>");
  }
}

// Spaces, brackets and hyphens may separate the digits, and a plus is accepted only in front. The
// rows sit on the limits: five digits pass and four fail, 30 pass and 31 fail, with the leading
// plus not counted.
TEST(FormValidators, Phone) {
  auto phone = FormValidators::phone(de());
  const std::string bad = "Ungültige Telefonnummer.";
  struct Case {
    std::string in;
    bool valid;
  };
  for (const auto& c : std::vector<Case>{
           {"+49 (30) 123-45", true},
           {"+12345", true},
           {" 0301234567 ", true},
           {"+" + std::string(30, '1'), true},
           {"1234", false},
           {std::string(31, '1'), false},
           {"12+345678", false},
           {"0301234abc", false},
       }) {
    auto got = phone(c.in);
    if (c.valid) EXPECT_EQ(got, std::nullopt) << c.in;
    else EXPECT_EQ(got, bad) << c.in;
  }
  // Blanks alone count as an empty field, so the required text wins over the invalid-number text.
  EXPECT_EQ(phone(std::string("  ")), "Dieses Feld ist erforderlich");
}

// Both length rules come before the character rules: the 40 "é" also lack a capital and a digit,
// yet only the length is reported. The rows for a missing capital, digit or special character each
// break just that one rule.
TEST(FormValidators, StrongPasswordReportsTheFirstFailingRule) {
  struct Case {
    std::string lang;
    std::optional<std::string> in;
    std::optional<std::string> want;
  };
  // Some rows depend on exact lengths. "Aa1", 69 x and "!" make 73 bytes, one over the limit. "
  // Abcde1!" passes with its two blanks but would have only 7 characters if trimmed. The no-break
  // space, like a plain one, is not a special character; its literal is split because \xA0 would
  // otherwise take in the digits 123 as part of the escape.
  for (const auto& c : std::vector<Case>{
           {"de", std::nullopt, "Passwort ist erforderlich."},
           {"de", "", "Passwort ist erforderlich."},
           {"de", "ABCDEFG", "Passwort muss mindestens 8 Zeichen haben"},  // length before digit
           {"en", "ABCDEFG", "Password must be at least 8 characters"},
           {"de", repeat("é", 40), "Das Passwort ist zu lang (höchstens 72 Byte)."},  // 40 chars, 80 bytes
           {"de", "Aa1" + std::string(69, 'x') + "!", "Das Passwort ist zu lang (höchstens 72 Byte)."},
           {"de", "abcdefg1!", "Das Passwort muss mindestens einen Großbuchstaben enthalten."},
           {"de", "äbcdefg1!", "Das Passwort muss mindestens einen Großbuchstaben enthalten."},  // ä is not upper case
           {"fr", "Abcdefgh!", "Le mot de passe doit contenir au moins un chiffre."},
           {"de", "Abcd 123", "Das Passwort muss mindestens ein Sonderzeichen enthalten (z. B. ! ? @ #)."},
           {"de",
            "Abcd\xC2\xA0"
            "123",
            "Das Passwort muss mindestens ein Sonderzeichen enthalten (z. B. ! ? @ #)."},
           {"de", "Abcdä123", std::nullopt},  // umlaut counts as special
           {"de", "Abcdefg1!", std::nullopt},
           {"de", "  Abcde1!", std::nullopt},  // not trimmed
       }) {
    // The texts are looked up per row, so the same rule can be checked in several languages.
    auto v = FormValidators::strongPassword(lookupAppLocalizations(c.lang));
    EXPECT_EQ(v(c.in), c.want) << c.lang << " " << (c.in ? *c.in : "<absent>");
  }
}

TEST(FormValidators, ConfirmPasswordReadsTheOtherFieldAtValidationTime) {
  std::string first = "Secret1!";
  // The lambda captures `first` by reference, so assigning to it below changes what this same
  // validator compares with.
  auto confirm = FormValidators::confirmPassword(lookupAppLocalizations("en"), [&] { return first; });
  EXPECT_EQ(confirm(std::nullopt), "Password is required.");
  EXPECT_EQ(confirm(opt("Secret1!")), std::nullopt);
  first = "Changed1!";
  // The very input accepted a moment ago is now refused, which a copy taken at creation would
  // miss.
  EXPECT_EQ(confirm(opt("Secret1!")), "Passwords do not match.");
  EXPECT_EQ(confirm(opt("Changed1! ")), "Passwords do not match.");  // no trimming
}
