# Everyday commands. The real build is CMake (CMakePresets.json); this only strings the steps together.
# CI=true (as CI sets it) builds with warnings as errors.

BUILD_DIR := build/release
JOBS := $(shell nproc)
WERROR := $(if $(filter true,$(CI)),ON,OFF)
GAME := $(BUILD_DIR)/app/tolva-stunts

.DEFAULT_GOAL := build
.PHONY: build test test-asan fuzz play bench clean deps configure

deps:
	@tools/install-deps

# Configures once, and again only when the warnings-as-errors choice changed.
configure: deps
	@grep -qx 'TOLVA_WERROR:BOOL=$(WERROR)' $(BUILD_DIR)/CMakeCache.txt 2>/dev/null || \
		cmake --preset release -B $(BUILD_DIR) -DTOLVA_WERROR:BOOL=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# The sanitizer job: every test, then one whole autoplay session from the consent scene, built with
# AddressSanitizer and UndefinedBehaviorSanitizer (headless). Any report fails it.
ASAN_DIR := build/asan
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-asan: deps
	@grep -qx 'TOLVA_WERROR:BOOL=$(WERROR)' $(ASAN_DIR)/CMakeCache.txt 2>/dev/null || \
		cmake --preset asan -B $(ASAN_DIR) -DTOLVA_WERROR:BOOL=$(WERROR)
	cmake --build $(ASAN_DIR) -j$(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j$(JOBS)
	@data=$$(mktemp -d); trap 'rm -rf "$$data"' EXIT; \
		$(SANITIZER_ENV) $(ASAN_DIR)/app/tolva-stunts --headless --autoplay --seed 1 --seconds 300 --data-dir "$$data"

# libFuzzer harnesses (clang), FUZZ_SECONDS each, over a working copy of the kept corpus; new crashes
# land in build/fuzz/crashes/<name>. Keep a crash by fixing it and copying it to tests/fuzz/crashes/<name>.
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
FUZZERS := ads_json command_line prefs_file remote_config save_file
fuzz: deps
	cmake --preset fuzz -B $(FUZZ_DIR)
	cmake --build $(FUZZ_DIR) -j$(JOBS) $(addprefix --target tolva_fuzz_,$(FUZZERS))
	@for name in $(FUZZERS); do \
		mkdir -p $(FUZZ_DIR)/work/$$name $(FUZZ_DIR)/crashes/$$name; \
		echo "== $$name, $(FUZZ_SECONDS) s"; \
		$(FUZZ_DIR)/tests/fuzz/tolva_fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/crashes/$$name/ $(FUZZ_DIR)/work/$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# Windowed when there is a display and the windowed build is there; else the game plays itself headless.
play: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] && grep -qx 'TOLVA_WINDOWED:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt; then \
		$(GAME); \
	else \
		$(GAME) --headless --autoplay --seconds 300; \
	fi

bench: build
	@found=0; \
	for program in $$(find $(BUILD_DIR)/bench -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print 2>/dev/null | sort); do \
		found=1; echo "== $$program"; "$$program" || exit 1; \
	done; \
	if [ $$found -eq 0 ]; then echo "no benchmark programs in $(BUILD_DIR)/bench"; fi
	@BUILD_DIR=$(BUILD_DIR) tools/bench-figures

clean:
	rm -rf build/release build/debug build/asan build/ci build/fuzz
