#include <glib.h>
#include <malloc.h>

#include "my_application.h"

int main(int argc, char** argv) {
  // Every call's media threads would get a malloc arena of their own that keeps its pages after
  // the call; two arenas keep the resident size of a long session flat.
  mallopt(M_ARENA_MAX, 2);
  // Nothing here draws with OpenGL (video frames reach the page as Cairo surfaces), but the
  // first GTK program on a display loads the GL driver stack to choose visuals for it: with
  // a software renderer that is LLVM, about 100 ms of CPU and 50 MB at its peak.
  g_setenv("GDK_GL", "disable", FALSE);
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
