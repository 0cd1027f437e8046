/*
 * Builds provider values on demand, caches them as elements and refreshes those affected by a
 * change. Invalidating an element marks it Dirty and its dependents Check; ensureFresh then
 * compares the versions recorded on the dependency edges to decide between keeping and rebuilding.
 * Changes are made inside an Op, and when the outermost Op ends, flush refreshes the elements that
 * have listeners and calls them; the rest wait until read. Elements with autoDispose set and
 * neither listeners nor dependents are removed from an idle callback. elements_ owns the elements,
 * while the edges between them are raw pointers kept in both directions.
 */
#include "sorvani/container/container.h"

#include <glib.h>

#include <algorithm>

namespace sorvani::container {

using detail::BuildState;
using detail::DepKind;
using detail::Element;
using detail::Status;

namespace {
std::string label(const Element& e) { return e.name().empty() ? std::string("<unnamed provider>") : e.name(); }

// Call only from a catch handler: the bare throw rethrows the exception being handled and would
// terminate the program without one.
void logFailure(const char* what) {
  try {
    throw;
  } catch (const std::exception& ex) {
    g_critical("%s: %s", what, ex.what());
  } catch (...) {
    g_critical("%s: unknown error", what);
  }
}
}  // namespace

// ---- Ref ----

BuildState& Ref::live() const {
  auto s = state_.lock();
  if (!s || !s->live) throw DisposedRefError("Ref used after its provider was rebuilt or disposed");
  return *s;  // kept alive by the element (or the running async build)
}

bool Ref::mounted() const noexcept {
  auto s = state_.lock();
  return s && s->live;
}

Container& Ref::container() const { return *live().container; }

void Ref::invalidateSelf() const {
  auto& bs = live();
  Container::Op op(*bs.container);
  bs.container->invalidateElement(*bs.element);
}

void Ref::onDispose(std::function<void()> fn) const { live().element->disposers.push_back(std::move(fn)); }

// ---- Container ----

Container::Op::Op(Container& c) : c(c) { ++c.depth_; }

// Nested Ops raise depth_, so a batch flushes once: invalidating three family members runs one
// flush after the third.
Container::Op::~Op() {
  if (--c.depth_ == 0 && c.needFlush_ && !c.disposing_) c.flush();
}

Container::Container(std::vector<Override> overrides) {
  for (auto& o : overrides) overrides_[o.key] = std::move(o.def);
}

Container::~Container() {
  *alive_ = false;
  // From here on no element is created, no flush starts and no idle disposal check is queued.
  disposing_ = true;
  // Dependents go before what they depend on.
  while (!elements_.empty()) {
    bool progressed = false;
    for (auto it = elements_.begin(); it != elements_.end();) {
      auto& e = *it->second;
      ++it;
      if (e.dependents.empty()) {
        disposeElement(e);
        progressed = true;
      }
    }
    if (!progressed) disposeElement(*elements_.begin()->second);  // a cycle: break it anywhere
  }
}

Element* Container::find(const void* key) const {
  auto it = elements_.find(key);
  return it == elements_.end() ? nullptr : it->second.get();
}

Element& Container::element(const ProviderBase& p) {
  if (auto* e = find(p.key())) return *e;
  if (disposing_) throw ProviderDisposedError("container is being destroyed");
  auto o = overrides_.find(p.key());
  // An override swaps the definition but keeps the original key, so lookups through the original
  // provider find it.
  const auto& def = o != overrides_.end() ? o->second : p.def();
  auto e = def->createElement();
  e->container = this;
  e->key = p.key();
  e->def = def;
  e->seq = nextSeq_++;
  auto* raw = e.get();
  elements_.emplace(p.key(), std::move(e));
  return *raw;
}

Element& Container::fresh(const ProviderBase& p) {
  auto& e = element(p);
  ensureFresh(e);
  return e;
}

bool Container::exists(const ProviderBase& p) const { return find(p.key()) != nullptr; }

void Container::ensureFresh(Element& e) {
  // building is still set when the build of e, directly or through other providers, asks for e
  // again.
  if (e.building) throw ProviderCycleError("provider " + label(e) + " depends on itself");
  if (e.built && e.status == Status::Clean) return;
  if (e.built && e.status == Status::Check) {
    // Rebuild only if something it depends on really changed.
    for (std::size_t i = 0; i < e.deps.size(); ++i) {
      auto dep = e.deps[i];
      ensureFresh(*dep.element);
      // rebuild raises loadVersion, elementChanged raises version. If e saw version 3 and the
      // refreshed dependency is still at 3, e turns Clean without a build; at 4 it is rebuilt.
      auto now = dep.kind == DepKind::Value ? dep.element->version : dep.element->loadVersion;
      if (now != dep.seen) {
        e.status = Status::Dirty;
        break;
      }
    }
    if (e.status == Status::Check) {
      e.status = Status::Clean;
      return;
    }
  }
  rebuild(e);
}

void Container::rebuild(Element& e) {
  if (e.built) runDisposers(e);
  // The build registers its dependencies anew; the old list is kept to find those no longer used.
  auto oldDeps = std::move(e.deps);
  e.deps.clear();
  e.current = std::make_shared<BuildState>();
  e.current->element = &e;
  e.current->container = this;
  e.current->ref = Ref(std::weak_ptr<BuildState>(e.current));
  auto bs = e.current;  // the build may replace e.current (invalidateSelf)
  e.building = true;
  ++e.loadVersion;
  try {
    e.performBuild(bs->ref);
  } catch (...) {
    // Cleared on failure too, or the next read would be reported as a cycle.
    e.building = false;
    throw;
  }
  e.building = false;
  e.built = true;
  if (e.current == bs) e.status = Status::Clean;
  for (auto& d : oldDeps) {
    // Compares elements, not kinds: a dependent can hold two edges of different kinds to one
    // element but is listed in its dependents once.
    bool kept = std::any_of(e.deps.begin(), e.deps.end(), [&](auto& n) { return n.element == d.element; });
    if (!kept) {
      auto& ds = d.element->dependents;
      ds.erase(std::remove(ds.begin(), ds.end(), &e), ds.end());
      scheduleDisposeCheck(*d.element);
    }
  }
}

void Container::runDisposers(Element& e) {
  // Ends the old Ref first, so a dispose callback that uses it gets DisposedRefError.
  if (e.current) e.current->live = false;
  try {
    e.discard();
  } catch (...) {
    logFailure("disposing a provider failed");
  }
  // Moving the list out makes the callbacks run once, though both invalidateElement and the later
  // rebuild come through here. A throwing callback is logged and the rest still run.
  auto fns = std::move(e.disposers);
  e.disposers.clear();
  for (auto& fn : fns) {
    try {
      fn();
    } catch (...) {
      logFailure("dispose callback failed");
    }
  }
}

void Container::addDependency(Element& dependent, Element& dep, DepKind kind) {
  auto seen = kind == DepKind::Value ? dep.version : dep.loadVersion;
  auto it = std::find_if(dependent.deps.begin(), dependent.deps.end(),
                         [&](auto& d) { return d.element == &dep && d.kind == kind; });
  if (it != dependent.deps.end()) {
    it->seen = seen;
  } else {
    dependent.deps.push_back({&dep, seen, kind});
  }
  if (std::find(dep.dependents.begin(), dep.dependents.end(), &dependent) == dep.dependents.end())
    dep.dependents.push_back(&dependent);
}

void Container::propagateCheck(Element& e) {
  for (auto* d : e.dependents) {
    // Only Clean elements change, so Dirty is not weakened to Check, and a cycle or a shared
    // dependent is not walked again.
    if (d->status == Status::Clean) {
      d->status = Status::Check;
      propagateCheck(*d);
    }
  }
}

void Container::invalidate(const ProviderBase& p) {
  Op op(*this);
  if (auto* e = find(p.key())) invalidateElement(*e);
}

void Container::invalidateFamily(const void* family) {
  Op op(*this);
  std::vector<Element*> members;
  for (auto& [k, e] : elements_)
    if (e->def->family == family) members.push_back(e.get());
  std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
  for (auto* e : members) invalidateElement(*e);
}

void Container::invalidateElement(Element& e) {
  if (e.built) runDisposers(e);
  e.status = Status::Dirty;
  propagateCheck(e);
  requestFlush();
}

void Container::elementChanged(Element& e) {
  if (disposing_) return;
  Op op(*this);
  ++e.version;
  propagateCheck(e);
  requestFlush();
}

void Container::requestFlush() { needFlush_ = true; }

async::Subscription Container::subscribe(Element& e, std::function<void(Element&)> fn) {
  auto id = nextListener_++;
  // Starting at the current version means the listener is not called for the value already there.
  e.listeners[id] = detail::Listener{std::move(fn), e.version};
  std::weak_ptr<bool> alive = alive_;
  auto key = e.key;
  auto seq = e.seq;
  // Finds the element by key and seq, not by address: it may be disposed by then, and a new one
  // under the same key has another seq.
  return async::Subscription([this, alive, key, seq, id] {
    auto a = alive.lock();
    if (!a || !*a) return;
    auto* el = find(key);
    if (!el || el->seq != seq) return;
    el->listeners.erase(id);
    scheduleDisposeCheck(*el);
  });
}

void Container::flush() {
  // Holds depth_ above zero so that Ops ending inside builds and listeners don't start a nested
  // flush; their requests set needFlush_ and get another round.
  ++depth_;
  for (int round = 0; needFlush_; ++round) {
    needFlush_ = false;
    if (round == 10000) {
      g_critical("container: listeners keep changing providers; giving up");
      break;
    }
    std::vector<std::pair<const void*, std::uint64_t>> listened;
    for (auto& [k, e] : elements_)
      if (!e->listeners.empty()) listened.emplace_back(k, e->seq);
    // Creation order, whatever order elements_ iterates in.
    std::sort(listened.begin(), listened.end(), [&](auto& a, auto& b) { return a.second < b.second; });
    for (auto& [key, seq] : listened) {
      auto* e = find(key);
      if (!e || e->seq != seq) continue;
      try {
        ensureFresh(*e);
      } catch (...) {
        logFailure("rebuilding a listened provider failed");
        continue;
      }
      std::vector<std::uint64_t> ids;
      for (auto& [id, l] : e->listeners)
        if (l.seen != e->version) ids.push_back(id);
      for (auto id : ids) {
        e = find(key);
        if (!e || e->seq != seq) break;
        auto it = e->listeners.find(id);
        if (it == e->listeners.end()) continue;
        // Recorded before the call: if the listener changes this provider, the version moves on
        // and the next round calls it again. A listener that last saw 2 gets one call for version
        // 5.
        it->second.seen = e->version;
        auto fn = it->second.fn;  // the listener may cancel itself
        try {
          fn(*e);
        } catch (...) {
          logFailure("provider listener failed");
        }
      }
    }
  }
  --depth_;
}

// Waits for idle time so that an element released and picked up again meanwhile survives; the
// callback tests listeners and dependents once more. disposePending keeps it to one queued check.
void Container::scheduleDisposeCheck(Element& e) {
  if (!e.def->options.autoDispose || e.disposePending || disposing_) return;
  if (!e.listeners.empty() || !e.dependents.empty()) return;
  e.disposePending = true;
  struct Check {
    std::weak_ptr<bool> alive;
    Container* c;
    const void* key;
    std::uint64_t seq;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* ck = static_cast<Check*>(data);
        auto a = ck->alive.lock();
        if (!a || !*a) return G_SOURCE_REMOVE;
        auto* el = ck->c->find(ck->key);
        if (!el || el->seq != ck->seq) return G_SOURCE_REMOVE;
        el->disposePending = false;
        if (el->listeners.empty() && el->dependents.empty() && !el->building) {
          Op op(*ck->c);
          ck->c->disposeElement(*el);
        }
        return G_SOURCE_REMOVE;
      },
      new Check{alive_, this, e.key, e.seq}, [](gpointer data) { delete static_cast<Check*>(data); });
}

void Container::disposeElement(Element& e) {
  runDisposers(e);
  e.current.reset();
  try {
    e.teardown();
  } catch (...) {
    logFailure("disposing a provider failed");
  }
  for (auto& d : e.deps) {
    auto& ds = d.element->dependents;
    ds.erase(std::remove(ds.begin(), ds.end(), &e), ds.end());
  }
  // Taken out because e is destroyed below, while its former dependencies still need a dispose
  // check.
  auto deps = std::move(e.deps);
  for (auto* d : e.dependents) {
    // A dependent outliving this (only while the container is torn down, or through a
    // cycle) forgets the edge.
    auto& dd = d->deps;
    dd.erase(std::remove_if(dd.begin(), dd.end(), [&](auto& x) { return x.element == &e; }), dd.end());
    d->status = Status::Dirty;
  }
  auto key = e.key;
  // Leaves elements_ before it is destroyed, so code run by its destructor can't find it there.
  auto node = std::move(elements_.at(key));
  elements_.erase(key);
  node.reset();
  for (auto& d : deps) {
    if (auto* el = find(d.element->key); el == d.element) scheduleDisposeCheck(*el);
  }
}

}  // namespace sorvani::container
