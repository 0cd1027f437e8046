/*
 * Parses markdown with md4c into a flat list of blocks and turns that list into a column of GTK
 * labels. During the parse md4c calls the Renderer's static callbacks, which collect escaped text
 * and Pango tags in one buffer and flush it as a block at each block boundary. Table cells bypass
 * flush and are gathered into a row instead. Lists, quotes and tables leave no tree behind:
 * nesting survives only as level and quoteDepth, which the widget builder turns into margins. Text
 * must be valid UTF-8 before parsing, and each piece is escaped once before it joins the markup.
 */
#include "app/features/grammar_daily/presentation/grammar_markdown.h"

#include <cstdlib>

#include <glib.h>
#include <md4c.h>

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// Takes an explicit size because md4c hands over slices that are not zero-terminated. The result
// of g_markup_escape_text is heap memory, so it is copied and freed here. "a<b" becomes "a&lt;b".
std::string escape(const char* text, std::size_t size) {
  gchar* e = g_markup_escape_text(text, static_cast<gssize>(size));
  std::string out(e);
  g_free(e);
  return out;
}
std::string escape(const std::string& s) { return escape(s.data(), s.size()); }

// Pango and the GLib escaping expect valid UTF-8. Bytes that cannot be read as such are replaced
// by U+FFFD; since the length is given, an embedded zero byte also counts as invalid.
std::string validUtf8(const std::string& s) {
  if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return s;
  gchar* v = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
  std::string out(v);
  g_free(v);
  return out;
}

// The few entities a lesson uses; any other stays as it was written.
std::string decodeEntity(const std::string& e) {
  // The returned characters are raw, not markup, so the caller has to escape them again: "&lt;"
  // becomes "<" here and "&lt;" once more in onText.
  if (e == "&amp;") return "&";
  if (e == "&lt;") return "<";
  if (e == "&gt;") return ">";
  if (e == "&quot;") return "\"";
  if (e == "&apos;") return "'";
  if (e == "&nbsp;") return "\u00a0";
  // Numeric references. For "&#65;" the digits start at 2 and are 5 - 3 = 2 long, giving "65"; for
  // "&#x41;" they start at 3 and are 6 - 4 = 2 long, giving "41". Both yield "A". The size test
  // comes first so that the indexing stays in range.
  if (e.size() > 3 && e[1] == '#' && e.back() == ';') {
    bool hex = e[2] == 'x' || e[2] == 'X';
    std::string digits = e.substr(hex ? 3 : 2, e.size() - (hex ? 4 : 3));
    // Eight digits are at most FFFFFFFF in hex, so strtoul cannot overflow before the range check.
    if (!digits.empty() && digits.size() <= 8) {
      char* end = nullptr;
      unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // Rejects trailing characters that are not digits, zero, values past the Unicode range and
      // surrogates such as U+D800. A rejected reference falls through and is shown as it was
      // written.
      if (end && *end == '\0' && cp > 0 && cp <= 0x10FFFF && g_unichar_validate(static_cast<gunichar>(cp))) {
        char buf[8] = {};
        // g_unichar_to_utf8 writes no terminator, so the returned length decides how much of the
        // buffer is used.
        int n = g_unichar_to_utf8(static_cast<gunichar>(cp), buf);
        return std::string(buf, static_cast<std::size_t>(n));
      }
    }
  }
  return e;
}

// The state of one md_parse run, passed to the callbacks as their user pointer. Use a new one for
// each document, since blocks and depths are not reset.
struct Renderer {
  std::vector<GrammarMdBlock> blocks;
  std::string text;                  // markup of the block being built
  std::vector<std::string> closers;  // open span tags
  int quoteDepth = 0;
  int imageDepth = 0;
  struct List {
    bool ordered;
    // Number for the next item; read only when the list is ordered.
    unsigned next;
  };
  std::vector<List> lists;
  std::string pendingMarker;  // of a list item whose text has not been flushed yet
  bool inCode = false;
  bool inTable = false;
  bool inHead = false;
  std::vector<std::string> row;

  // Also true for an empty string. It looks at markup, so a tag counts as content, and so does a
  // non-breaking space.
  bool blank(const std::string& s) const {
    for (char c : s) {
      if (c != ' ' && c != '\n' && c != '\t') return false;
    }
    return true;
  }

