# routeplotter: build, run and test. `make run` and `make test` are all a new
# machine needs; missing packages are installed when we are root with apt-get.

SHELL := /bin/bash
# cmake --build runs make beneath this one: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
PACKAGE_DIR  ?= $(BUILD_DIR)/package
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS  ?=
PREFIX       ?= /usr/local

FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60

# The project's own builds treat warnings as errors; a packager's build does
# not (debian/rules, or cmake without this flag).
OWN_FLAGS = -DROUTEPLOTTER_WERROR=ON

.PHONY: all deps deps-test deps-fuzz check-packages configure configure-tests \
        build run test sanitize format bench fuzz install uninstall package \
        check-hardening reproducible clean

all: build

# Every package the project needs stands once, in debian/control's
# Build-Depends: the program's build, and marked <!nocheck> what the tests
# and the package's checks add. packaging/build-depends checks them
# (dpkg-checkbuilddeps) and, as root, installs what is missing; otherwise it
# prints the exact command. A new dependency is one line there.
deps:
	@packaging/build-depends --no-tests

deps-test:
	@packaging/build-depends

# clang finds its own fuzzer runtime; only when it cannot is the runtime of
# that clang's version installed.
deps-fuzz: deps
	@$(MAKE) check-packages PACKAGES="clang++:clang"
	@dir=$$(clang++ --print-runtime-dir); \
	if [ ! -e $$dir/libclang_rt.fuzzer-$$(uname -m).a ] && [ ! -e $$dir/libclang_rt.fuzzer.a ]; then \
	  major=$$(clang++ -dumpversion | cut -d. -f1); \
	  $(MAKE) check-packages PACKAGES="$$dir/libclang_rt.fuzzer.a:libclang-rt-$$major-dev"; \
	fi

