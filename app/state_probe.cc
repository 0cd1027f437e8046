#include "app/state_probe.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/models/logging/log.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_snack_bar_card.h"
#include "sorvani/router/router_view.h"

// Last: Xlib's macros (None, Success, ...) would clash with names in the headers above.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace sorvani::app {

namespace {

using Json = nlohmann::ordered_json;

// Input barrier: the driver changes this property on the app's window after its input; the
// X server delivers that change after the input, so once the app has counted it and its
// event queue is empty, the input has been handled.
unsigned long gSyncs = 0;

GdkFilterReturn syncFilter(GdkXEvent* xevent, GdkEvent*, gpointer) {
#ifdef GDK_WINDOWING_X11
  auto* xev = static_cast<XEvent*>(xevent);
  if (xev->type == PropertyNotify && xev->xproperty.state == PropertyNewValue &&
      xev->xproperty.atom == gdk_x11_get_xatom_by_name("_SORVANI_INPUT_SYNC"))
    ++gSyncs;
#else
  (void)xevent;
#endif
  return GDK_FILTER_CONTINUE;
}

// Button presses and releases the app has dispatched. The window manager may hold the pointer
// (its click-to-focus grab) while the keyboard's events pass: the driver waits for a click to
// arrive here before it types.
unsigned long gButtons = 0;

void countingEventHandler(GdkEvent* event, gpointer) {
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) ++gButtons;
  gtk_main_do_event(event);
}

// What reached which widget, newest last: presses, clicks, switches, link activations.
std::deque<Json> gEvents;
unsigned long gSeq = 0;

std::string refOf(GtkWidget* w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(w));
  return buf;
}

std::string accessibleName(GtkWidget* w) {
  AtkObject* a = gtk_widget_get_accessible(w);
  const char* n = a ? atk_object_get_name(a) : nullptr;
  return n ? n : "";
}

std::string roleName(GtkWidget* w) {
  AtkObject* a = gtk_widget_get_accessible(w);
  return a ? atk_role_get_name(atk_object_get_role(a)) : "";
}

void record(const char* signal, GtkWidget* w) {
  Json e;
  e["seq"] = ++gSeq;
  e["signal"] = signal;
  e["ref"] = refOf(w);
  e["id"] = gtk_widget_get_name(w);
  e["name"] = accessibleName(w);
  e["type"] = G_OBJECT_TYPE_NAME(w);
  gEvents.push_back(std::move(e));
  while (gEvents.size() > 400) gEvents.pop_front();
}

gboolean eventHook(GSignalInvocationHint* hint, guint n, const GValue* values, gpointer) {
  if (n == 0 || !G_VALUE_HOLDS_OBJECT(&values[0])) return TRUE;
  auto* w = GTK_WIDGET(g_value_get_object(&values[0]));
  GSignalQuery q;
  g_signal_query(hint->signal_id, &q);
  if (q.signal_name) record(q.signal_name, w);
  return TRUE;
}

void hook(GType type, const char* signal) {
  g_type_class_unref(g_type_class_ref(type));
  guint id = g_signal_lookup(signal, type);
  if (id) g_signal_add_emission_hook(id, 0, eventHook, nullptr, nullptr);
}

GtkWidget* appToplevel() {
  auto* view = router::RouterView::root();
  if (!view) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view->gobj()));
  return gtk_widget_is_toplevel(top) ? top : nullptr;
}

struct Origin {
  int x = 0, y = 0;
};

Origin originOf(GtkWidget* top) {
  Origin o;
  if (GdkWindow* win = gtk_widget_get_window(top)) gdk_window_get_origin(win, &o.x, &o.y);
  return o;
}

Json rectJson(const GdkRectangle& r) { return Json{{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}; }

// The widget's rectangle in root coordinates, and the part of it that its ancestors
// (viewports, scrolled windows, the window) leave visible.
bool geometry(GtkWidget* w, GtkWidget* top, Origin o, GdkRectangle& full, GdkRectangle& visible) {
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y)) return false;
  full = {o.x + x, o.y + y, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
  visible = full;
  for (GtkWidget* p = gtk_widget_get_parent(w); p; p = gtk_widget_get_parent(p)) {
    int px = 0, py = 0;
    if (!gtk_widget_translate_coordinates(p, top, 0, 0, &px, &py)) continue;
    GdkRectangle pr{o.x + px, o.y + py, gtk_widget_get_allocated_width(p), gtk_widget_get_allocated_height(p)};
    if (!gdk_rectangle_intersect(&visible, &pr, &visible)) {
      visible = {full.x, full.y, 0, 0};
      break;
    }
  }
  return true;
}

