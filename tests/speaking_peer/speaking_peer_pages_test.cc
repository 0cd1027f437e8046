// What the room pages hand a screen reader: the host room's code is one thing to read, not a
// letter per tile.
#include <gtest/gtest.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/main.h>

#include <string>
#include <vector>

#include "app/features/speaking_peer/presentation/peer_page_support.h"

namespace sorvani::app::peer {
namespace {

// The names a reader meets walking the accessible tree from `a`, leaving out what is marked
// as repeating another object.
void namesRead(AtkObject* a, std::vector<std::string>& out) {
  if (atk_object_get_role(a) != ATK_ROLE_REDUNDANT_OBJECT) {
    const char* n = atk_object_get_name(a);
    if (n && *n) out.emplace_back(n);
  }
  for (int i = 0; i < atk_object_get_n_accessible_children(a); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(a, i);
    if (!child) continue;
    namesRead(child, out);
    g_object_unref(child);
  }
}

TEST(SpeakingPeerRoomCode, IsReadAsOneCode) {
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  for (const std::string code : {"K7P2QX", "6f1c2b8e-4a3d-4c5e-9f7a-0b1c2d3e4f50"}) {
    SCOPED_TRACE(code);
    Gtk::FlowBox tiles;
    pages::fillRoomCodeTiles(tiles, code);
    // Shown one tile per character.
    EXPECT_EQ(tiles.get_children().size(), code.size());
    std::vector<std::string> read;
    namesRead(tiles.get_accessible()->gobj(), read);
    ASSERT_EQ(read.size(), 1u) << read.size() << " names, the second \"" << (read.size() > 1 ? read[1] : "") << "\"";
    const std::string& name = read[0];
    ASSERT_GT(name.size(), code.size());
    EXPECT_EQ(name.substr(name.size() - code.size() - 1), " " + code);
    // Filled again with another code, still one.
    pages::fillRoomCodeTiles(tiles, "AB12");
    read.clear();
    namesRead(tiles.get_accessible()->gobj(), read);
    EXPECT_EQ(read.size(), 1u);
  }
}

}  // namespace
}  // namespace sorvani::app::peer
