# Thin wrapper: install what is missing, configure, build, then run or test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Without a display the game runs headless with a fixed frame time and ends
# by itself after RUN_FRAMES frames.
RUN_FRAMES ?= 300
HEADLESS_OPTIONS = -headless -constantframetime:0.01 -quitafterframe:$(RUN_FRAMES)

run: build
	$(BUILD_DIR)/stage/zandrift $(if $(DISPLAY)$(WAYLAND_DISPLAY),,$(HEADLESS_OPTIONS)) $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