GtkWidget* scrollerOf(GtkWidget* w) {
  for (GtkWidget* p = gtk_widget_get_parent(w); p; p = gtk_widget_get_parent(p))
    if (GTK_IS_SCROLLED_WINDOW(p)) return p;
  return nullptr;
}

// Where a control lives: "page" (the routed page), "chrome" (the shell's sidebar and bars
// around it), "overlay" (snack bars and other cards above everything) or "frame" (banners
// of the app frame).
std::string areaOf(GtkWidget* w) {
  bool inShell = false;
  for (GtkWidget* p = w; p; p = gtk_widget_get_parent(p)) {
    const std::string name = gtk_widget_get_name(p);
    if (name == "shell-branches") return "page";
    if (name == "zr-app-shell") inShell = true;
    if (name == "zr-snack-bar") return "overlay";
  }
  if (inShell) return "chrome";
  auto* view = router::RouterView::root();
  Gtk::Widget* page = view ? view->visiblePage() : nullptr;
  if (page && (w == GTK_WIDGET(page->gobj()) || gtk_widget_is_ancestor(w, GTK_WIDGET(page->gobj())))) return "page";
  return "frame";
}

bool isControl(GtkWidget* w) {
  // Scroll bars are left out: the tests scroll with the wheel.
  if (GTK_IS_SCROLLBAR(w)) return false;
  return GTK_IS_BUTTON(w) || GTK_IS_ENTRY(w) || GTK_IS_SWITCH(w) || GTK_IS_RANGE(w) || GTK_IS_COMBO_BOX(w) ||
         GTK_IS_TEXT_VIEW(w) || GTK_IS_MENU_ITEM(w) ||
         // Scrolled windows and viewports only pass the focus on; labels are texts.
         (gtk_widget_get_can_focus(w) && !GTK_IS_WINDOW(w) && !GTK_IS_LABEL(w) && !GTK_IS_SCROLLED_WINDOW(w) &&
          !GTK_IS_VIEWPORT(w));
}

std::string hex(const GdkRGBA& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(c.red * 255 + 0.5), int(c.green * 255 + 0.5),
                int(c.blue * 255 + 0.5));
  return buf;
}

struct Walk {
  GtkWidget* top;
  Origin origin;
  Json controls = Json::array();
  Json texts = Json::array();
  const char* area = nullptr;  // set for the walk of an open pop-up menu or dialog
};

Json describe(GtkWidget* w, Walk& walk, const GdkRectangle& full, const GdkRectangle& visible) {
  Json c;
  c["ref"] = refOf(w);
  c["id"] = gtk_widget_get_name(w);
  c["name"] = accessibleName(w);
  c["role"] = roleName(w);
  c["type"] = G_OBJECT_TYPE_NAME(w);
  c["rect"] = rectJson(full);
  c["visible"] = rectJson(visible);
  c["sensitive"] = static_cast<bool>(gtk_widget_is_sensitive(w));
  c["focusable"] = static_cast<bool>(gtk_widget_get_can_focus(w));
  c["focused"] = static_cast<bool>(gtk_widget_has_focus(w));
  if (GTK_IS_ENTRY(w)) {
    c["text"] = gtk_entry_get_text(GTK_ENTRY(w));
  } else if (GTK_IS_BUTTON(w)) {
    const char* l = gtk_button_get_label(GTK_BUTTON(w));
    c["text"] = l ? l : "";
  } else if (GTK_IS_TEXT_VIEW(w)) {
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(b, &start, &end);
    gchar* t = gtk_text_buffer_get_text(b, &start, &end, FALSE);
    c["text"] = t ? t : "";
    g_free(t);
  }
  if (GTK_IS_TOGGLE_BUTTON(w)) c["active"] = static_cast<bool>(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)));
  if (GTK_IS_SWITCH(w)) c["active"] = static_cast<bool>(gtk_switch_get_active(GTK_SWITCH(w)));
  c["area"] = walk.area ? walk.area : areaOf(w);
  if (GtkWidget* s = scrollerOf(w)) {
    GdkRectangle sf, sv;
    if (geometry(s, walk.top, walk.origin, sf, sv)) c["scroller"] = rectJson(sv);
  }
  return c;
}

