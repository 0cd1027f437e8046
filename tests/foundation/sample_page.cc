/*
 * Builds one page of sample widgets whose look and texts follow the running app. Widgets are put
 * together once in buildSamplePage, with a round gradient tile and pictures supplied by two local
 * helpers. What can change later goes through bindAppearance: the tile asks for a redraw, the page
 * sets its translated texts again. The widgets are managed, so each one belongs to the container
 * it is packed into, and the page itself to whoever adds it.
 */
#include "sample_page.h"

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/bundle_paths.h"
#include "app/foundation/theme/zr_app_gradients.h"

namespace sorvani::app::preview {

namespace {

Gtk::Widget* gradientTile() {
  auto* area = Gtk::manage(new Gtk::DrawingArea());
  area->set_size_request(72, 72);
  // The theme is looked up on each draw instead of being captured, so a redraw is enough to show
  // new colours. Without the gradient extension no stops are added, and cairo paints such a
  // gradient as fully transparent.
  area->signal_draw().connect([area](const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto* g = ContextExt::theme(*area).extension<ZrAppGradients>();
    double w = area->get_allocated_width(), h = area->get_allocated_height();
    auto grad = Cairo::LinearGradient::create(0, 0, w, h);
    if (g) {
      const auto& colors = g->brandGradient.colors;
      for (std::size_t i = 0; i < colors.size(); ++i) {
        // Stops are spread evenly: three colours land at 0, 0.5 and 1. A single colour is put at
        // 0, since dividing by size - 1 would be 0 / 0.
        grad->add_color_stop_rgba(colors.size() > 1 ? double(i) / (colors.size() - 1) : 0, colors[i].red() / 255.0,
                                  colors[i].green() / 255.0, colors[i].blue() / 255.0, colors[i].opacity());
      }
    }
    cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
    cr->set_source(grad);
    cr->fill();
    return true;
  });
  bindAppearance(*area, [area] { area->queue_draw(); });
  return area;
}

Gtk::Widget* picture(const char* asset, int width) {
  try {
    // A height of -1 lets the picture's own proportions decide it from the width.
    auto pix = Gdk::Pixbuf::create_from_file(assetFilePath(asset).string(), width, -1, true);
    return Gtk::manage(new Gtk::Image(pix));
  } catch (const Glib::Error&) {
    // A missing or unreadable picture shows its asset name instead, so the page is still built.
    return Gtk::manage(new Gtk::Label(asset));
  }
}

}  // namespace

Gtk::Widget* buildSamplePage(int part) {
  auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
  page->get_style_context()->add_class("zr-page");
  page->set_name("sample-page-" + std::to_string(part));
  page->set_border_width(24);

  auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  header->pack_start(*gradientTile(), false, false);
  auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  auto* title = Gtk::manage(new Gtk::Label());
  title->set_name("title");
  title->set_xalign(0);
  title->get_style_context()->add_class("zr-headline-medium");
  auto* subtitle = Gtk::manage(new Gtk::Label());
  subtitle->set_name("subtitle");
  subtitle->set_xalign(0);
  subtitle->get_style_context()->add_class("zr-muted");
  titles->pack_start(*title, false, false);
  titles->pack_start(*subtitle, false, false);
  header->pack_start(*titles, true, true);
  header->pack_end(*picture(AppAssets::logo, 64), false, false);
  page->pack_start(*header, false, false);

  auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  card->get_style_context()->add_class("zr-card");
  card->set_border_width(16);
  // The string from moduleImage is a temporary that lives until this whole statement ends, so its
  // c_str() stays valid while picture() uses it.
  card->pack_start(*picture(AppAssets::moduleImage("horen").c_str(), 240), false, false);
  auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
  auto* email = Gtk::manage(new Gtk::Entry());
  email->set_placeholder_text("name@example.com");
  auto* progress = Gtk::manage(new Gtk::ProgressBar());
  progress->set_fraction(0.62);
  auto* sw = Gtk::manage(new Gtk::Switch());
  sw->set_active(true);
  sw->set_halign(Gtk::ALIGN_START);
  auto* check = Gtk::manage(new Gtk::CheckButton("B1"));
  check->set_active(true);
  form->pack_start(*email, false, false);
  form->pack_start(*progress, false, false);
  form->pack_start(*sw, false, false);
  form->pack_start(*check, false, false);
  card->pack_start(*form, true, true);
  page->pack_start(*card, false, false);

  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  // Created without a label: its text is translated, and is set in the callback below.
  auto* primary = Gtk::manage(new Gtk::Button());
  primary->set_name("primary");
  primary->get_style_context()->add_class("zr-primary-button");
  auto* outlined = Gtk::manage(new Gtk::Button("Outlined"));
  outlined->get_style_context()->add_class("zr-outlined-button");
  auto* text = Gtk::manage(new Gtk::Button("Text"));
  text->get_style_context()->add_class("zr-text-button");
  auto* secondary = Gtk::manage(new Gtk::Button("Orange"));
  secondary->get_style_context()->add_class("zr-secondary-button");
  buttons->pack_start(*primary, false, false);
  buttons->pack_start(*outlined, false, false);
  buttons->pack_start(*text, false, false);
  buttons->pack_start(*secondary, false, false);
  page->pack_start(*buttons, false, false);

  // Captures by value, as the callback can run after this function has returned, when references
  // to these local pointers would dangle. The title, subtitle and primary label get their text
  // nowhere else.
  bindAppearance(*page, [=] {
    const auto& l = ContextExt::l10n(*page);
    title->set_text(l.hoerenPart(part));
    subtitle->set_text(l.text("validationRequired"));
    primary->set_label(l.text("message"));
  });
  return page;
}

}  // namespace sorvani::app::preview
