#pragma once
// Small text helpers of the account forms. Trimming follows the learner's idea of a blank:
// ASCII white space and the Unicode space characters a keyboard or a paste can bring.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvani::app {

std::string trimBlanks(std::string_view text);

// Number of characters (Unicode code points) of a UTF-8 text; stray bytes count one each.
std::size_t characterCount(std::string_view utf8);

// The first character of a UTF-8 text, or "" for an empty one.
std::string firstCharacter(std::string_view utf8);

// Upper-cases a UTF-8 text with the root locale.
std::string toUpperText(std::string_view utf8);

// Overwrites the bytes of a string before it is released, so a password does not linger in
// freed memory.
void wipeString(std::string& secret) noexcept;

}  // namespace sorvani::app