void walkTree(GtkWidget* w, Walk& walk) {
  if (!gtk_widget_is_drawable(w)) return;
  GdkRectangle full, visible;
  if (gtk_widget_get_allocated_width(w) > 1 && geometry(w, walk.top, walk.origin, full, visible)) {
    if (isControl(w)) walk.controls.push_back(describe(w, walk, full, visible));
    if (GTK_IS_LABEL(w)) {
      const char* t = gtk_label_get_text(GTK_LABEL(w));
      if (t && *t) {
        GdkRGBA fg;
        GtkStyleContext* sc = gtk_widget_get_style_context(w);
        gtk_style_context_get_color(sc, gtk_style_context_get_state(sc), &fg);
        // Where the glyphs are: the label's layout inside its allocation.
        int lx = 0, ly = 0;
        gtk_label_get_layout_offsets(GTK_LABEL(w), &lx, &ly);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(w)), &ink, &logical);
        int ax = 0, ay = 0;
        gtk_widget_translate_coordinates(w, walk.top, 0, 0, &ax, &ay);
        // Layout offsets are in the coordinates of the label's window; bring them to the label.
        GtkAllocation alloc;
        gtk_widget_get_allocation(w, &alloc);
        if (!gtk_widget_get_has_window(w)) {
          lx -= alloc.x;
          ly -= alloc.y;
        }
        GdkRectangle glyphs{walk.origin.x + ax + lx + logical.x, walk.origin.y + ay + ly + logical.y, logical.width,
                            logical.height};
        Json t2;
        t2["ref"] = refOf(w);
        t2["id"] = gtk_widget_get_name(w);
        t2["text"] = t;
        t2["rect"] = rectJson(full);
        t2["visible"] = rectJson(visible);
        t2["glyphs"] = rectJson(glyphs);
        // Shown shortened with an ellipsis.
        t2["cut"] = static_cast<bool>(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(w))));
        // The text of each laid-out line: where the label breaks.
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(w));
        const char* laid = pango_layout_get_text(layout);
        Json lines = Json::array();
        for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
          const auto* line = static_cast<PangoLayoutLine*>(l->data);
          lines.push_back(std::string(laid + line->start_index, static_cast<std::size_t>(line->length)));
        }
        t2["lines"] = std::move(lines);
        t2["color"] = hex(fg);
        t2["area"] = walk.area ? walk.area : areaOf(w);
        t2["alpha"] = fg.alpha * gtk_widget_get_opacity(w);
        walk.texts.push_back(std::move(t2));
      }
    }
  }
  if (GTK_IS_CONTAINER(w)) {
    gtk_container_forall(
        GTK_CONTAINER(w), [](GtkWidget* child, gpointer data) { walkTree(child, *static_cast<Walk*>(data)); }, &walk);
  }
}

Json chainOf(GtkWidget* w) {
  Json chain = Json::array();
  for (; w; w = gtk_widget_get_parent(w))
    chain.push_back(Json{{"ref", refOf(w)}, {"id", gtk_widget_get_name(w)}, {"type", G_OBJECT_TYPE_NAME(w)}});
  return chain;
}

