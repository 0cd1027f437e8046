/*
 * Matches a path to the chain of routes that serves it, and turns a route name back into a
 * location. matchPath splits the path into segments and tries the table depth first through
 * matchRoute; the first complete match wins, so table order decides between overlapping patterns.
 * locationForName searches the same tree through findNamed, then fills in the pattern it gets
 * back. A match points into the route table, which must therefore outlive it unchanged.
 */
#include <stdexcept>

#include "sorvani/router/route.h"

namespace sorvani::router {

std::string RouteState::pathParameter(const std::string& key) const {
  auto it = pathParameters.find(key);
  return it == pathParameters.end() ? std::string() : it->second;
}

std::string RouteState::queryParameter(const std::string& key) const {
  return optionalQueryParameter(key).value_or(std::string());
}

// Keeps an absent key (none) apart from a key present with empty text, which queryParameter
// merges.
std::optional<std::string> RouteState::optionalQueryParameter(const std::string& key) const {
  auto it = queryParameters.find(key);
  if (it == queryParameters.end()) return std::nullopt;
  return it->second;
}

namespace {

// Runs of slashes count as one and outer ones vanish: "/a//b/" gives "a" and "b", "/" gives no
// segments.
std::vector<std::string> splitSegments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    if (i >= path.size()) break;
    auto j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    out.emplace_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string joinPath(const std::string& base, const std::string& child) {
  if (child.empty()) return base;
  if (!child.empty() && child.front() == '/') return child;
  if (base.empty() || base == "/") return "/" + child;
  return base + "/" + child;
}

// Tries `route` at segment `at`; on success fills `out` (appending) and returns true.
bool matchRoute(const GoRoute& route, const std::vector<std::string>& segs, std::size_t at,
                const std::string& parentMatched, const std::string& parentFull, RouteMatch& out) {
  auto pattern = splitSegments(route.path);
  // Keeps segs[at + k] within bounds below.
  if (at + pattern.size() > segs.size()) return false;
  Params params;
  std::string matched = parentMatched.empty() ? std::string() : parentMatched;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    const std::string& p = pattern[k];
    const std::string& s = segs[at + k];
    if (!p.empty() && p.front() == ':') {
      // Decoded only after the split, so an encoded slash stays inside its value; the matched
      // location keeps the segment as written.
      params[p.substr(1)] = decodeComponent(s);
    } else if (p != s) {
      return false;
    }
  }
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    matched += "/" + segs[at + k];
  }
  if (matched.empty()) matched = "/";
  std::string full = joinPath(parentFull, route.path);
  std::size_t next = at + pattern.size();

  // Runs only once the whole path is known to fit, so a failed attempt leaves `out` untouched.
  auto push = [&] {
    out.chain.push_back(&route);
    out.matchedLocations.push_back(matched);
    out.fullPaths.push_back(full);
    for (auto& [k, v] : params) out.pathParameters[k] = v;
  };
  if (next == segs.size()) {
    push();
    return true;
  }
  // For "/exams/:module" with child "config" on "/exams/b1/config", next is 2 and the child takes
  // the last segment; the matched locations are "/exams/b1" and "/exams/b1/config".
  for (const auto& child : route.routes) {
    RouteMatch sub;
    // A "/" parent is passed as empty text, or the child's location would begin with "//".
    if (matchRoute(child, segs, next, matched == "/" ? std::string() : matched, full, sub)) {
      push();
      for (std::size_t k = 0; k < sub.chain.size(); ++k) {
        out.chain.push_back(sub.chain[k]);
        out.matchedLocations.push_back(sub.matchedLocations[k]);
        out.fullPaths.push_back(sub.fullPaths[k]);
      }
      // Copied after the parent's own, so on a shared name the deeper route's value wins.
      for (auto& [k, v] : sub.pathParameters) out.pathParameters[k] = v;
      return true;
    }
  }
  return false;
}

// Searches parent before children and writes fullOut only on a hit.
const GoRoute* findNamed(const GoRoute& route, const std::string& name, const std::string& base, std::string& fullOut) {
  std::string full = joinPath(base, route.path);
  if (route.name && *route.name == name) {
    fullOut = full;
    return &route;
  }
  for (const auto& child : route.routes) {
    if (auto* r = findNamed(child, name, full, fullOut)) return r;
  }
  return nullptr;
}

}  // namespace

RouteMatch matchPath(const std::vector<RouteBase>& routes, const std::string& rawPath) {
  auto segs = splitSegments(normalizePath(rawPath));
  for (const auto& base : routes) {
    if (const auto* go = std::get_if<GoRoute>(&base)) {
      RouteMatch m;
      if (matchRoute(*go, segs, 0, "", "", m)) return m;
    } else {
      const auto& shell = std::get<StatefulShellRoute>(base);
      // A shell adds no path of its own, so its branches' routes match from segment 0.
      for (std::size_t b = 0; b < shell.branches.size(); ++b) {
        for (const auto& r : shell.branches[b].routes) {
          RouteMatch m;
          if (matchRoute(r, segs, 0, "", "", m)) {
            m.shell = &shell;
            m.branch = static_cast<int>(b);
            return m;
          }
        }
      }
    }
  }
  return {};
}

std::string locationForName(const std::vector<RouteBase>& routes, const std::string& name, const Params& pathParameters,
                            const Params& queryParameters) {
  std::string full;
  const GoRoute* found = nullptr;
  for (const auto& base : routes) {
    if (const auto* go = std::get_if<GoRoute>(&base)) {
      found = findNamed(*go, name, "", full);
    } else {
      for (const auto& br : std::get<StatefulShellRoute>(base).branches) {
        for (const auto& r : br.routes) {
          found = findNamed(r, name, "", full);
          // Must stop here, as the next search would overwrite the hit with null.
          if (found) break;
        }
        if (found) break;
      }
    }
    if (found) break;
  }
  if (!found) throw std::invalid_argument("no route named " + name);
  std::string path;
  for (const auto& seg : splitSegments(full)) {
    if (!seg.empty() && seg.front() == ':') {
      auto it = pathParameters.find(seg.substr(1));
      if (it == pathParameters.end()) {
        throw std::invalid_argument("route " + name + " needs the parameter " + seg.substr(1));
      }
      // Encoding keeps a value such as "a/b" in one segment, "a%2Fb", which matchRoute decodes
      // again.
      path += "/" + encodeComponent(it->second);
    } else {
      path += "/" + seg;
    }
  }
  if (path.empty()) path = "/";
  return buildLocation(path, queryParameters);
}

std::string branchDefaultLocation(const ShellBranch& branch) {
  if (branch.initialLocation) return *branch.initialLocation;
  if (branch.routes.empty()) return "/";
  // Returned as written, with no parameters filled in; a branch whose first route has a ':'
  // segment needs an initialLocation.
  return branch.routes.front().path;
}

}  // namespace sorvani::router