  // Ends the block being built and appends it to blocks. The first non-blank block of a list item
  // takes the waiting marker and becomes a listItem whose level is the list depth; later blocks of
  // that item keep their own kind. For "3. a" followed by an indented paragraph "b", the result is
  // a listItem "3." with "a" and then a paragraph "b".
  void flush(GrammarMdBlock::Kind kind, int level = 0) {
    // Spans left open by a malformed document are closed here.
    for (auto it = closers.rbegin(); it != closers.rend(); ++it) text += *it;
    // Blank text makes no block, and the marker stays pending for the text that follows. A rule
    // has no text by nature, so it is exempt.
    if (blank(text) && kind != GrammarMdBlock::Kind::rule) {
      text.clear();
      reopen();
      return;
    }
    GrammarMdBlock b;
    b.kind = kind;
    b.level = level;
    b.quoteDepth = quoteDepth;
    b.markup = text;
    if (!pendingMarker.empty() && kind != GrammarMdBlock::Kind::rule) {
      b.kind = GrammarMdBlock::Kind::listItem;
      b.marker = pendingMarker;
      b.level = static_cast<int>(lists.size());
      pendingMarker.clear();
    }
    blocks.push_back(std::move(b));
    text.clear();
    reopen();
  }
  void reopen() {
    // Nothing stays open across blocks: md4c closes spans inside their block.
    closers.clear();
  }

  // Each opening tag leaves its closing tag on the stack, so close can end the innermost span
  // without knowing its type. Pango rejects markup whose tags are not properly nested.
  void open(const char* tag, const char* close) {
    text += tag;
    closers.push_back(close);
  }
  void close() {
    if (closers.empty()) return;
    text += closers.back();
    closers.pop_back();
  }

  // A nonzero return from a callback would stop md4c, so these return 0 throughout.
  static int enterBlock(MD_BLOCKTYPE type, void* detail, void* self) {
    auto& r = *static_cast<Renderer*>(self);
    switch (type) {
      case MD_BLOCK_QUOTE: ++r.quoteDepth; break;
      case MD_BLOCK_UL:
        // In a tight list md4c sends an item's text without a paragraph block, so the outer item's
        // text may still be in the buffer when a nested list starts. It must be flushed before the
        // push, while the marker and the depth are still the outer item's.
        if (!r.text.empty()) r.flush(GrammarMdBlock::Kind::paragraph);
        r.lists.push_back({false, 1});
        break;
      case MD_BLOCK_OL:
        if (!r.text.empty()) r.flush(GrammarMdBlock::Kind::paragraph);
        r.lists.push_back({true, detail ? static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start : 1});
        break;
      case MD_BLOCK_LI:
        if (!r.text.empty()) r.flush(GrammarMdBlock::Kind::paragraph);
        if (!r.lists.empty()) {
          auto& l = r.lists.back();
          // A list starting at 3 hands out "3.", then "4.". The marker only waits here until flush
          // attaches it.
          r.pendingMarker = l.ordered ? std::to_string(l.next++) + "." : "\u2022";
        }
        break;
      case MD_BLOCK_P:
      case MD_BLOCK_H:
        if (!r.text.empty()) r.flush(GrammarMdBlock::Kind::paragraph);
        break;
      case MD_BLOCK_CODE: r.inCode = true; break;
      case MD_BLOCK_TABLE: r.inTable = true; break;
      case MD_BLOCK_THEAD: r.inHead = true; break;
      case MD_BLOCK_TBODY: r.inHead = false; break;
      case MD_BLOCK_TR: r.row.clear(); break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        r.text.clear();
        r.closers.clear();
        break;
      default: break;
    }
    return 0;
  }

