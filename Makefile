# make run: set up, build, and start travok from its staged folder (without a
# display: play the recorded tour under Xvfb). make test: set up, build, and
# run every test, then the unit tests again under the sanitizers, then the
# fuzzers (clang and libFuzzer) for a bounded number of inputs each, then the
# unit and end-to-end tests once more on sdl12-compat, and the unit tests
# cross-built for 32-bit ARM and 32-bit MIPS under qemu-user, and power cuts of
# the virtual handheld (tools/vm/) while it copies onto its FAT32 card. make
# bundle: the program for the device (ARCH=armhf, the default, or ARCH=mipsel)
# with its start file, pictures, loader and libraries, packed.

BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
ARMHF_BUILD ?= build-armhf
MIPSEL_BUILD ?= build-mipsel
ARCH ?= armhf
FONT ?= /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
JOBS ?= $(shell nproc)

# The cross builds: each one's folder and its tools' prefix.
CROSS = armhf mipsel
cross_build_armhf = $(ARMHF_BUILD)
cross_build_mipsel = $(MIPSEL_BUILD)
triplet_armhf = arm-linux-gnueabihf
triplet_mipsel = mipsel-linux-gnu
ARCH_BUILD = $(cross_build_$(ARCH))

.PHONY: all setup build build-asan build-fuzz run tour \
	test test-unit test-e2e test-asan test-fuzz test-sdl12-compat test-slow test-vm setup-vm bundle bench \
	soak format clean $(CROSS:%=setup-%) $(CROSS:%=configure-%) $(CROSS:%=build-%) $(CROSS:%=test-%)

all: build

setup:
	@sh tools/setup.sh

$(CROSS:%=setup-%): setup-%: setup
	@sh tools/setup.sh $*

# The virtual handheld's host side: its emulator, the FAT tools, cpio.
setup-vm: setup
	@sh tools/setup.sh vm

build: setup
	cmake -S . -B $(BUILD) -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DTRAVOK_SANITIZE=ON -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target travok_tests travok_engine_tests

build-fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAVOK_FUZZ=ON -DTRAVOK_TESTS=OFF -DTRAVOK_TEST_FONT=$(FONT)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

$(CROSS:%=configure-%): configure-%: setup-%
	cmake -S . -B $(cross_build_$*) -DCMAKE_TOOLCHAIN_FILE=cmake/$*-toolchain.cmake \
	  -DTRAVOK_TEST_FONT=$(FONT)

$(CROSS:%=build-%): build-%: configure-%
	cmake --build $(cross_build_$*) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  cd $(BUILD)/bundle && ./travok -f $(FONT); \
	else \
	  TRAVOK_FONT=$(FONT) sh tools/tour.sh $(BUILD); \
	fi

tour: build
	TRAVOK_FONT=$(FONT) sh tools/tour.sh $(BUILD)

test: build build-asan build-fuzz build-armhf build-mipsel setup-vm
	@sh tools/run_tests.sh $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(ARMHF_BUILD) $(MIPSEL_BUILD)

test-unit: build
	cd $(BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test-e2e: build
	cd $(BUILD) && ctest -L e2e -j $(JOBS) --output-on-failure

test-asan: build-asan
	cd $(ASAN_BUILD) && ctest -L unit -j $(JOBS) --output-on-failure

test-fuzz: build-fuzz
	cd $(FUZZ_BUILD) && ctest -L fuzz --output-on-failure

# Benchmarks: each figure against its floor or limit, printed, never asserted.
bench: build
	sh bench/frames.sh $(BUILD)
	sh bench/run.sh $(BUILD)
	sh bench/popup.sh $(BUILD)
	$(BUILD)/bench/bench_listing
	sh bench/checksums.sh $(BUILD)
	TRAVOK_FONT=$(FONT) sh bench/system_bench.sh $(BUILD)
	TRAVOK_FONT=$(FONT) sh bench/start_instructions.sh $(BUILD)
	TRAVOK_FONT=$(FONT) sh bench/state_start.sh $(BUILD)
	TRAVOK_FONT=$(FONT) sh bench/return_start.sh $(BUILD)

# The long soak: 20,000 frames of random buttons under the sanitizers.
soak: build-asan
	cd $(ASAN_BUILD)/bundle && TRAVOK_SOAK_FRAMES=$${TRAVOK_SOAK_FRAMES:-20000} \
	  SDL_VIDEODRIVER=dummy ../tests/travok_tests --gtest_filter='Soak.*'

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

$(CROSS:%=test-%): test-%: build-%
	cd $(cross_build_$*) && ctest -L unit -j $(JOBS) --output-on-failure

test-sdl12-compat: build
	sh tools/test_sdl12_compat.sh $(BUILD)

# The power cuts of the virtual handheld that make test runs, alone.
test-vm: build-mipsel setup-vm
	cd $(MIPSEL_BUILD) && ctest -L '^vm$$' --output-on-failure

# Writes files of several GiB, natively and in the armhf build; the long
# series of power cuts of the virtual handheld; and the bundle on its
# framebuffer, driven through QEMU's monitor.
test-slow: build build-armhf build-mipsel setup-vm
	cd $(BUILD) && ctest -L slow --output-on-failure
	cd $(ARMHF_BUILD) && ctest -L slow --output-on-failure
	cd $(MIPSEL_BUILD) && ctest -L '^vm-slow$$' --output-on-failure

# The bundle as the device gets it: travok/ with the stripped program of
# ARCH, travok.dge, graphics/ and lib/, the program's own loader and every
# library it loads (tools/bundle.sh), packed.
bundle: configure-$(ARCH)
	cmake --build $(ARCH_BUILD) -j $(JOBS) --target travok
	sh tools/bundle.sh $(ARCH_BUILD) $(triplet_$(ARCH)) $(ARCH_BUILD)/travok-$(ARCH).tar.gz
	@echo "bundle: $(ARCH_BUILD)/travok-$(ARCH).tar.gz"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(ARMHF_BUILD) $(MIPSEL_BUILD)
