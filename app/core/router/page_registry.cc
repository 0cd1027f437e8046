/*
 * Keeps one process-wide table from page keys to page registrations and turns a key plus its
 * arguments into a GTK widget. Feature code fills the table through add, and buildRegisteredPage
 * looks the key up when the page is needed. PageArgs lookups do not fail on a missing key: they
 * give an empty string, nullopt, false or 0.
 */
#include "app/core/router/page_registry.h"

#include "app/core/router/route_fallback_pages.h"

namespace sorvani::app {

std::string PageArgs::text(const std::string& key) const {
  auto it = texts.find(key);
  return it == texts.end() ? std::string() : it->second;
}

std::optional<std::string> PageArgs::optional(const std::string& key) const {
  auto it = optionals.find(key);
  return it == optionals.end() ? std::nullopt : it->second;
}

bool PageArgs::flag(const std::string& key) const {
  auto it = flags.find(key);
  return it != flags.end() && it->second;
}

long long PageArgs::number(const std::string& key) const {
  auto it = numbers.find(key);
  return it == numbers.end() ? 0 : it->second;
}

PageRegistry& PageRegistry::instance() {
  static PageRegistry r;
  return r;
}

void PageRegistry::add(const std::string& key, PageRegistration registration) {
  // A second add under the same key replaces the earlier registration.
  entries_[key] = std::move(registration);
}

const PageRegistration* PageRegistry::find(const std::string& key) const {
  auto it = entries_.find(key);
  // The pointer refers into the table itself, so it must not be kept past a remove or clear.
  return it == entries_.end() ? nullptr : &it->second;
}

void PageRegistry::remove(const std::string& key) { entries_.erase(key); }

void PageRegistry::clear() { entries_.clear(); }

Gtk::Widget* buildRegisteredPage(const std::string& key, const PageArgs& args) {
  if (const auto* r = PageRegistry::instance().find(key); r && r->build) {
    // An unknown key, a registration without a builder and a builder that returns null all end at
    // the placeholder.
    if (auto* w = r->build(args)) return w;
  }
  return buildRoutePlaceholderPage(key, args);
}

}  // namespace sorvani::app