  static int leaveBlock(MD_BLOCKTYPE type, void* detail, void* self) {
    auto& r = *static_cast<Renderer*>(self);
    switch (type) {
      case MD_BLOCK_QUOTE:
        // Flushes before the depth drops, so that leftover text still counts as inside the quote.
        if (!r.text.empty()) r.flush(GrammarMdBlock::Kind::paragraph);
        if (r.quoteDepth > 0) --r.quoteDepth;
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        if (!r.lists.empty()) r.lists.pop_back();
        break;
      case MD_BLOCK_LI:
        if (!r.text.empty()) r.flush(GrammarMdBlock::Kind::paragraph);
        // An item without text would otherwise leave its marker to the next block after it.
        r.pendingMarker.clear();
        break;
      case MD_BLOCK_P: r.flush(GrammarMdBlock::Kind::paragraph); break;
      case MD_BLOCK_H:
        r.flush(GrammarMdBlock::Kind::heading,
                detail ? static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level) : 1);
        break;
      // Code lines end in newlines; the trailing ones would show as empty lines at the bottom of
      // the label.
      case MD_BLOCK_CODE:
        while (!r.text.empty() && r.text.back() == '\n') r.text.pop_back();
        r.flush(GrammarMdBlock::Kind::code);
        r.inCode = false;
        break;
      case MD_BLOCK_HR:
        r.text.clear();
        r.flush(GrammarMdBlock::Kind::rule);
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        // Cells do not pass through flush, so spans still open are closed here to keep each cell's
        // markup complete on its own.
        for (auto it = r.closers.rbegin(); it != r.closers.rend(); ++it) r.text += *it;
        r.closers.clear();
        r.row.push_back(r.text);
        r.text.clear();
        break;
      case MD_BLOCK_TR: {
        GrammarMdBlock b;
        b.kind = GrammarMdBlock::Kind::tableRow;
        b.quoteDepth = r.quoteDepth;
        b.cells = std::move(r.row);
        b.header = r.inHead;
        // A moved-from vector has no guaranteed content, so it is cleared before the next row.
        r.row.clear();
        r.blocks.push_back(std::move(b));
        break;
      }
      case MD_BLOCK_TABLE:
        r.inTable = false;
        r.inHead = false;
        break;
      default: break;
    }
    return 0;
  }

  // Inside a picture other spans are skipped on entry and, in leaveSpan, on exit too. Skipping
  // only one side would leave closers out of step with the tags in the text.
  static int enterSpan(MD_SPANTYPE type, void*, void* self) {
    auto& r = *static_cast<Renderer*>(self);
    if (r.imageDepth > 0 && type != MD_SPAN_IMG) return 0;  // nothing of a picture's description
    switch (type) {
      case MD_SPAN_EM: r.open("<i>", "</i>"); break;
      case MD_SPAN_STRONG: r.open("<b>", "</b>"); break;
      case MD_SPAN_CODE: r.open("<tt>", "</tt>"); break;
      case MD_SPAN_DEL: r.open("<s>", "</s>"); break;
      case MD_SPAN_U: r.open("<u>", "</u>"); break;
      case MD_SPAN_IMG:
        ++r.imageDepth;  // pictures are not shown, nor their description
        break;
      default:  // links: their text only, nothing to follow
        break;
    }
    return 0;
  }

  static int leaveSpan(MD_SPANTYPE type, void*, void* self) {
    auto& r = *static_cast<Renderer*>(self);
    if (r.imageDepth > 0 && type != MD_SPAN_IMG) return 0;
    switch (type) {
      case MD_SPAN_EM:
      case MD_SPAN_STRONG:
      case MD_SPAN_CODE:
      case MD_SPAN_DEL:
      case MD_SPAN_U: r.close(); break;
      case MD_SPAN_IMG:
        if (r.imageDepth > 0) --r.imageDepth;
        break;
      default: break;
    }
    return 0;
  }

  // A soft line break becomes a space because the label wraps by itself; a hard break stays a
  // newline. Everything from the document is escaped here, and only the tags from enterSpan are
  // added unescaped.
  static int onText(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* self) {
    auto& r = *static_cast<Renderer*>(self);
    if (r.imageDepth > 0) return 0;
    switch (type) {
      case MD_TEXT_NULLCHAR: r.text += "\ufffd"; break;
      case MD_TEXT_BR: r.text += "\n"; break;
      case MD_TEXT_SOFTBR: r.text += r.inCode ? "\n" : " "; break;
      case MD_TEXT_ENTITY: r.text += escape(decodeEntity(std::string(data, size))); break;
      default: r.text += escape(data, size); break;
    }
    return 0;
  }
};

const char* kLabelCss = "grammar-md-text";

// Expects finished markup; plain text has to go through escape first.
Gtk::Label* markupLabel(const std::string& markup, const GrammarMarkdownStyle& style) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  // Built from escaped text only; a line height applies to the whole block.
  char lh[32];
  // Writes a decimal point in every locale, so 1.5 gives "1.50". A locale that prints "1,50" would
  // make the attribute invalid and the markup unusable.
  g_ascii_formatd(lh, sizeof lh, "%.2f", style.lineHeight);
  l->set_markup(std::string("<span line_height=\"") + lh + "\">" + markup + "</span>");
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_xalign(0);
  l->set_halign(Gtk::ALIGN_FILL);
  l->set_selectable(false);
  l->get_style_context()->add_class(kLabelCss);
  if (!style.labelClass.empty()) l->get_style_context()->add_class(style.labelClass);
  return l;
}

}  // namespace

