#include "app/ui/widgets/zr_app_image.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <random>

#include <glib.h>

#include "app/ui/utils/byte_lru_cache.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

namespace {

std::shared_ptr<http::HttpClient> pictureClient() {
  static std::shared_ptr<http::HttpClient> client = [] {
    http::ClientOptions o;
    o.validateStatus = [](int s) { return s >= 200 && s <= 299; };
    return http::HttpClient::create(o);
  }();
  return client;
}

// Decoded web pictures by address, least recently used dropped first.
ByteLruCache<std::string, Glib::RefPtr<Gdk::Pixbuf>>& pictureCache() {
  static ByteLruCache<std::string, Glib::RefPtr<Gdk::Pixbuf>> cache(kNetworkPictureCacheBytes, zrPixbufBytes);
  return cache;
}

std::filesystem::path tempPictureFile() {
  static std::mt19937_64 rng{std::random_device{}()};
  auto dir = std::filesystem::path(g_get_tmp_dir());
  return dir / ("sorvani-picture-" + std::to_string(getpid()) + "-" + std::to_string(rng()) + ".img");
}

std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\n\r\f\v");
  return s.substr(b, e - b + 1);
}

}  // namespace

async::Task<Glib::RefPtr<Gdk::Pixbuf>> loadNetworkPixbuf(std::string url) {
  if (auto hit = pictureCache().get(url)) co_return *hit;
  auto file = tempPictureFile();
  std::exception_ptr failure;
  Glib::RefPtr<Gdk::Pixbuf> pix;
  try {
    co_await pictureClient()->download(url, file);
    pix = Gdk::Pixbuf::create_from_file(file.string());
  } catch (...) {
    failure = std::current_exception();
  }
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (failure) std::rethrow_exception(failure);
  if (!pix) throw std::runtime_error("picture could not be decoded");
  pictureCache().put(url, pix);
  co_return pix;
}

bool ZrAppImage::isNetworkPath(const std::string& source) { return app::isNetworkPath(source); }

ZrAppImage::ZrAppImage(ZrAppImageProps props) : props_(std::move(props)) {
  set_name("zr-app-image");
  zrRedrawOnStyle(*this);
  std::string source = trimmed(props_.source);
  if (source.empty()) {
    fail();
  } else if (isNetworkPath(source)) {
    state_ = State::loading;
    startSpinner();
    async::spawn(loadNetwork(this, liveness_.token(), source), "network picture");
  } else if ((pix_ = zrAssetPixbuf(source))) {
    state_ = State::loaded;  // an asset that is there shows at once
  } else {
    fail();
  }
}

ZrAppImage::~ZrAppImage() {
  liveness_.kill();
  stopSpinner();
}

async::Task<void> ZrAppImage::loadNetwork(ZrAppImage* self, async::LivenessToken alive, std::string url) {
  Glib::RefPtr<Gdk::Pixbuf> pix;
  bool ok = true;
  try {
    pix = co_await loadNetworkPixbuf(url);
  } catch (...) {
    ok = false;
  }
  if (!alive) co_return;
  self->stopSpinner();
  if (ok && pix) {
    self->pix_ = pix;
    self->state_ = State::loaded;
    self->queue_draw();
  } else {
    self->fail();
  }
}

void ZrAppImage::fail() {
  stopSpinner();
  if (props_.errorFallbackAsset) {
    if (auto pix = zrAssetPixbuf(*props_.errorFallbackAsset)) {
      pix_ = pix;
      state_ = State::fallback;
      queue_draw();
      return;
    }
  }
  pix_.reset();
  state_ = State::failed;
  queue_draw();
}

void ZrAppImage::startSpinner() {
  if (spinnerTick_) return;
  spinnerTick_ = gtk_widget_add_tick_callback(
      GTK_WIDGET(gobj()),
      [](GtkWidget* w, GdkFrameClock* clock, gpointer data) -> gboolean {
        auto* self = static_cast<ZrAppImage*>(data);
        self->spinnerAngle_ = std::fmod(gdk_frame_clock_get_frame_time(clock) / 1e6 * 2 * M_PI, 2 * M_PI);
        gtk_widget_queue_draw(w);
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
}

void ZrAppImage::stopSpinner() {
  if (spinnerTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), spinnerTick_);
  spinnerTick_ = 0;
}

bool ZrAppImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width(), h = get_allocated_height();
  auto s = zrColorsOf(*this);
  cr->save();
  if (props_.radius > 0) {
    double r = std::min(props_.radius, std::min(w, h) / 2);
    cr->begin_new_sub_path();
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    if (props_.roundBottom) {
      cr->arc(w - r, h - r, r, 0, M_PI / 2);
      cr->arc(r, h - r, r, M_PI / 2, M_PI);
    } else {
      cr->line_to(w, h);
      cr->line_to(0, h);
    }
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->clip();
  }
  if ((state_ == State::loaded || state_ == State::fallback) && pix_) {
    zrPaintPixbuf(cr, pix_, 0, 0, w, h, props_.cover);
  } else {
    zrSetSource(cr, props_.placeholderBackground.value_or(s.surfaceContainerHighest));
    cr->paint();
    if (state_ == State::loading) {
      // 20 x 20 circular indicator, stroke 2, muted.
      zrSetSource(cr, s.onSurfaceVariant);
      cr->set_line_width(2);
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      cr->arc(w / 2, h / 2, 9, spinnerAngle_, spinnerAngle_ + 1.5 * M_PI);
      cr->stroke();
    } else {
      zrPaintIcon(cr, props_.placeholderIcon, props_.placeholderIconSize,
                  props_.placeholderIconColor.value_or(s.onSurfaceVariant), w / 2, h / 2);
    }
  }
  cr->restore();
  return true;
}

ZrPlatformNetworkImage::ZrPlatformNetworkImage(std::string url, ZrAppImageProps placeholders)
    : ZrAppImage([&] {
        placeholders.source = std::move(url);
        return placeholders;
      }()) {}

ZrModuleThumbnail::ZrModuleThumbnail(ZrModuleThumbnailProps props) {
  set_name("zr-module-thumbnail");
  path_ = resolveModuleImagePath(props.imagePath, props.moduleKey, props.teilNumber);
  auto fallback = resolveModuleImageFallbackAsset(props.moduleKey, props.teilNumber);
  ZrAppImageProps img;
  img.source = path_;
  img.cover = true;
  img.placeholderIcon = "zr-image-symbolic";
  img.placeholderIconSize = 40;
  img.radius = props.radius;
  // A broken web picture falls back to the app's own picture of the part.
  if (isNetworkPath(path_) && fallback && *fallback != path_) img.errorFallbackAsset = fallback;
  image_ = Gtk::make_managed<ZrAppImage>(img);
  image_->set_size_request(static_cast<int>(props.width), static_cast<int>(props.height));
  add(*image_);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  show_all_children();
}

}  // namespace sorvani::app
