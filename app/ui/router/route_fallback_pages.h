#pragma once
// The route table's own pages: the stand-in for a route no feature registered a page for (the
// table's own tests run without the features; the app registers one for every named route),
// and the bare back page of a result route opened without its result.

#include <string>

namespace Gtk {
class Widget;
}

namespace sorvani::app {

struct PageArgs;

// A plain page that names the route and lists what the table read for it.
Gtk::Widget* buildRoutePlaceholderPage(const std::string& routeName, const PageArgs& args);

// One centred back-arrow button, no text; it goes by name to `hubRouteName`.
Gtk::Widget* buildRouteBackPage(const std::string& hubRouteName);

}  // namespace sorvani::app
