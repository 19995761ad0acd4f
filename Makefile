# make run: install what building and running need and is missing, build, start Pemblet.
# make test: install what the tests need and is missing, build, run every test layer.
# make install [PREFIX=/usr/local] [DESTDIR=]: build, install under PREFIX (within DESTDIR).
# make package: build, make the Debian package $(BUILD)/pemblet_VERSION_ARCH.deb.
# make lint: clang-format, clang-tidy and shellcheck over the sources and scripts.
# Warnings are errors in make test and make lint (WERROR=ON), not in the others.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
WERROR ?= OFF

.PHONY: all deps deps-package deps-test build run test lint install package clean

all: build

# What building and running need; the package and the tests need more, installed after it.
deps:
	@scripts/install-deps --run

deps-package: deps
	@scripts/install-deps --package

deps-test: deps
	@scripts/install-deps --test

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPEMBLET_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pemblet

# What the tests need comes first: the build makes the tests' own helpers from some of it.
test: WERROR = ON
test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

lint: WERROR = ON
lint: deps-test build
	@scripts/lint $(BUILD) $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build deps-package
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-fuzz build-asan build-bench

# make fuzz: build the fuzzers with clang, run each for FUZZ_SECONDS.
# make test-sanitize: the unit and offscreen tests, and the program in a few desktop tests, under
# AddressSanitizer and UBSan.
FUZZ_SECONDS ?= 300
.PHONY: fuzz test-sanitize

fuzz: deps-test
	@tests/fuzz/run build-fuzz $(FUZZ_SECONDS)

test-sanitize: deps-test
	@tests/sanitize/run build-asan -j $(JOBS)
