# routeplotter: build, run and test. `make run` and `make test` are all a new
# machine needs; missing packages are installed when we are root with apt-get.

SHELL := /bin/bash

BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS  ?=

# command-or-header : Debian package
DEPS = \
  cmake:cmake \
  g++:g++ \
  pkg-config:pkg-config \
  tmux:tmux \
  python3:python3 \
  /usr/include/ncursesw/curses.h:libncurses-dev \
  /usr/include/gtest/gtest.h:libgtest-dev \
  /usr/include/gmpxx.h:libgmp-dev \
  /usr/include/mpfr.h:libmpfr-dev \
  /usr/include/benchmark/benchmark.h:libbenchmark-dev \
  /usr/include/cups/cups.h:libcups2-dev \
  /usr/sbin/cupsd:cups \
  /usr/sbin/lpadmin:cups-client \
  /usr/lib/cups/backend/cups-pdf:printer-driver-cups-pdf \
  /usr/bin/pdftoppm:poppler-utils

FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX       ?= /usr/local
FUZZ_DEPS = clang++:clang /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev

.PHONY: all deps deps-fuzz build run test sanitize format bench fuzz install package clean

all: build

deps:
	@$(MAKE) --no-print-directory check-packages PACKAGES="$(DEPS)"

deps-fuzz:
	@$(MAKE) --no-print-directory check-packages PACKAGES="$(FUZZ_DEPS)"

check-packages:
	@missing=""; \
	for d in $(PACKAGES); do \
	  what=$${d%%:*}; pkg=$${d##*:}; \
	  case "$$what" in \
	    /*) [ -e "$$what" ] || missing="$$missing $$pkg" ;; \
	    *) command -v "$$what" >/dev/null 2>&1 || missing="$$missing $$pkg" ;; \
	  esac; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing || exit 1; \
	  else \
	    echo "missing packages; install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/routeplotter

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DROUTEPLOTTER_SANITIZE=ON -DROUTEPLOTTER_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD_DIR)/bench/routeplotter_bench
	python3 bench/session_bench.py ./$(BUILD_DIR)/routeplotter

# Each fuzz target for FUZZ_SECONDS, on the kept corpus (new inputs go to the
# build folder, not into the source tree).
fuzz: deps deps-fuzz
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DROUTEPLOTTER_FUZZ=ON -DROUTEPLOTTER_TESTS=OFF \
	  -DROUTEPLOTTER_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@set -e; for target in $(FUZZ_DIR)/tests/fuzz/*_fuzz; do \
	  name=$$(basename $$target); mkdir -p $(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  dict=""; [ -f tests/fuzz/$$name.dict ] && dict="-dict=tests/fuzz/$$name.dict"; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 $$dict \
	    $(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name 2>&1 | tail -n 12; \
	  test $${PIPESTATUS[0]:-0} -eq 0; \
	done

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	@command -v clang-format >/dev/null 2>&1 || { echo "install it with: sudo apt-get install -y clang-format"; exit 1; }
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
