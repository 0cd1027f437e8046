// The kit's pictures: the byte-bounded caches, and the own glyphs drawn as Cairo paths (no
// SVG library at run time) looking as the SVG they are written in.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "app/foundation/constants/app_assets.h"
#include "app/l10n/bundle_paths.h"
#include "app/ui/utils/byte_lru_cache.h"
#include "app/ui/utils/pixels_file.h"
#include "app/ui/widgets/zr_glyph_paths.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_paint.h"
#include "support/widget_finders.h"

using namespace sorvani::app;

namespace {

TEST(ByteLruCache, DropsTheLeastRecentlyUsedOnceOverItsBytes) {
  ByteLruCache<std::string, std::string> cache(10, [](const std::string& v) { return v.size(); });
  cache.put("a", "aaaa");
  cache.put("b", "bbbb");
  ASSERT_TRUE(cache.get("a"));  // "a" is now the most recent: "b" goes first
  cache.put("c", "cccc");
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_TRUE(cache.contains("c"));
  EXPECT_EQ(cache.bytes(), 8u);

  cache.put("a", "aaaaaa");  // replacing counts the new size only: 6 + 4 still fit
  EXPECT_EQ(cache.bytes(), 10u);
  EXPECT_EQ(*cache.get("a"), "aaaaaa");
  cache.put("d", "dd");  // over by 2: "c" is the least recently used
  EXPECT_FALSE(cache.contains("c"));
  EXPECT_TRUE(cache.contains("d"));
  EXPECT_EQ(cache.bytes(), 8u);

  cache.put("huge", std::string(11, 'h'));  // larger than the budget: not kept, nothing dropped
  EXPECT_FALSE(cache.contains("huge"));
  EXPECT_TRUE(cache.contains("a"));
}

TEST(PictureCaches, ScaledCopiesStayWithinTheirBudget) {
  sorvani::testing::initGtkOnce();
  auto pix = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 800, 800);
  pix->fill(0x3366ccff);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
  auto cr = Cairo::Context::create(surface);
  // Every size is a new scaled copy (up to 2.5 MB each): far more than the budget.
  for (int size = 200; size < 800; size += 8) zrPaintPixbuf(cr, pix, 0, 0, size, size, false);
  auto use = zrPictureCacheUse();
  EXPECT_LE(use.scaledBytes, kScaledPictureCacheBytes);
  EXPECT_GT(use.scaledCount, 5u);
  EXPECT_LT(use.scaledCount, 75u);
}

// Mean difference of two pictures' channels, in units of 1/255.
double meanDifference(const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b) {
  double sum = 0;
  std::size_t n = static_cast<std::size_t>(a->get_stride()) * a->get_height();
  for (std::size_t i = 0; i < n; ++i) sum += std::abs(int(a->get_data()[i]) - int(b->get_data()[i]));
  return sum / n;
}