Json stateJson() {
  Json s;
  auto* view = router::RouterView::root();
  s["route"] = view ? view->router().location() : "";
  Gtk::Widget* page = view ? view->visiblePage() : nullptr;
  s["page"] = page ? gtk_widget_get_name(GTK_WIDGET(page->gobj())) : "";
  GtkWidget* top = appToplevel();
  if (!top) return s;
  GtkWindow* window = GTK_WINDOW(top);
  Origin o = originOf(top);
  Json win;
#ifdef GDK_WINDOWING_X11
  if (GdkWindow* gw = gtk_widget_get_window(top); gw && GDK_IS_X11_WINDOW(gw))
    win["xid"] = static_cast<unsigned long>(gdk_x11_window_get_xid(gw));
#endif
  win["x"] = o.x;
  win["y"] = o.y;
  win["w"] = gtk_widget_get_allocated_width(top);
  win["h"] = gtk_widget_get_allocated_height(top);
  win["active"] = static_cast<bool>(gtk_window_is_active(window));
  s["window"] = win;
  GtkWidget* focus = gtk_window_get_focus(window);
  s["focus"] = focus ? Json{{"ref", refOf(focus)},
                            {"id", gtk_widget_get_name(focus)},
                            {"name", accessibleName(focus)},
                            {"type", G_OBJECT_TYPE_NAME(focus)},
                            {"hasFocus", static_cast<bool>(gtk_widget_has_focus(focus))},
                            {"drawable", static_cast<bool>(gtk_widget_is_drawable(focus))},
                            {"area", areaOf(focus)}}
                     : Json();
  Walk walk{top, o};
  walkTree(top, walk);
  // Open pop-up menus (a drop-down's choices) and the window's dialogs are windows of their
  // own: their controls join the others in the area "popup" or "dialog", in root coordinates.
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    if (w == top || !gtk_widget_get_mapped(w)) continue;
    const bool menu =
        gtk_window_get_window_type(GTK_WINDOW(w)) == GTK_WINDOW_POPUP && GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(w)));
    const bool dialog = GTK_IS_DIALOG(w) && gtk_window_get_transient_for(GTK_WINDOW(w)) == GTK_WINDOW(top);
    if (!menu && !dialog) continue;
    Walk popup{w, originOf(w)};
    popup.area = menu ? "popup" : "dialog";
    walkTree(w, popup);
    for (auto& c : popup.controls) walk.controls.push_back(std::move(c));
    for (auto& t : popup.texts) walk.texts.push_back(std::move(t));
  }
  g_list_free(tops);
  s["controls"] = std::move(walk.controls);
  s["texts"] = std::move(walk.texts);
  auto* card = ZrSnackBar::current();
  s["snack"] = card ? card->props().message : "";
  if (card) {
    GdkRectangle full, visible;
    if (geometry(GTK_WIDGET(card->gobj()), top, o, full, visible)) s["snackRect"] = rectJson(full);
  }
  return s;
}

// The widget owning the innermost window under the pointer, and its ancestors.
Json hitJson() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  Json h;
  if (!pointer) return h;
  int wx = 0, wy = 0;
  GdkWindow* win = gdk_device_get_window_at_position(pointer, &wx, &wy);
  gpointer owner = nullptr;
  if (win) gdk_window_get_user_data(win, &owner);
  h["chain"] = owner ? chainOf(GTK_WIDGET(owner)) : Json::array();
  return h;
}

// The innermost shown widgets whose minimum width is over `limit`, with their children's:
// where a page that cannot be made narrow gets its width from.
void widest(GtkWidget* w, int limit, Json& out) {
  if (!gtk_widget_get_visible(w)) return;
  int min = 0, nat = 0;
  gtk_widget_get_preferred_width(w, &min, &nat);
  if (min <= limit) return;
  std::vector<GtkWidget*> kids;
  if (GTK_IS_CONTAINER(w)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l; l = l->next) kids.push_back(GTK_WIDGET(l->data));
    g_list_free(children);
  }
  int widestKid = 0;
  Json kidsJson = Json::array();
  for (auto* k : kids) {
    if (!gtk_widget_get_visible(k)) continue;
    int kmin = 0, knat = 0;
    gtk_widget_get_preferred_width(k, &kmin, &knat);
    widestKid = std::max(widestKid, kmin);
    kidsJson.push_back(Json{{"type", G_OBJECT_TYPE_NAME(k)}, {"id", gtk_widget_get_name(k)}, {"min", kmin}});
  }
  const auto before = out.size();
  for (auto* k : kids) widest(k, limit, out);
  // Reported where the width is made: no child as wide, or children side by side (more
  // than margins over the widest child).
  if (out.size() != before && min <= widestKid + 48) return;
  int rw = 0, rh = 0;
  gtk_widget_get_size_request(w, &rw, &rh);
  Json entry{{"type", G_OBJECT_TYPE_NAME(w)},
             {"id", gtk_widget_get_name(w)},
             {"name", accessibleName(w)},
             {"min", min},
             {"request", rw},
             {"children", std::move(kidsJson)}};
  if (GTK_IS_LABEL(w)) entry["text"] = gtk_label_get_text(GTK_LABEL(w));
  out.push_back(std::move(entry));
}

