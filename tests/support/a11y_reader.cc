// A small screen reader for the end-to-end walks: it finds the app of the given process on
// the accessibility bus and reads its whole tree (names, descriptions, roles, states,
// children) again and again, and reads the source of every event the app sends as a screen
// reader does when it announces a change. Every few milliseconds, also in the middle of a
// walk, it asks for the app's whole cache (each accessible the app keeps, its states
// included) and reads the latest events' sources again: a page transition takes a few hundred
// milliseconds, a whole walk longer, so these reads are the ones that meet a page while it
// goes and its successor comes. Pages come and go while it reads, so it asks about
// accessibles whose widgets are going away.
//
//   a11y_reader [--new-client-each-walk] <pid> <progress file>
//
// With --new-client-each-walk every walk is a new process that joins the bus, asks for the
// app's cache, walks the tree once and leaves, as readers and other assistive tools that come
// and go do: each new client makes the app's bridge list every object it still holds.
//
// It rewrites the progress file with "<walks> <objects> <events> <reads while changing>"
// after each walk and each cache read; the last counts the cache reads made within half a
// second of the app's tree changing (children added or removed, something shown or hidden).
// The test waits on these counts. SIGTERM ends it.

#include <atspi/atspi.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;
void onTerm(int) { stopping = 1; }

long objects = 0, events = 0, changeReads = 0, walks = 0;
gint64 lastChange = 0;  // when the app last said its tree changed (monotonic, us)
const char* progressPath = nullptr;

// Everything a reader announces of one accessible; errors (a defunct object) are answers too.
void readOne(AtspiAccessible* a) {
  ++objects;
  GError* error = nullptr;
  g_free(atspi_accessible_get_name(a, &error));
  g_clear_error(&error);
  g_free(atspi_accessible_get_description(a, &error));
  g_clear_error(&error);
  g_free(atspi_accessible_get_role_name(a, &error));
  g_clear_error(&error);
  atspi_accessible_get_index_in_parent(a, &error);
  g_clear_error(&error);
  if (AtspiStateSet* states = atspi_accessible_get_state_set(a)) {
    atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
  }
  if (GHashTable* attributes = atspi_accessible_get_attributes(a, &error)) g_hash_table_unref(attributes);
  g_clear_error(&error);
  if (GArray* relations = atspi_accessible_get_relation_set(a, &error)) {
    for (guint i = 0; i < relations->len; ++i) g_object_unref(g_array_index(relations, AtspiRelation*, i));
    g_array_free(relations, TRUE);
  }
  g_clear_error(&error);
  // What a reader speaks of a control besides its name: its text, value, actions and place.
  if (AtspiText* text = atspi_accessible_get_text_iface(a)) {
    g_free(atspi_text_get_text(text, 0, 200, &error));
    g_clear_error(&error);
    atspi_text_get_caret_offset(text, &error);
    g_clear_error(&error);
    g_object_unref(text);
  }
  if (AtspiValue* value = atspi_accessible_get_value_iface(a)) {
    atspi_value_get_current_value(value, &error);
    g_clear_error(&error);
    g_object_unref(value);
  }
  if (AtspiAction* action = atspi_accessible_get_action_iface(a)) {
    const int n = atspi_action_get_n_actions(action, &error);
    g_clear_error(&error);
    for (int i = 0; i < n; ++i) {
      g_free(atspi_action_get_action_name(action, i, &error));
      g_clear_error(&error);
    }
    g_object_unref(action);
  }
  if (AtspiComponent* component = atspi_accessible_get_component_iface(a)) {
    if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) g_free(r);
    g_clear_error(&error);
    g_object_unref(component);
  }
  if (AtspiImage* image = atspi_accessible_get_image_iface(a)) {
    g_free(atspi_image_get_image_description(image, &error));
    g_clear_error(&error);
    g_object_unref(image);
  }
  if (AtspiSelection* selection = atspi_accessible_get_selection_iface(a)) {
    atspi_selection_get_n_selected_children(selection, &error);
    g_clear_error(&error);
    g_object_unref(selection);
  }
}

