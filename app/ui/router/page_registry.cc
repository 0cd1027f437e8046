/*
 * Stores page factories by key and hands routed values to them. Pages read their arguments through
 * accessors that share one lookup, which throws MissingPageArgument naming the kind and the key
 * when the route wrote no such entry.
 */
#include "app/ui/router/page_registry.h"

#include "app/ui/router/route_fallback_pages.h"

namespace sorvani::app {

namespace {

template <class Map>
const typename Map::mapped_type& given(const Map& values, const std::string& key, const char* kind) {
  auto it = values.find(key);
  if (it == values.end())
    throw MissingPageArgument(std::string("the route gives no ") + kind + " page argument \"" + key + "\"");
  return it->second;
}

}  // namespace

std::string PageArgs::text(const std::string& key) const { return given(texts, key, "text"); }

std::optional<std::string> PageArgs::optional(const std::string& key) const {
  return given(optionals, key, "optional");
}

bool PageArgs::flag(const std::string& key) const { return given(flags, key, "flag"); }

long long PageArgs::number(const std::string& key) const { return given(numbers, key, "number"); }

PageRegistry& PageRegistry::instance() {
  static PageRegistry r;
  return r;
}

// A second registration under the same key replaces the first.
void PageRegistry::add(const std::string& key, PageRegistration registration) {
  entries_[key] = std::move(registration);
}

// The pointer refers into the map, so it must not be kept across remove() or clear().
const PageRegistration* PageRegistry::find(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

void PageRegistry::remove(const std::string& key) { entries_.erase(key); }

void PageRegistry::clear() { entries_.clear(); }

// The placeholder covers three cases: no entry, an entry without a build function, and a build
// that returns null.
Gtk::Widget* buildRegisteredPage(const std::string& key, const PageArgs& args) {
  if (const auto* r = PageRegistry::instance().find(key); r && r->build) {
    if (auto* w = r->build(args)) return w;
  }
  return buildRoutePlaceholderPage(key, args);
}

}  // namespace sorvani::app