// From the window down, always into the child with the largest minimum width (or height).
Json widthPath(bool height) {
  Json path = Json::array();
  for (GtkWidget* w = appToplevel(); w;) {
    int min = 0, nat = 0;
    if (height) gtk_widget_get_preferred_height(w, &min, &nat);
    else gtk_widget_get_preferred_width(w, &min, &nat);
    Json node{{"type", G_OBJECT_TYPE_NAME(w)}, {"id", gtk_widget_get_name(w)}, {"min", min}};
    std::string classes;
    GList* cl = gtk_style_context_list_classes(gtk_widget_get_style_context(w));
    for (GList* l = cl; l; l = l->next) classes += std::string(static_cast<const char*>(l->data)) + " ";
    g_list_free(cl);
    node["classes"] = classes;
    if (GTK_IS_LABEL(w)) node["text"] = gtk_label_get_text(GTK_LABEL(w));
    path.push_back(std::move(node));
    GtkWidget* next = nullptr;
    int best = -1;
    if (GTK_IS_CONTAINER(w)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(w));
      for (GList* l = children; l; l = l->next) {
        auto* k = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(k)) continue;
        int kmin = 0, knat = 0;
        if (height) gtk_widget_get_preferred_height(k, &kmin, &knat);
        else gtk_widget_get_preferred_width(k, &kmin, &knat);
        if (kmin > best) best = kmin, next = k;
      }
      g_list_free(children);
    }
    w = next;
  }
  return path;
}

// When the first page shown was first whole: each of its texts and buttons drawn at full
// opacity (an entrance may still be moving them), and how many painted frames showed it
// before that. Checked after each painted frame until it holds; 0 until then.
gint64 gWholeAtUs = 0;
int gFadedFrames = 0;
std::string gWholeRoute;
gulong gAfterPaint = 0;

struct WholeWalk {
  int parts = 0;
  bool faded = false;
};

void walkWhole(GtkWidget* w, double opacity, WholeWalk& walk) {
  if (!gtk_widget_is_drawable(w)) return;
  opacity *= gtk_widget_get_opacity(w);
  const bool text = GTK_IS_LABEL(w) && *gtk_label_get_text(GTK_LABEL(w));
  if ((text || GTK_IS_BUTTON(w)) && gtk_widget_get_allocated_width(w) > 1) {
    ++walk.parts;
    if (opacity < 0.999) walk.faded = true;
  }
  if (!GTK_IS_CONTAINER(w)) return;
  struct Down {
    double opacity;
    WholeWalk* walk;
  } down{opacity, &walk};
  gtk_container_forall(
      GTK_CONTAINER(w),
      [](GtkWidget* child, gpointer data) {
        auto* d = static_cast<Down*>(data);
        walkWhole(child, d->opacity, *d->walk);
      },
      &down);
}

void onAfterPaint(GdkFrameClock* clock, gpointer) {
  auto* view = router::RouterView::root();
  Gtk::Widget* page = view ? view->visiblePage() : nullptr;
  if (!page) return;
  GtkWidget* w = GTK_WIDGET(page->gobj());
  double above = 1;
  for (GtkWidget* p = gtk_widget_get_parent(w); p; p = gtk_widget_get_parent(p)) above *= gtk_widget_get_opacity(p);
  WholeWalk walk;
  walkWhole(w, above, walk);
  if (walk.parts == 0) return;
  if (walk.faded) {
    ++gFadedFrames;
    return;
  }
  gWholeAtUs = g_get_monotonic_time();
  gWholeRoute = view->router().location();
  g_signal_handler_disconnect(clock, gAfterPaint);
  gAfterPaint = 0;
}

void watchWholeOn(GtkWidget* top) {
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(top)) {
    gAfterPaint = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), nullptr);
    return;
  }
  g_signal_connect(top, "realize", G_CALLBACK(+[](GtkWidget* t, gpointer) {
                     if (!gAfterPaint && !gWholeAtUs) watchWholeOn(t);
                   }),
                   nullptr);
}

Json wholeJson() {
  if (!gWholeAtUs) return Json{{"whole", nullptr}};
  return Json{{"whole", gWholeAtUs}, {"route", gWholeRoute}, {"fadedFrames", gFadedFrames}};
}

// The process's memory: what malloc has handed out and holds free, and the resident set.
Json memoryJson() {
  const struct mallinfo2 mi = mallinfo2();
  long rssKb = -1;
  std::ifstream status("/proc/self/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmRSS:", 0) == 0) rssKb = std::stol(l.substr(6));
  return Json{{"heapInUse", mi.uordblks + mi.hblkhd}, {"heapFree", mi.fordblks}, {"rssKb", rssKb}};
}