// What a reader asks first of an accessible it was told about: its name, role, states and
// children.
void readBrief(AtspiAccessible* a) {
  GError* error = nullptr;
  g_free(atspi_accessible_get_name(a, &error));
  g_clear_error(&error);
  atspi_accessible_get_role(a, &error);
  g_clear_error(&error);
  if (AtspiStateSet* states = atspi_accessible_get_state_set(a)) {
    atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT);
    g_object_unref(states);
  }
  atspi_accessible_get_child_count(a, &error);
  g_clear_error(&error);
}

// The shown objects of the app in one question, as a reader finds what is on screen.
void findShown(AtspiAccessible* app) {
  AtspiCollection* collection = atspi_accessible_get_collection_iface(app);
  if (!collection) return;
  GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
  for (AtspiStateType s : {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE}) g_array_append_val(states, s);
  AtspiStateSet* set = atspi_state_set_new(states);
  AtspiMatchRule* rule =
      atspi_match_rule_new(set, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                           ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
  GError* error = nullptr;
  if (GArray* found =
          atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 0, TRUE, &error)) {
    for (guint i = 0; i < found->len; ++i) g_object_unref(g_array_index(found, AtspiAccessible*, i));
    g_array_free(found, TRUE);
  }
  g_clear_error(&error);
  g_object_unref(rule);
  g_object_unref(set);
  g_array_free(states, TRUE);
  g_object_unref(collection);
}

// The sources of the latest events, read again after each walk as a reader reads its last
// focus and what it announced: by then many of them belong to pages that have gone.
std::deque<AtspiAccessible*> recent;

void onEvent(AtspiEvent* event, void*) {
  ++events;
  if (event->type && (g_str_has_prefix(event->type, "object:children-changed") ||
                      g_str_has_prefix(event->type, "object:state-changed:showing") ||
                      g_str_has_prefix(event->type, "object:state-changed:visible") ||
                      g_str_has_prefix(event->type, "object:state-changed:defunct")))
    lastChange = g_get_monotonic_time();
  if (!event->source) return;
  readOne(event->source);
  recent.push_back(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
  if (recent.size() > 64) {
    g_object_unref(recent.front());
    recent.pop_front();
  }
  GError* error = nullptr;
  if (AtspiAccessible* parent = atspi_accessible_get_parent(event->source, &error)) {
    readOne(parent);
    g_object_unref(parent);
  }
  g_clear_error(&error);
}

// The sources of the latest `count` events, newest first, each with a reference: a copy, as an
// event that comes in during a read adds to the list.
std::vector<AtspiAccessible*> latestEvents(std::size_t count) {
  std::vector<AtspiAccessible*> out;
  for (auto it = recent.rbegin(); it != recent.rend() && out.size() < count; ++it)
    out.push_back(static_cast<AtspiAccessible*>(g_object_ref(*it)));
  return out;
}

// The app's whole cache of accessibles, as a reader asks for it when it joins: every
// accessible the app still keeps is described, its states included.
void readCache(AtspiAccessible* app) {
  AtspiApplication* a = ATSPI_OBJECT(app)->app;
  if (!a || !a->bus || !a->bus_name) return;
  DBusMessage* call =
      dbus_message_new_method_call(a->bus_name, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems");
  if (!call) return;
  DBusError error;
  dbus_error_init(&error);
  if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(a->bus, call, 5000, &error))
    dbus_message_unref(reply);
  dbus_error_free(&error);
  dbus_message_unref(call);
}

void writeProgress() {
  const std::string tmp = std::string(progressPath) + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%ld %ld %ld %ld\n", walks, objects, events, changeReads);
    std::fclose(f);
    std::rename(tmp.c_str(), progressPath);
  }
}

// The events that came in; a bounded number, so that a storm of them stops no walk.
void pump() {
  for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// The quick read between two objects of a walk: the events that came in, the app's whole
// cache and the latest events' sources, briefly.
gint64 lastQuickRead = 0;
void quickRead(AtspiAccessible* app) {
  const gint64 now = g_get_monotonic_time();
  if (now - lastQuickRead < 15000) return;
  lastQuickRead = now;
  pump();
  readCache(app);
  for (AtspiAccessible* a : latestEvents(8)) {
    readBrief(a);
    g_object_unref(a);
  }
  if (g_get_monotonic_time() - lastChange < 500000) {
    ++changeReads;
    writeProgress();
  }
}

void walk(AtspiAccessible* app, AtspiAccessible* a, int depth) {
  if (stopping || depth > 80) return;
  readOne(a);
  quickRead(app);
  GError* error = nullptr;
  const int n = atspi_accessible_get_child_count(a, &error);
  g_clear_error(&error);
  for (int i = 0; i < n && i < 5000 && !stopping; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, &error);
    g_clear_error(&error);
    if (!child) continue;
    walk(app, child, depth + 1);
    g_object_unref(child);
  }
}

