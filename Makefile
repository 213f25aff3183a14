# Thin wrapper: install what is missing, configure, build, then run or test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean fuzz-configure fuzz-build fuzz-smoke fuzz

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Without a display the game races ten computer riders on long.tra for
# RACE_SECONDS simulated seconds, headless with a fixed frame time and in fast
# motion (each frame runs one step more than the one before), then prints one
# summary line per rider. RUN_FRAMES only bounds a race that would not end.
RACE_SECONDS ?= 600
RUN_FRAMES ?= 5000
HEADLESS_OPTIONS = -headless -constantframetime:0.01 -quitafterframe:$(RUN_FRAMES) \
	'script="scripts/airace.lua"' 'g_pszTrackFilename="tracks/long.tra"' \
	g_vRaceSeconds=$(RACE_SECONDS) g_bFastMotion=1

run: build
	$(BUILD_DIR)/stage/zandrift $(if $(DISPLAY)$(WAYLAND_DISPLAY),,$(HEADLESS_OPTIONS)) $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)

# Fuzzing of every file reader (libFuzzer, with the address and undefined-
# behaviour sanitizers; clang only) in a build folder of its own.
# fuzz-smoke: every regression input, then each harness for a few seconds
# from its seed corpus; fuzz: each harness for FUZZ_SECONDS (ten minutes).
# FUZZ_JOBS harnesses run side by side. Findings go to
# $(FUZZ_BUILD_DIR)/fuzz-findings/<harness>/ and fail the target.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4

fuzz-configure: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_FUZZ=ON

fuzz-build: fuzz-configure
	cmake --build $(FUZZ_BUILD_DIR) --target fuzzers -j $(JOBS)

fuzz-smoke: fuzz-build
	tests/fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SMOKE_SECONDS) $(FUZZ_JOBS)

fuzz: fuzz-build
	tests/fuzz/run.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)