// The widgets a page maps, internal children (a button's label, a scrolled window's bars)
// included: what a switch to it lays out and draws.
int mappedWidgets(GtkWidget* w) {
  if (!gtk_widget_get_mapped(w)) return 0;
  int n = 1;
  if (GTK_IS_CONTAINER(w)) {
    gtk_container_forall(
        GTK_CONTAINER(w), [](GtkWidget* child, gpointer total) { *static_cast<int*>(total) += mappedWidgets(child); },
        &n);
  }
  return n;
}

Json widgetsJson() {
  auto* view = router::RouterView::root();
  Gtk::Widget* page = view ? view->visiblePage() : nullptr;
  if (!page) return Json{{"mapped", nullptr}};
  return Json{{"mapped", mappedWidgets(GTK_WIDGET(page->gobj()))}, {"route", view->router().location()}};
}

Json answer(const std::string& line) {
  try {
    if (line == "state") return stateJson();
    if (line == "hit") return hitJson();
    if (line.rfind("wide ", 0) == 0) {
      Json out = Json::array();
      if (GtkWidget* top = appToplevel()) widest(top, std::stoi(line.substr(5)), out);
      return Json{{"wide", std::move(out)}};
    }
    if (line == "widthpath") return Json{{"path", widthPath(false)}};
    if (line == "heightpath") return Json{{"path", widthPath(true)}};
    if (line == "memory") return memoryJson();
    if (line == "whole") return wholeJson();
    if (line == "widgets") return widgetsJson();
    if (line == "idle")
      return Json{{"syncs", gSyncs}, {"pending", static_cast<bool>(gdk_events_pending())}, {"buttons", gButtons}};
    if (line == "events") {
      Json list = Json::array();
      for (const auto& e : gEvents) list.push_back(e);
      return Json{{"events", std::move(list)}, {"seq", gSeq}};
    }
    return Json{{"error", "unknown request"}};
  } catch (const std::exception& e) {
    return Json{{"error", e.what()}};
  }
}

struct Connection {
  GSocketConnection* conn;
  GDataInputStream* in;
};

void readNext(Connection* c);

void onLine(GObject* src, GAsyncResult* res, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  gsize n = 0;
  gchar* line = g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(src), res, &n, nullptr);
  if (!line) {
    g_object_unref(c->in);
    g_object_unref(c->conn);
    delete c;
    return;
  }
  std::string reply = answer(std::string(line, n)).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  g_free(line);
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(c->conn));
  // Replies are small and the test reads them at once; a blocking write keeps the order simple.
  g_output_stream_write_all(out, reply.data(), reply.size(), nullptr, nullptr, nullptr);
  readNext(c);
}

void readNext(Connection* c) { g_data_input_stream_read_line_async(c->in, G_PRIORITY_DEFAULT, nullptr, onLine, c); }

gboolean onIncoming(GSocketService*, GSocketConnection* conn, GObject*, gpointer) {
  auto* c = new Connection{G_SOCKET_CONNECTION(g_object_ref(conn)),
                           g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(conn)))};
  readNext(c);
  return TRUE;
}

}  // namespace

void startStateProbeIfAsked() {
  const char* path = g_getenv("SORVANI_STATE_PROBE");
  if (!path || !*path) return;
  gdk_window_add_filter(nullptr, syncFilter, nullptr);
  gdk_event_handler_set(countingEventHandler, nullptr, nullptr);
  hook(GTK_TYPE_WIDGET, "button-press-event");
  hook(GTK_TYPE_WIDGET, "button-release-event");
  hook(GTK_TYPE_WIDGET, "scroll-event");
  hook(GTK_TYPE_BUTTON, "clicked");
  hook(GTK_TYPE_SWITCH, "state-set");
  hook(GTK_TYPE_LABEL, "activate-link");
  GSocketService* service = g_socket_service_new();
  GSocketAddress* addr = g_unix_socket_address_new(path);
  GError* error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), addr, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT,
                                     nullptr, nullptr, &error)) {
    log::warning("state probe", std::string("cannot listen on ") + path + ": " + error->message);
    g_error_free(error);
    g_object_unref(addr);
    g_object_unref(service);
    return;
  }
  g_object_unref(addr);
  g_signal_connect(service, "incoming", G_CALLBACK(onIncoming), nullptr);
  g_socket_service_start(service);
  // The service lives as long as the process.
  if (auto* view = router::RouterView::root()) watchWholeOn(gtk_widget_get_toplevel(GTK_WIDGET(view->gobj())));
}

}  // namespace sorvani::app
