# The front door: `make` builds, `make test` builds and runs every suite, `make run` starts the tool,
# `make install` installs it under PREFIX and `make uninstall` removes it again.
BUILD     ?= build
BUILDTYPE ?= RelWithDebInfo
SANITIZE  ?= 0
WERROR    ?= 0
PREFIX    ?= /usr/local
# Ninja when present, for a new build folder only: one that exists keeps the generator it has.
GENERATOR = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja 2>/dev/null),-G Ninja,))
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages each goal needs; `make test` installs the missing ones when run as root. Without
# dpkg nothing is checked here: CMake says what it cannot find. CXX=clang++ adds clang.
BUILD_PACKAGES := cmake g++ make nlohmann-json3-dev pkg-config libunibilium-dev libstb-dev \
                  $(if $(findstring clang,$(CXX)),clang)
# The pictures' tests run real terminals on a private X server: kitty, xterm, and what drives and
# reads them.
TEST_PACKAGES  := $(BUILD_PACKAGES) pkg-config libgtest-dev libvterm-dev libpng-dev tmux screen zsh groff-base ncurses-base ncurses-bin \
                  xvfb xterm kitty xdotool imagemagick fonts-dejavu-core
BENCH_PACKAGES := $(BUILD_PACKAGES) pkg-config libbenchmark-dev libgtest-dev libvterm-dev tmux time valgrind
FUZZ_PACKAGES  := $(BUILD_PACKAGES) clang
WINDOWS_PACKAGES      := cmake make g++-mingw-w64-x86-64-posix nlohmann-json3-dev libstb-dev
TEST_WINDOWS_PACKAGES := $(WINDOWS_PACKAGES) googletest wine64 wine bsdutils
SCREENSHOT_PACKAGES   := $(BUILD_PACKAGES) xvfb xterm xdotool imagemagick fonts-dejavu-core
DOCS_PACKAGES         := groff-base

# Windows: cross-compiled with mingw-w64 into one static .exe; its tests run under wine, in a wine
# prefix of the build's own so that nothing outside the build folder is touched.
WINDOWS_BUILD  ?= build-windows
WINE           := /usr/lib/wine/wine64
WINE_ENV        = WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wine WINEDEBUG=-all
WINDOWS_FLAGS  := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
                  -DTINDRE_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=$(BUILDTYPE) \
               -DTINDRE_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF) \
               -DTINDRE_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

.PHONY: all build test install uninstall run bench bench-build fuzz memcheck clean windows test-windows wine-ready \
        screenshots docs

all: build

define ensure_packages
	@command -v dpkg >/dev/null 2>&1 || exit 0; \
	missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    (apt-get install -y $$missing || (apt-get update && apt-get install -y $$missing)) >/dev/null || exit 1; \
	  else \
	    echo "missing packages:$$missing"; echo "run: sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi
endef

build:
	$(call ensure_packages,$(BUILD_PACKAGES))
	cmake -S . -B $(BUILD) $(call GENERATOR,$(BUILD)) $(CMAKE_FLAGS) -DTINDRE_TESTS=OFF >/dev/null
	cmake --build $(BUILD) --target tindre sample_rom sample_sprite -j $(JOBS)

# The stripped binary into PREFIX/bin, the manual page into PREFIX/share/man/man1 and the shell
# completion into PREFIX/share/bash-completion/completions and PREFIX/share/zsh/site-functions
# (DESTDIR, when set, is put before each, for packaging).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Removes exactly the files install puts under DESTDIR and PREFIX: the same install rules are run
# into a folder of their own to list them, so the two cannot drift apart. The folders are left, as
# others' files may share them.
uninstall: build
	@stage=$$(mktemp -d) && trap 'rm -rf "$$stage"' EXIT && \
	DESTDIR="$$stage" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null && \
	cd "$$stage/$(PREFIX)" && find . ! -type d | sort | while IFS= read -r file; do \
	  target="$(DESTDIR)$(PREFIX)/$${file#./}"; \
	  if [ -e "$$target" ] || [ -L "$$target" ]; then echo "removing $$target"; rm -f "$$target" || exit 1; fi; \
	done

test:
	$(call ensure_packages,$(TEST_PACKAGES))
	cmake -S . -B $(BUILD) $(call GENERATOR,$(BUILD)) $(CMAKE_FLAGS) -DTINDRE_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(if $(filter 1,$(QUICK)),-LE plain_build)

windows:
	$(call ensure_packages,$(WINDOWS_PACKAGES))
	cmake -S . -B $(WINDOWS_BUILD) $(GENERATOR) $(WINDOWS_FLAGS) -DTINDRE_TESTS=OFF >/dev/null
	cmake --build $(WINDOWS_BUILD) --target tindre -j $(JOBS)

