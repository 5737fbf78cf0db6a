# Everyday commands. The real build is CMake (CMakePresets.json); this only strings the steps together.
# CI=true (as CI sets it) builds with warnings as errors.

BUILD_DIR := build/release
JOBS := $(shell nproc)
WERROR := $(if $(filter true,$(CI)),ON,OFF)
GAME := $(BUILD_DIR)/app/tolva-stunts

.DEFAULT_GOAL := build
.PHONY: build test play bench clean deps configure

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

clean:
	rm -rf build/release build/debug build/asan build/ci