# PACKAGES: command-or-file:package pairs (the fuzz build's compiler).
check-packages:
	@missing=""; \
	for d in $(PACKAGES); do \
	  what=$${d%%:*}; pkg=$${d#*:}; \
	  case "$$what" in \
	    /*) [ -e "$$what" ] || missing="$$missing $$pkg" ;; \
	    *) command -v "$$what" >/dev/null 2>&1 || missing="$$missing $$pkg" ;; \
	  esac; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
	    echo "installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get -o DPkg::Lock::Timeout=600 update -qq && \
	      apt-get -o DPkg::Lock::Timeout=600 install -y -qq $$missing >/dev/null || exit 1; \
	  else \
	    echo "missing packages; install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

# The build folder is configured once for the program alone; CMAKE_FLAGS,
# whenever given, are applied to it again.
configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) $(OWN_FLAGS) -DROUTEPLOTTER_TESTS=OFF -DROUTEPLOTTER_BENCH=OFF \
	    $(CMAKE_FLAGS) >/dev/null || exit 1; \
	elif [ -n "$(strip $(CMAKE_FLAGS))" ]; then \
	  cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null || exit 1; \
	fi

# The tests and benchmarks join the same folder when they are first wanted.
configure-tests: deps-test
	@cache=$(BUILD_DIR)/CMakeCache.txt; \
	if [ ! -f $$cache ] || ! grep -q '^ROUTEPLOTTER_TESTS:BOOL=ON' $$cache \
	   || ! grep -q '^ROUTEPLOTTER_BENCH:BOOL=ON' $$cache || [ -n "$(strip $(CMAKE_FLAGS))" ]; then \
	  cmake -S . -B $(BUILD_DIR) $(OWN_FLAGS) -DROUTEPLOTTER_TESTS=ON -DROUTEPLOTTER_BENCH=ON \
	    $(CMAKE_FLAGS) >/dev/null || exit 1; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target routeplotter

run: build
	./$(BUILD_DIR)/routeplotter

test: configure-tests
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@python3 tests/run_tests.py $(BUILD_DIR) -j $(JOBS)

sanitize: deps-test
	@cmake -S . -B $(SANITIZE_DIR) $(OWN_FLAGS) -DROUTEPLOTTER_SANITIZE=ON -DROUTEPLOTTER_BENCH=OFF \
	  -DROUTEPLOTTER_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@python3 tests/run_tests.py $(SANITIZE_DIR) -j $(JOBS)

bench: configure-tests
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	./$(BUILD_DIR)/bench/routeplotter_bench
	python3 bench/session_bench.py ./$(BUILD_DIR)/routeplotter
	python3 bench/printout_bench.py ./$(BUILD_DIR)/routeplotter

# Each fuzz target for FUZZ_SECONDS, on the kept corpus (new inputs go to the
# build folder, not into the source tree).
fuzz: deps-test deps-fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(OWN_FLAGS) -DROUTEPLOTTER_FUZZ=ON -DROUTEPLOTTER_TESTS=OFF \
	  -DROUTEPLOTTER_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@set -e; for target in $(FUZZ_DIR)/tests/fuzz/*_fuzz; do \
	  name=$$(basename $$target); mkdir -p $(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  dict=""; [ -f tests/fuzz/$$name.dict ] && dict="-dict=tests/fuzz/$$name.dict"; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 $$dict \
	    $(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name 2>&1 | tail -n 12; \
	  test $${PIPESTATUS[0]:-0} -eq 0; \
	done

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# Removes what `make install` installed under the same PREFIX (and DESTDIR).
uninstall: configure
	@cmake -DPREFIX=$(PREFIX) -P $(BUILD_DIR)/uninstall.cmake

# The Debian package of the working tree, in $(PACKAGE_DIR), checked:
# lintian (pedantic, informational and experimental tags too) at no tag, the
# program's hardening, and the autopkgtests against the package unpacked.
package: deps-test
	@rm -rf $(PACKAGE_DIR)
	@packaging/build-deb $(PACKAGE_DIR) --jobs $(JOBS)
	@packaging/check-package $(PACKAGE_DIR)

# The same for an arm board, cross-built: make package-arm64, package-armhf;
# its autopkgtests run the arm program under qemu-user.
package-%: deps-test
	@packaging/build-depends --arch $* --no-tests
	@rm -rf $(BUILD_DIR)/package-$*
	@packaging/build-deb $(BUILD_DIR)/package-$* --arch $* --jobs $(JOBS)
	@ROUTEPLOTTER_EMULATOR="$(QEMU_$*) -L /usr/$(TRIPLET_$*)" \
	  packaging/check-package $(BUILD_DIR)/package-$*

# The installed program (BINARY=/usr/bin/routeplotter), or by default the
# program as the package installs it.
check-hardening: deps-test
	@if [ -n "$(BINARY)" ]; then \
	  packaging/check-hardening $(BINARY); \
	else \
	  [ -f $(PACKAGE_DIR)/routeplotter_*.deb ] || $(MAKE) package >/dev/null; \
	  root=$$(mktemp -d); trap 'rm -rf "$$root"' EXIT; \
	  dpkg-deb -x $(PACKAGE_DIR)/routeplotter_*.deb $$root && \
	  packaging/check-hardening $$root/usr/bin/routeplotter "$(CURDIR)"; \
	fi

# Two package builds of HEAD in two directories must give the same bytes.
reproducible: deps-test
	@packaging/check-reproducible $(BUILD_DIR)/reproducible

# Cross builds for the boats' arm boards, 64-bit (arm64) and 32-bit (armhf),
# with Debian's cross compilers and the multiarch development packages. Their
# tests run under qemu-user: every unit test, and the end-to-end cases that
# drive the program through pipes, whose bytes must equal this machine's.
CROSS_ARCHES   = arm64 armhf
TRIPLET_arm64  = aarch64-linux-gnu
TRIPLET_armhf  = arm-linux-gnueabihf
QEMU_arm64     = qemu-aarch64
QEMU_armhf     = qemu-arm
# (package-arm64 and package-armhf come from package-%, above: a phony
# target would not be matched by that pattern.)
.PHONY: $(foreach a,$(CROSS_ARCHES),deps-$(a) build-$(a) test-$(a))
# Their dependencies are debian/control's for that architecture, with its
# cross compiler (packaging/build-depends). The tests that qemu-user cannot
# host skip themselves: the emulator run sets ROUTEPLOTTER_EMULATOR.
$(addprefix deps-,$(CROSS_ARCHES)): deps-%: deps-test
	@packaging/build-depends --arch $*

$(addprefix build-,$(CROSS_ARCHES)): build-%: deps-%
	@if [ ! -f build-$*/CMakeCache.txt ]; then \
	  cmake -S . -B build-$* $(OWN_FLAGS) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$(TRIPLET_$*).cmake \
	    -DROUTEPLOTTER_TESTS=ON -DROUTEPLOTTER_BENCH=OFF \
	    -DROUTEPLOTTER_REFERENCE_BINARY=$(CURDIR)/$(BUILD_DIR)/routeplotter $(CMAKE_FLAGS) >/dev/null \
	    || exit 1; \
	fi
	@cmake --build build-$* -j $(JOBS) --target routeplotter

$(addprefix test-,$(CROSS_ARCHES)): test-%: build-% build
	@cmake --build build-$* -j $(JOBS)
	@python3 tests/run_tests.py build-$* -j $(JOBS) --timeout 900

format:
	@command -v clang-format >/dev/null 2>&1 || { echo "install it with: sudo apt-get install -y clang-format"; exit 1; }
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(addprefix build-,$(CROSS_ARCHES))
