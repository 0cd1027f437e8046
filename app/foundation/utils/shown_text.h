#pragma once
// Text from the server as a label shows it: a text beyond a sane length is cut at a
// character boundary and ends in "…", so that a hostile or broken answer costs what a
// label costs. Pages whose purpose is reading a long text show it in full instead.

#include <cstddef>
#include <string>

namespace sorvani::app {

// Enough for any title, name or line a card shows.
inline constexpr std::size_t kShownTextMaxChars = 200;
// A task's prompt, a description, an explanation, a message: a paragraph.
inline constexpr std::size_t kShownParagraphMaxChars = 1000;
// A text the page is there to be read (a reading passage): far more than an exam's longest.
inline constexpr std::size_t kShownReadingMaxChars = 6000;

// `text` when it has at most `maxChars` characters; otherwise its first `maxChars - 1`
// characters and "…". Broken UTF-8 is cut before the first invalid byte.
std::string shownText(const std::string& text, std::size_t maxChars = kShownTextMaxChars);

}  // namespace sorvani::app
