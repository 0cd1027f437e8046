# The two commands of the README. Everything else lives in CMake and scripts/.
BUILD   ?= build
JOBS    ?= $(shell nproc)
DEV_PORT ?= 8787
DEV_URL  = http://127.0.0.1:$(DEV_PORT)

# ccache names paths relative to the checkout, so that a clone in another folder on the same
# machine is served from the same cache (its debug info then names the first clone's files).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORVANI_API_BASE_URL=$(DEV_URL) -DSORVANI_WEB_APP_URL=$(DEV_URL) \
  -DSORVANI_PROBE_URL=$(DEV_URL)/health $(EXTRA_CMAKE_FLAGS)

.PHONY: run test deps configure build sanitize fuzz

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The app and what it runs (target `bundle`); the tests and benchmarks wait for `make test`.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target bundle
	DEV_PORT=$(DEV_PORT) bash scripts/run-app $(BUILD)

test: build
	bash scripts/run-tests --suite $(BUILD) -j $(JOBS)

# The suite again under AddressSanitizer and UBSan (clang, build-asan).
sanitize: deps
	JOBS=$(JOBS) bash scripts/sanitize-tests build-asan $(SANITIZE_ARGS)

# A bounded libFuzzer run of tests/fuzz (builds build-asan when needed).
fuzz: deps
	JOBS=$(JOBS) bash scripts/fuzz build-asan
