#pragma once
// While alive, the process's default GLib resolver knows only "localhost"; every other
// name fails with G_RESOLVER_ERROR_NOT_FOUND, so a lookup never leaves the machine.

typedef struct _GResolver GResolver;

namespace sorvani::testing {

class OfflineResolver {
 public:
  OfflineResolver();
  ~OfflineResolver();
  OfflineResolver(const OfflineResolver&) = delete;
  OfflineResolver& operator=(const OfflineResolver&) = delete;
  int lookups() const;

 private:
  GResolver* previous_;
  GResolver* mine_;
};

}  // namespace sorvani::testing
