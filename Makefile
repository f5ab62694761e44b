# routeplotter: build, run and test. `make run` and `make test` are all a new
# machine needs; missing packages are installed when we are root with apt-get.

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
  /usr/include/benchmark/benchmark.h:libbenchmark-dev

.PHONY: all deps build run test sanitize format bench clean

all: build

deps:
	@missing=""; \
	for d in $(DEPS); do \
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

format:
	@command -v clang-format >/dev/null 2>&1 || { echo "install it with: sudo apt-get install -y clang-format"; exit 1; }
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