// A large asset (the 512 px logo) is painted from a scaled copy only: it looks as the
// original scaled with the best filter, and the decoded original (1 MB) is dropped once no
// new size is asked.
TEST(PictureCaches, AnAssetKeepsOnlyItsScaledCopyAndLooksAsItsOriginalScaled) {
  sorvani::testing::initGtkOnce();
  const std::string logo = AppAssets::sorvaniLogo;
  auto size = zrAssetPictureSize(logo);
  ASSERT_TRUE(size);
  auto render = [](const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint) {
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 160);
    paint(Cairo::Context::create(s));
    s->flush();
    return s;
  };
  auto original = Gdk::Pixbuf::create_from_file(assetFilePath(logo).string());
  EXPECT_EQ(size->width, original->get_width());
  EXPECT_EQ(size->height, original->get_height());
  auto expected = render([&](const auto& cr) { zrPaintPixbuf(cr, original, 10, 5, 180, 150, false); });
  auto painted = render([&](const auto& cr) { zrPaintAsset(cr, logo, 10, 5, 180, 150, false); });
  ASSERT_EQ(painted->get_stride(), expected->get_stride());
  // Placed the same, drawn the same to the eye; a misplaced or unscaled copy differs by tens.
  EXPECT_LT(meanDifference(painted, expected), 0.5);
  auto blank = render([](const auto&) {});
  EXPECT_GT(meanDifference(blank, expected), 10.0);

  auto held = zrPictureCacheUse().assetBytes;
  ASSERT_GE(held, static_cast<std::size_t>(original->get_rowstride()) * original->get_height());
  auto until = g_get_monotonic_time() + (kAssetOriginalHoldMs + 1000) * 1000;
  while (zrPictureCacheUse().assetBytes == held && g_get_monotonic_time() < until)
    g_main_context_iteration(nullptr, false), g_usleep(10000);
  EXPECT_LT(zrPictureCacheUse().assetBytes, held) << "the decoded original is still kept";

  // The same size again comes from the copy: the original is not decoded anew.
  auto again = render([&](const auto& cr) { zrPaintAsset(cr, logo, 10, 5, 180, 150, false); });
  EXPECT_EQ(0, std::memcmp(again->get_data(), painted->get_data(),
                           static_cast<std::size_t>(again->get_stride()) * again->get_height()));
  EXPECT_LT(zrPictureCacheUse().assetBytes, held);

  // Decoded ahead of a paint that never comes, the original is dropped all the same.
  zrPrefetchAsset(logo);
  EXPECT_GE(zrPictureCacheUse().assetBytes, held);
  until = g_get_monotonic_time() + (kAssetOriginalHoldMs + 1000) * 1000;
  while (zrPictureCacheUse().assetBytes >= held && g_get_monotonic_time() < until)
    g_main_context_iteration(nullptr, false), g_usleep(10000);
  EXPECT_LT(zrPictureCacheUse().assetBytes, held) << "a prefetched original is kept";

  // A missing asset has no size and paints nothing.
  EXPECT_FALSE(zrAssetPictureSize("assets/images/none.png"));
  auto none = render([](const auto& cr) { zrPaintAsset(cr, "assets/images/none.png", 0, 0, 200, 160, false); });
  EXPECT_EQ(none->get_data()[0], 0);
}

bool sameBytes(cairo_surface_t* a, cairo_surface_t* b) {
  int h = cairo_image_surface_get_height(a);
  return cairo_image_surface_get_height(b) == h &&
         cairo_image_surface_get_stride(a) == cairo_image_surface_get_stride(b) &&
         std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                     static_cast<std::size_t>(cairo_image_surface_get_stride(a)) * h) == 0;
}

