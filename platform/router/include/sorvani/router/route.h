#pragma once
// The route table's vocabulary: routes, shell branches, the state a page is built from.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sorvani/async/task.h"
#include "sorvani/router/uri.h"

namespace Gtk {
class Widget;
}

namespace sorvani::router {

// What a page is built from. One per page: uri, query and extra are those of the whole
// navigation; name, fullPath and matchedLocation those of the route that builds the page.
struct RouteState {
  std::string uri;              // the location navigated to, query included
  std::string path;             // its path, without query
  std::string matchedLocation;  // the part of the path this route matched (params filled in)
  std::string fullPath;         // the route's pattern, e.g. "/exams/:module/:teilId/config"
  std::optional<std::string> name;
  Params pathParameters;
  Params queryParameters;
  std::any extra;
  std::optional<std::string> error;  // set on the error page

  // Absent values read as the empty text.
  std::string pathParameter(const std::string& key) const;
  std::string queryParameter(const std::string& key) const;
  std::optional<std::string> optionalQueryParameter(const std::string& key) const;
  template <class T>
  const T* extraAs() const {
    return std::any_cast<T>(&extra);
  }
};

// Builds a page widget. The widget should be Gtk::manage'd; the view deletes it when the page
// leaves its stack.
using WidgetFactory = std::function<Gtk::Widget*()>;

struct Page {
  std::optional<std::string> key;  // an explicit identity; a different key is a new page
  WidgetFactory build;
};

using PageBuilder = std::function<Page(const RouteState&)>;
// A route's own redirect: a new location, or none to stay.
using RouteRedirect = std::function<std::optional<std::string>(const RouteState&)>;
// The global redirect, run before every navigation and every hop of a redirect chain.
using GlobalRedirect = std::function<async::Task<std::optional<std::string>>(RouteState)>;

// Convenience for routes whose page has no explicit key.
inline PageBuilder plainPage(std::function<Gtk::Widget*(const RouteState&)> build) {
  return [build = std::move(build)](const RouteState& s) {
    return Page{std::nullopt, [build, s] { return build(s); }};
  };
}

struct GoRoute {
  std::string path;  // absolute at the top, relative ("config", ":id") under a parent
  std::optional<std::string> name;
  PageBuilder builder;     // empty for redirect-only routes
  RouteRedirect redirect;  // optional
  std::vector<GoRoute> routes;
};

class StatefulNavigationShell;
using ShellBuilder = std::function<Gtk::Widget*(StatefulNavigationShell&, const RouteState&)>;

struct ShellBranch {
  std::vector<GoRoute> routes;
  std::optional<std::string> initialLocation;  // default: the first route's path
};

struct StatefulShellRoute {
  std::vector<ShellBranch> branches;
  ShellBuilder builder;
};

using RouteBase = std::variant<GoRoute, StatefulShellRoute>;

// The outcome of matching a path against the table.
struct RouteMatch {
  std::vector<const GoRoute*> chain;          // ancestors first, the leaf last
  std::vector<std::string> matchedLocations;  // one per chain element
  std::vector<std::string> fullPaths;         // one per chain element
  Params pathParameters;
  const StatefulShellRoute* shell = nullptr;
  int branch = -1;  // the shell branch, when inside the shell

  bool empty() const { return chain.empty(); }
  const GoRoute& leaf() const { return *chain.back(); }
};

// Matches `path` (no query) against the routes in order; an empty match when none fits.
RouteMatch matchPath(const std::vector<RouteBase>& routes, const std::string& path);

// The location of a named route with its parameters filled in and the query appended.
// Throws std::invalid_argument for an unknown name or a missing parameter.
std::string locationForName(const std::vector<RouteBase>& routes, const std::string& name, const Params& pathParameters,
                            const Params& queryParameters);

// The default location of a branch: its initial location or its first route's path.
std::string branchDefaultLocation(const ShellBranch& branch);

}  // namespace sorvani::router