std::vector<GrammarMdBlock> grammarMarkdownBlocks(const std::string& markdown) {
  // The callbacks receive pointers into this copy, so it has to live until md_parse returns.
  const std::string text = validUtf8(markdown);
  Renderer r;
  MD_PARSER parser{};
  parser.abi_version = 0;
  // With HTML switched off, tags in the source arrive as ordinary text and are escaped like the
  // rest.
  parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;
  parser.enter_block = &Renderer::enterBlock;
  parser.leave_block = &Renderer::leaveBlock;
  parser.enter_span = &Renderer::enterSpan;
  parser.leave_span = &Renderer::leaveSpan;
  parser.text = &Renderer::onText;
  // The return value is not used: if parsing stops early, the blocks collected so far are the
  // result.
  md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &r);
  if (!r.text.empty()) r.flush(GrammarMdBlock::Kind::paragraph);
  // A member is not moved implicitly on return, so without std::move the whole list would be
  // copied.
  return std::move(r.blocks);
}

Gtk::Widget* buildGrammarMarkdown(const std::string& markdown, const GrammarMarkdownStyle& style) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->set_name("grammar-markdown");
  Gtk::Grid* table = nullptr;
  int tableRow = 0;
  for (const auto& b : grammarMarkdownBlocks(markdown)) {
    // Rows that follow each other share one grid; a block of another kind ends it, and the next
    // row starts a new one.
    if (b.kind != GrammarMdBlock::Kind::tableRow) table = nullptr;
    Gtk::Widget* w = nullptr;
    switch (b.kind) {
      case GrammarMdBlock::Kind::heading: {
        auto* l = markupLabel("<b>" + b.markup + "</b>", style);
        l->get_style_context()->add_class(b.level <= 2 ? "zr-title-medium" : "zr-title-small");
        w = l;
        break;
      }
      case GrammarMdBlock::Kind::listItem: {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        // Level 1 is indented by 8 and level 3 by 8 + 16 * 2 = 40; max keeps a level of 0 from
        // giving a negative step.
        row->set_margin_start(8 + 16 * std::max(0, b.level - 1));
        auto* m = markupLabel(escape(b.marker), style);
        m->set_line_wrap(false);
        m->set_valign(Gtk::ALIGN_START);
        row->pack_start(*m, false, false);
        auto* l = markupLabel(b.markup, style);
        l->set_hexpand(true);
        row->pack_start(*l, true, true);
        w = row;
        break;
      }
      case GrammarMdBlock::Kind::code: {
        auto* l = markupLabel("<tt>" + b.markup + "</tt>", style);
        l->get_style_context()->add_class("grammar-md-code");
        w = l;
        break;
      }
      case GrammarMdBlock::Kind::rule: {
        w = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
        break;
      }
      case GrammarMdBlock::Kind::tableRow: {
        if (!table) {
          table = Gtk::make_managed<Gtk::Grid>();
          table->set_name("grammar-markdown-table");
          table->set_column_spacing(16);
          table->set_row_spacing(4);
          table->get_style_context()->add_class("grammar-md-table");
          tableRow = 0;
          // Only a table's first row hands the grid on for packing. Later rows leave w null and
          // are skipped below, as the grid already has its parent.
          w = table;
        }
        for (std::size_t i = 0; i < b.cells.size(); ++i) {
          auto* cell = markupLabel(b.header ? "<b>" + b.cells[i] + "</b>" : b.cells[i], style);
          cell->set_hexpand(true);
          table->attach(*cell, static_cast<int>(i), tableRow, 1, 1);
        }
        ++tableRow;
        break;
      }
      case GrammarMdBlock::Kind::paragraph: w = markupLabel(b.markup, style); break;
    }
    if (!w) continue;
    // Adds to the margin already set, so a second-level list item (24) inside one quote ends up at
    // 36.
    if (b.quoteDepth > 0) w->set_margin_start(w->get_margin_start() + 12 * b.quoteDepth);
    box->pack_start(*w, false, false);
  }
  box->show_all();
  return box;
}

}  // namespace sorvani::app