// The bundle holds the logo in Cairo's pixel format, the very pixels its PNG decodes to (also
// after its pages were handed back); a pixels file that does not fit what is asked is refused,
// and the PNG is decoded instead.
TEST(PixelsFile, TheBundlesLogoIsItsPngAndAFileThatDoesNotFitIsRefused) {
  auto png = assetFilePath(AppAssets::sorvaniLogo);
  cairo_surface_t* decoded = cairo_image_surface_create_from_png(png.c_str());
  int w = cairo_image_surface_get_width(decoded), h = cairo_image_surface_get_height(decoded);
  cairo_surface_t* bundled = mapPixelsFile(png.string() + kPixelsFileSuffix, w, h);
  ASSERT_NE(bundled, nullptr) << "the bundle has no pixels file for the logo";
  EXPECT_TRUE(sameBytes(bundled, decoded));
  // Pages handed back are read in again; a surface of its own memory keeps its pixels.
  releasePixelsPages(bundled);
  releasePixelsPages(decoded);
  EXPECT_TRUE(sameBytes(bundled, decoded));
  cairo_surface_destroy(bundled);
  cairo_surface_destroy(decoded);

  auto dir = std::filesystem::temp_directory_path() / ("pixels-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
  cairo_surface_flush(small);
  for (int i = 0; i < cairo_image_surface_get_stride(small) * 2; ++i) cairo_image_surface_get_data(small)[i] = i * 7;
  cairo_surface_mark_dirty(small);
  auto good = dir / "good.pixels";
  ASSERT_TRUE(writePixelsFile(small, good));
  cairo_surface_t* back = mapPixelsFile(good, 3, 2);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(sameBytes(back, small));
  cairo_surface_destroy(back);

  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    const char* name;
    std::function<std::string(std::string)> edit;
    int w, h;
  };
  const Case cases[] = {
      {"another size", [](std::string b) { return b; }, 2, 3},
      {"cut short", [](std::string b) { return b.substr(0, b.size() - 1); }, 3, 2},
      {"one byte more", [](std::string b) { return b + "x"; }, 3, 2},
      {"not ours", [](std::string b) { return b.replace(0, 4, "\x89PNG"); }, 3, 2},
      {"other byte order", [](std::string b) { return std::swap(b[8], b[11]), std::swap(b[9], b[10]), b; }, 3, 2},
      {"empty", [](std::string) { return std::string(); }, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = dir / "case.pixels";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.edit(bytes);
    EXPECT_EQ(mapPixelsFile(file, c.w, c.h), nullptr);
  }
  EXPECT_EQ(mapPixelsFile(dir / "none.pixels", 3, 2), nullptr);
  cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
  EXPECT_FALSE(writePixelsFile(rgb, dir / "rgb.pixels"));
  cairo_surface_destroy(rgb);
  cairo_surface_destroy(small);
  std::filesystem::remove_all(dir);
}

// The logo also comes at the sizes the first pages show: each copy is the original as the app
// scales it, and painting the logo at that size maps the copy without decoding the original.
TEST(PixelsFile, TheLogosFirstPageSizesAreItsOriginalScaledAndPaintWithoutIt) {
  sorvani::testing::initGtkOnce();
  const auto images = assetFilePath(AppAssets::sorvaniLogo).parent_path();
  const std::regex sized(R"((.+\.png)\.(\d+)x(\d+)\.pixels)");
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(images)) {
    std::smatch m;
    const std::string name = entry.path().filename().string();
    if (!std::regex_match(name, m, sized)) continue;
    any = true;
    SCOPED_TRACE(name);
    const int w = std::stoi(m[2]), h = std::stoi(m[3]);
    cairo_surface_t* bundled = mapPixelsFile(entry.path(), w, h);
    ASSERT_NE(bundled, nullptr);

    auto original = Cairo::RefPtr<Cairo::ImageSurface>(
        new Cairo::ImageSurface(cairo_image_surface_create_from_png((images / m[1].str()).c_str()), true));
    auto expected = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    {
      auto cr = Cairo::Context::create(expected);
      cr->scale(static_cast<double>(w) / original->get_width(), static_cast<double>(h) / original->get_height());
      auto pattern = Cairo::SurfacePattern::create(original);
      pattern->set_filter(Cairo::FILTER_GOOD);
      cr->set_source(pattern);
      cr->paint();
    }
    expected->flush();
    EXPECT_TRUE(sameBytes(bundled, expected->cobj()));

    const auto before = zrPictureCacheUse().assetBytes;
    auto painted = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    zrPaintAsset(Cairo::Context::create(painted), "assets/images/" + m[1].str(), 0, 0, w, h, false);
    painted->flush();
    EXPECT_TRUE(sameBytes(bundled, painted->cobj()));
    EXPECT_EQ(zrPictureCacheUse().assetBytes, before) << "the original was decoded";
    cairo_surface_destroy(bundled);
  }
  EXPECT_TRUE(any) << "the bundle has the logo at no first page's size";
}

// Renders a glyph body with the SVG loader (allowed in tests) for comparison.
Cairo::RefPtr<Cairo::ImageSurface> svgReference(const std::string& body, int size) {
  std::string svg = body;
  for (auto pos = svg.find("COLOR"); pos != std::string::npos; pos = svg.find("COLOR", pos)) {
    svg.replace(pos, 5, "#000000");
  }
  std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size) + "\" height=\"" +
                    std::to_string(size) + "\" viewBox=\"0 0 24 24\">" + svg + "</svg>";
  auto loader = Gdk::PixbufLoader::create("svg");
  loader->write(reinterpret_cast<const guint8*>(doc.data()), doc.size());
  loader->close();
  auto pix = loader->get_pixbuf();
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
  auto cr = Cairo::Context::create(s);
  Gdk::Cairo::set_source_pixbuf(cr, pix, 0, 0);
  cr->paint();
  s->flush();
  return s;
}

