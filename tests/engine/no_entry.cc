// A shared library that is not an app: it lacks the entry point.
extern "C" int engine_test_not_an_app() { return 1; }
