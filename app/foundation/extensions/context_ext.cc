/*
 * Answers what screens ask about language, theme and window size, and re-renders them when
 * language or theme changes. Language is read from the container at each call, while theme and its
 * change events come from the theme controller. A language change reaches listeners only through
 * languageMayHaveChanged, which compares the current code with the last one announced. The width
 * classes all rest on ContextExt::screenSize.
 */
#include "app/foundation/extensions/context_ext.h"

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/app_container.h"
#include "app/foundation/theme/theme_controller.h"

namespace sorvani::app {

AppScope& AppScope::instance() {
  // Allocated once and not deleted, so no destructor runs at process exit while widgets may still
  // hold subscriptions.
  static AppScope* scope = new AppScope();
  return *scope;
}

std::string AppScope::languageCode() const {
  return resolveLanguageCode(appContainer().read(localeProvider).languageCode);
}

const AppLocalizations& AppScope::l10n() const { return lookupAppLocalizations(languageCode()); }

// The last announced code starts as "de", so a first call in German fires nothing, while a first
// call in "fr" does. It is stored before firing, so a listener that calls back in here returns at
// the comparison instead of looping. The 0 is only a signal; listeners ignore it.
void AppScope::languageMayHaveChanged() {
  auto code = languageCode();
  if (code == notified_) return;
  notified_ = code;
  languageChanged_.add(0);
}

async::Subscription AppScope::onLanguageChanged(std::function<void()> fn) {
  return languageChanged_.listen([fn = std::move(fn)](const int&) { fn(); });
}

async::Subscription AppScope::onThemeChanged(std::function<void()> fn) {
  return AppThemeController::instance().onChanged(std::move(fn));
}

const AppLocalizations& ContextExt::l10n(const Gtk::Widget&) { return AppScope::instance().l10n(); }

const AppThemeData& ContextExt::theme(const Gtk::Widget&) { return AppThemeController::instance().current(); }

const TextTheme& ContextExt::textTheme(const Gtk::Widget& widget) { return theme(widget).textTheme; }

// Tries the widget's own window, then the root widget's, then the first on-screen toplevel. With
// none of them the size is 0 x 0, which the width classes read as mobile (0 < 600) with 16 pixels
// of padding.
ScreenSize ContextExt::screenSize(const Gtk::Widget& widget) {
  auto windowOf = [](const Gtk::Widget* w) -> const Gtk::Window* {
    if (!w) return nullptr;
    auto* top = const_cast<Gtk::Widget*>(w)->get_toplevel();
    return top && top->get_is_toplevel() ? dynamic_cast<const Gtk::Window*>(top) : nullptr;
  };
  const Gtk::Window* window = windowOf(&widget);
  if (!window) window = windowOf(AppScope::instance().rootWidget());
  // A page built before it is placed: the app's shown window.
  if (!window) {
    for (auto* top : Gtk::Window::list_toplevels()) {
      // On screen: an offscreen window (a picture drawn off the page) is a toplevel too.
      auto gdk = top->get_window();
      // An unrealized window has no GDK window yet and is skipped.
      if (top->get_visible() && top->get_window_type() == Gtk::WINDOW_TOPLEVEL && gdk &&
          gdk->get_window_type() == Gdk::WINDOW_TOPLEVEL) {
        window = top;
        break;
      }
    }
  }
  if (!window) return {};
  int w = 0, h = 0;
  const_cast<Gtk::Window*>(window)->get_size(w, h);
  return {static_cast<double>(w), static_cast<double>(h)};
}

bool WindowResponsiveExt::isMobile(const Gtk::Widget& w) { return isMobileWidth(ContextExt::screenWidth(w)); }
bool WindowResponsiveExt::isTablet(const Gtk::Widget& w) { return isTabletWidth(ContextExt::screenWidth(w)); }
bool WindowResponsiveExt::isDesktop(const Gtk::Widget& w) { return isDesktopWidth(ContextExt::screenWidth(w)); }
double WindowResponsiveExt::responsiveHorizontalPadding(const Gtk::Widget& w) {
  return responsiveHorizontalPaddingFor(ContextExt::screenWidth(w));
}

namespace {
constexpr const char* kFollowsLanguage = "zr-follows-language-itself";

bool marked(Gtk::Widget& w) {
  // Only single-child containers are searched. A page in a viewport in a scrolled window is found
  // two steps down, but the search stops at a box.
  if (w.get_data(kFollowsLanguage)) return true;
  // A page may come wrapped (a scroller, a frame): the mark sits on the page itself.
  if (auto* bin = dynamic_cast<Gtk::Bin*>(&w); bin && bin->get_child()) return marked(*bin->get_child());
  return false;
}
}  // namespace

void markFollowsLanguageItself(Gtk::Widget& page) { page.set_data(kFollowsLanguage, &page); }

bool followsLanguageItself(Gtk::Widget& page) { return marked(page); }

namespace {
struct AppearanceBinding {
  async::Subscription language, theme;
};
}  // namespace

// The first render comes before subscribing, so if it throws, nothing stays registered. Each
// subscription holds its own copy of `render`: state captured by value is not shared between them.
void bindAppearance(Gtk::Widget& widget, std::function<void()> render) {
  render();
  auto* binding = new AppearanceBinding{AppScope::instance().onLanguageChanged(render),
                                        AppScope::instance().onThemeChanged(render)};
  // The widget's destruction frees the binding and with it both subscriptions, so `render` may
  // capture the widget by plain pointer.
  widget.add_destroy_notify_callback(binding, [](void* data) -> void* {
    delete static_cast<AppearanceBinding*>(data);
    return nullptr;
  });
}

}  // namespace sorvani::app