AtspiAccessible* findApp(int pid) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  GError* error = nullptr;
  const int n = atspi_accessible_get_child_count(desktop, &error);
  g_clear_error(&error);
  for (int i = 0; i < n && !found; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
    g_clear_error(&error);
    if (!app) continue;
    if (static_cast<int>(atspi_accessible_get_process_id(app, &error)) == pid) {
      found = app;
    } else {
      g_object_unref(app);
    }
    g_clear_error(&error);
  }
  g_object_unref(desktop);
  return found;
}

// One client's visit: joins the bus, finds the app, reads its cache and its whole tree once.
// Exits 0 after a walk, 3 while the app is not on the bus yet.
int walkOnce(int pid) {
  if (atspi_init() < 0) return 1;
  AtspiAccessible* app = findApp(pid);
  if (!app) return 3;
  readCache(app);
  walk(app, app, 0);
  findShown(app);
  readCache(app);
  g_object_unref(app);
  return 0;
}

// The walks, each by a new client (this program again with --walk-once). The parent never
// joins the bus itself, so that each child starts clean.
int walkEachAsNewClient(const char* pid) {
  writeProgress();
  while (!stopping) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execl("/proc/self/exe", "a11y_reader", "--walk-once", pid, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return 1;
      if (stopping) kill(child, SIGTERM);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++walks;
      writeProgress();
    } else if (!stopping && !(WIFEXITED(status) && WEXITSTATUS(status) == 3)) {
      std::fprintf(stderr, "a11y_reader: a walk ended with status %d\n", status);
      return 1;
    } else {
      g_usleep(100000);
    }
  }
  std::printf("walks %ld, each by a new client\n", walks);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--walk-once") == 0) return walkOnce(std::atoi(argv[2]));
  const bool newClients = argc == 4 && std::strcmp(argv[1], "--new-client-each-walk") == 0;
  if (argc != 3 && !newClients) {
    std::fprintf(stderr, "usage: %s [--new-client-each-walk] <pid> <progress file>\n", argv[0]);
    return 2;
  }
  const int pid = std::atoi(argv[argc - 2]);
  progressPath = argv[argc - 1];
  // No restart: a wait for a walk must end when the test stops the reader.
  struct sigaction term {};
  term.sa_handler = onTerm;
  sigaction(SIGTERM, &term, nullptr);
  sigaction(SIGINT, &term, nullptr);
  if (newClients) return walkEachAsNewClient(argv[argc - 2]);
  if (atspi_init() < 0) {
    std::fprintf(stderr, "a11y_reader: no accessibility bus\n");
    return 1;
  }
  AtspiEventListener* listener = atspi_event_listener_new(onEvent, nullptr, nullptr);
  // Every event the app sends, as a reader that announces changes listens to them all.
  for (const char* type : {"object:", "focus:", "window:", "document:"})
    atspi_event_listener_register(listener, type, nullptr);

  writeProgress();
  AtspiAccessible* app = nullptr;
  while (!stopping) {
    pump();
    if (!app) {
      app = findApp(pid);
      if (!app) {
        g_usleep(100000);
        continue;
      }
    }
    // Every read asks the app again, as after a change a reader cannot trust what it kept.
    atspi_accessible_clear_cache(app);
    walk(app, app, 0);
    findShown(app);
    for (AtspiAccessible* a : latestEvents(recent.size())) {
      readOne(a);
      g_object_unref(a);
    }
    lastQuickRead = 0;
    quickRead(app);
    pump();
    ++walks;
    writeProgress();
  }
  for (AtspiAccessible* a : recent) g_object_unref(a);
  if (app) g_object_unref(app);
  g_object_unref(listener);
  std::printf("walks %ld, objects %ld, events %ld, cache reads while the tree changed %ld\n", walks, objects, events,
              changeReads);
  return 0;
}
