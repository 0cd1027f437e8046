#include <malloc.h>

#include "my_application.h"

int main(int argc, char** argv) {
  // Every call's media threads would get a malloc arena of their own that keeps its pages after
  // the call; two arenas keep the resident size of a long session flat.
  mallopt(M_ARENA_MAX, 2);
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