TEST(OwnGlyphs, DrawAsTheSvgTheyAreWrittenIn) {
  sorvani::testing::initGtkOnce();
  ASSERT_FALSE(zrOwnGlyphSources().empty());
  for (const auto& [name, body] : zrOwnGlyphSources()) {
    for (int size : {16, 24, 40}) {
      SCOPED_TRACE(name + " at " + std::to_string(size));
      ZrGlyphPaths glyph(body);
      auto ours = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
      {
        auto cr = Cairo::Context::create(ours);
        glyph.draw(cr->cobj(), size, 0xFF000000);
      }
      ours->flush();
      auto ref = svgReference(body, size);
      // Compare coverage (alpha): anti-aliasing may differ at an edge, the shapes may not.
      double total = 0, diff = 0;
      int bad = 0;
      for (int y = 0; y < size; ++y) {
        auto* a = ours->get_data() + y * ours->get_stride();
        auto* b = ref->get_data() + y * ref->get_stride();
        for (int x = 0; x < size; ++x) {
          int da = a[4 * x + 3], db = b[4 * x + 3];
          total += db;
          diff += std::abs(da - db);
          if (std::abs(da - db) > 96) ++bad;
        }
      }
      ASSERT_GT(total, 0);
      EXPECT_LT(diff / total, 0.08);
      EXPECT_LE(bad, size / 8);
    }
  }
}

TEST(OwnGlyphs, PathDataOfEveryCommandLandsWhereItShould) {
  struct Case {
    const char* d;
    double x0, y0, x1, y1;  // fill extents
  };
  const Case cases[] = {
      {"M2 2h4v4H2z", 2, 2, 6, 6},
      {"M2 2l4 0 0 4-4 0z", 2, 2, 6, 6},  // implicit repeats and a sign as separator
      {"M2 2L6 2V6L2 6Z", 2, 2, 6, 6},
      {"M12 2a10 10 0 0 1 0 20 10 10 0 0 1 0-20z", 2, 2, 22, 22},  // two relative half arcs
      {"M2 12A10 10 0 1 0 22 12A10 10 0 1 0 2 12z", 2, 2, 22, 22},
      {"M2 2C2 2 10 2 10 2S10 10 10 10z", 2, 2, 10, 10},
      {"M1 1h.5.5v1z", 1, 1, 2, 2},  // ".5.5" is two numbers
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_A8, 24, 24);
    auto cr = Cairo::Context::create(s);
    zrAppendSvgPath(cr->cobj(), c.d);
    double x0, y0, x1, y1;
    cr->get_fill_extents(x0, y0, x1, y1);
    EXPECT_NEAR(x0, c.x0, 0.01);
    EXPECT_NEAR(y0, c.y0, 0.01);
    EXPECT_NEAR(x1, c.x1, 0.01);
    EXPECT_NEAR(y1, c.y1, 0.01);
  }
  for (const char* bad : {"M2 2 h", "2 2", "M2 2Q4 4 6 6", "M2 2a1 1 0 2 0 3 3"}) {
    SCOPED_TRACE(bad);
    auto s = Cairo::ImageSurface::create(Cairo::FORMAT_A8, 1, 1);
    auto cr = Cairo::Context::create(s);
    EXPECT_THROW(zrAppendSvgPath(cr->cobj(), bad), std::invalid_argument);
  }
}

TEST(OwnGlyphs, IconSurfacesAreMadeOncePerSizeAndColour) {
  sorvani::testing::initGtkOnce();
  auto a = zrIconSurface("zr-mic-symbolic", 20, Color(0xFF112233));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->get_width(), 20);
  EXPECT_EQ(zrIconSurface("zr-mic-symbolic", 20, Color(0xFF112233)), a);
  EXPECT_NE(zrIconSurface("zr-mic-symbolic", 21, Color(0xFF112233)), a);
  EXPECT_NE(zrIconSurface("zr-mic-symbolic", 20, Color(0xFF445566)), a);
  EXPECT_FALSE(zrIconSurface("no-such-icon-anywhere", 20, Color(0xFF000000)));
}

}  // namespace
