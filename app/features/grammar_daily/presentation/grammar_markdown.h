#pragma once
// Markdown of the server (rules, notes, explanations) into labels. Parsed with md4c into a
// flat list of blocks whose text is Pango markup built from escaped text only: the server's
// text never becomes markup of its own, links are plain text (nothing to activate) and
// pictures are left out.

#include <string>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

struct GrammarMdBlock {
  enum class Kind { paragraph, heading, listItem, code, rule, tableRow };
  Kind kind = Kind::paragraph;
  int level = 0;                   // heading level, or list depth (1 for a top-level item)
  int quoteDepth = 0;              // inside how many block quotes
  std::string marker;              // list items: "•" or "3."
  std::string markup;              // Pango markup (escaped)
  std::vector<std::string> cells;  // table rows: markup per cell
  bool header = false;             // table header row
  bool operator==(const GrammarMdBlock&) const = default;
};

// Never fails; invalid UTF-8 is repaired first.
std::vector<GrammarMdBlock> grammarMarkdownBlocks(const std::string& markdown);

struct GrammarMarkdownStyle {
  double lineHeight = 1.5;
  std::string labelClass;  // added to every text label (e.g. "grammar-md-secondary")
};

// A column of labels for the blocks (a managed widget).
Gtk::Widget* buildGrammarMarkdown(const std::string& markdown, const GrammarMarkdownStyle& style = {});

}  // namespace sorvani::app
