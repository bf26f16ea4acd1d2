# Thin wrappers over CMake; `make test` and `make run` are the whole set-up.
BUILD_DIR ?= build
CMAKE_FLAGS ?=
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = text_read text_round_trip patch_check
BENCH_BUILD_DIR ?= build-bench
# The Windows programs are 32-bit x86 (i686); WINDOWS_ARCH=x86_64 builds and tests the 64-bit
# ones, in a tree of their own.
WINDOWS_ARCH ?= i686
WINDOWS_BUILD_DIR ?= build-windows$(if $(filter x86_64,$(WINDOWS_ARCH)),-x64)
DEB_BUILD_DIR ?= build-deb

.PHONY: all deps configure build test run screenshot fuzz bench differential windows test-windows \
  screenshot-windows bench-windows deb test-deb dist clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure

# The window where there is a display, else the command line. Started in the program folder,
# which is where the window then keeps "root.sf".
run: build
	@if [ -n "$${DISPLAY:-}$${WAYLAND_DISPLAY:-}" ]; then \
	  cd $(BUILD_DIR)/bin && ./sheafwright; \
	else \
	  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): merging with sheafwright-cli."; \
	  $(BUILD_DIR)/bin/sheafwright-cli; \
	fi

# The README's pictures of the window and its findings after a build of the samples, drawn on a
# virtual display.
screenshot: build
	@scripts/install-deps xvfb xauth x11-apps xdotool imagemagick
	@scripts/screenshot $(BUILD_DIR) docs/screenshot-linux.png docs/screenshot-findings-linux.png

# Each target runs FUZZ_SECONDS on the kept corpus; inputs that reach new code join it.
fuzz:
	@scripts/install-deps clang libclang-rt-14-dev
	@cmake -S fuzz -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD_DIR)/found/$$t $(FUZZ_BUILD_DIR)/crashes; \
	  $(FUZZ_BUILD_DIR)/$${t}_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD_DIR)/crashes/$$t- $(FUZZ_BUILD_DIR)/found/$$t fuzz/corpus/$$t; \
	  $(FUZZ_BUILD_DIR)/$${t}_fuzzer -merge=1 fuzz/corpus/$$t $(FUZZ_BUILD_DIR)/found/$$t \
	    2>&1 | tail -1; \
	done

# The reader against the community's parser over fresh lines: SEED picks them; the constructs the
# two read apart are listed by how often.
SEED ?= 29
differential: build
	@node tests/patch/vkp_differential.mjs --cli $(BUILD_DIR)/bin/sheafwright-cli --module build-node \
	  --work $(BUILD_DIR)/vkp_differential --cases tests/patch/vkp_differential_cases.jsonl \
	  --seed $(SEED) --lines 1000000 --survey

# Speed and memory of a merge, in a Release tree of its own; takes a few minutes.
bench:
	@scripts/install-deps libbenchmark-dev strace
	@cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHEAF_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD_DIR) --target engine_bench merge_bench
	@$(BENCH_BUILD_DIR)/bench/engine_bench
	@$(BENCH_BUILD_DIR)/bench/merge_bench

# The Windows build (cross-compiled with MinGW-w64) and its tests, run under Wine. A tree that
# was built for the other processor is configured afresh, its Wine prefixes made anew.
windows:
	@WINDOWS_ARCH=$(WINDOWS_ARCH) scripts/install-deps --windows
	@fresh=""; cache=$(WINDOWS_BUILD_DIR)/CMakeCache.txt; \
	if [ -f $$cache ] && ! grep -q '^CMAKE_TOOLCHAIN_FILE:.*/mingw-w64-$(WINDOWS_ARCH)\.cmake$$' $$cache; then \
	  echo "$(WINDOWS_BUILD_DIR) was built for another processor: configuring it for $(WINDOWS_ARCH)."; \
	  rm -rf $(WINDOWS_BUILD_DIR)/wine $(WINDOWS_BUILD_DIR)/wine-*dpi $(WINDOWS_BUILD_DIR)/wine-desktop; \
	  fresh=--fresh; \
	fi; \
	cmake $$fresh -S . -B $(WINDOWS_BUILD_DIR) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-$(WINDOWS_ARCH).cmake >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR)

# Where the 32-bit Wine loader does not start (a machine or virtual machine that runs no 32-bit
# x86 code), the 64-bit build is tested in its place, and that is said.
test-windows:
	@WINDOWS_ARCH=$(WINDOWS_ARCH) scripts/install-deps --windows
	@if [ "$(WINDOWS_ARCH)" = i686 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then \
	  echo "This machine runs no 32-bit x86 code (/usr/lib/wine/wine does not start): testing the x86-64 build in $(WINDOWS_BUILD_DIR)-x64 instead." >&2; \
	  exec $(MAKE) --no-print-directory test-windows WINDOWS_ARCH=x86_64 \
	    WINDOWS_BUILD_DIR=$(WINDOWS_BUILD_DIR)-x64; \
	fi; \
	$(MAKE) --no-print-directory windows && ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure

# The window's build under Wine on Xvfb, against the command line, for a typical and a large
# tree; in the Windows tree with the benchmark built.
bench-windows: windows
	@scripts/install-deps xvfb xauth
	@cmake -S . -B $(WINDOWS_BUILD_DIR) -DSHEAF_BENCH=ON >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR) --target window_bench_windows
	@scripts/bench-windows $(WINDOWS_BUILD_DIR)

# The README's picture of sheafwright.exe under Wine after a build of the samples, in a virtual
# desktop on Xvfb; at another WINDOWS_DPI (144, 192) the pictures are named by it.
WINDOWS_DPI ?= 96
WINDOWS_SHOTS = $(if $(filter 96,$(WINDOWS_DPI)),docs/screenshot-windows.png \
  docs/screenshot-findings-windows.png,docs/screenshot-windows-$(WINDOWS_DPI)dpi.png \
  docs/screenshot-findings-windows-$(WINDOWS_DPI)dpi.png)
screenshot-windows: windows
	@scripts/install-deps xvfb xauth xdotool imagemagick
	@scripts/screenshot-windows $(WINDOWS_BUILD_DIR) $(WINDOWS_SHOTS) $(WINDOWS_DPI)

# The Debian package in dist/, from a tree of its own built for installing (SHEAF_INSTALLED)
# with Debian's compiler and linker flags.
deb:
	@scripts/install-deps dpkg-dev help2man
	@cmake -S . -B $(DEB_BUILD_DIR) -G Ninja -DSHEAF_INSTALLED=ON -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_BUILD_TYPE=None \
	  "-DCMAKE_CXX_FLAGS=$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	@cmake --build $(DEB_BUILD_DIR) --target package

# The package checked by Debian's tools, then installed, used by a new user and removed: as
# root, on a machine thrown away afterwards (CI=true) or when asked (scripts/check-deb).
test-deb: deb
	@scripts/install-deps lintian desktop-file-utils man-db file
	@scripts/check-deb $(DEB_BUILD_DIR)

# The archives in dist/, made by CPack from the install rules: the Windows programs (zip) and
# the Linux ones (tar.gz), each with the samples and a short text, and the Debian package; the
# zip is then unpacked, its files and processor checked, and its window merges under Wine where
# Wine runs it (window_exe_tests.exe is part of `make windows`).
dist: build windows deb
	@scripts/install-deps file unzip
	@cmake --build $(BUILD_DIR) --target package
	@cmake --build $(WINDOWS_BUILD_DIR) --target package
	@scripts/check-dist $(WINDOWS_BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR)