# Whether wine runs here at all: its packages, the build's prefix made, one program started.
wine-ready:
	$(call ensure_packages,$(TEST_WINDOWS_PACKAGES))
	@mkdir -p $(WINDOWS_BUILD)
	$(WINE_ENV) timeout 600 $(WINE) cmd /c exit 0 >/dev/null 2>&1

# The POSIX build is made too: whole sessions are compared with it byte for byte, and its program
# that runs the .exe on a pseudo-terminal.
test-windows:
	$(call ensure_packages,$(TEST_WINDOWS_PACKAGES))
	$(call ensure_packages,$(TEST_PACKAGES))
	cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) -DTINDRE_TESTS=ON >/dev/null
	cmake --build $(BUILD) --target tindre sample_rom sample_sprite wine_terminal_tests -j $(JOBS)
	cmake -S . -B $(WINDOWS_BUILD) $(GENERATOR) $(WINDOWS_FLAGS) -DTINDRE_TESTS=ON \
	  -DTINDRE_POSIX_BINARY=$(CURDIR)/$(BUILD)/tindre \
	  -DTINDRE_WINE_TERMINAL_TESTS=$(CURDIR)/$(BUILD)/tests/wine_terminal_tests >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@# The prefix is made once, before the suites start side by side.
	$(WINE_ENV) $(WINE) wineboot --init >/dev/null 2>&1 || true
	$(WINE_ENV) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

run: build
	./$(BUILD)/tindre

# The benchmarks built, not run: CI builds them so that a change of an interface cannot leave them
# behind unseen.
bench-build:
	$(call ensure_packages,$(BENCH_PACKAGES))
	cmake -S . -B build-bench $(call GENERATOR,build-bench) -DCMAKE_BUILD_TYPE=Release -DTINDRE_TESTS=ON \
	  -DTINDRE_BENCH=ON >/dev/null
	cmake --build build-bench --target tindre benchmarks -j $(JOBS)

bench: bench-build
	@for b in build-bench/bench/bench_*; do echo "== $$b"; $$b --benchmark_counters_tabular=true || exit 1; done
	@echo "== whole program"; bash bench/measure_session.sh build-bench/tindre
	@echo "== patches of a large image"; bash bench/patch_size.sh build-bench/tindre
	@echo "== memcheck"; $(MAKE) --no-print-directory memcheck

# Fuzzers: FUZZ_SECONDS per target (default 60); corpora live in fuzz/corpus/<name>.
FUZZ_SECONDS ?= 60
fuzz:
	$(call ensure_packages,$(FUZZ_PACKAGES))
	CXX=clang++ cmake -S . -B build-fuzz $(call GENERATOR,build-fuzz) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTINDRE_TESTS=OFF -DTINDRE_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz/fuzz_*; do n=$${f##*/fuzz_}; mkdir -p fuzz/corpus/$$n; \
	  echo "== $$n"; $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 fuzz/corpus/$$n || exit 1; done

# Valgrind memcheck of the plain (unsanitized) build: a whole scripted session, the batch forms
# (--set with a backup, --show of every record as text and as JSON) and a file that is not there;
# then sessions on a real terminal (bench/memcheck_terminal.sh).
# An exit status of 1 is an answer of the tool's own; valgrind's findings end it with 99.
VALGRIND := valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
            --errors-for-leak-kinds=definite,indirect,possible
memcheck: build
	$(call ensure_packages,valgrind tmux python3)
	@dir=$$(mktemp -d) && head -c 131072 /dev/zero > $$dir/image.rom && \
	printf 'image.rom\r1\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk' > $$dir/input && \
	cd $$dir && status=0 && \
	for run in "< input" "--set --backup image.rom 10839 = 1 2 3 4 5 6 '&HFF'" \
	           "--show image.rom 1-10839" "--show --json image.rom 10830-10839" "absent.rom 1"; do \
	  echo "== tindre $$run"; \
	  eval $(VALGRIND) -q $(CURDIR)/$(BUILD)/tindre $$run > transcript </dev/null; \
	  [ $$? -lt 2 ] || status=1; \
	done; cd / && rm -rf $$dir; [ $$status = 0 ]
	@bash bench/memcheck_terminal.sh $(BUILD)/tindre

# README's pictures: the editor and the picker in a real xterm under Xvfb, saved in docs/.
screenshots: build
	$(call ensure_packages,$(SCREENSHOT_PACKAGES))
	cmake --build $(BUILD) --target sample_sprite
	tools/screenshots.sh $(BUILD)/tindre $(BUILD)/sample.rom $(BUILD)/sprite.png docs

# The manual as plain text, docs/tindre.txt, made from tindre.1 (the one source; a test keeps the
# two in step).
docs:
	$(call ensure_packages,$(DOCS_PACKAGES))
	tools/manual_text.sh tindre.1 > docs/tindre.txt

clean:
	rm -rf $(BUILD) build-ci build-bench build-fuzz $(WINDOWS_BUILD)
