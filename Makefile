# The README's two commands: `make run` and `make test`. Both install what is
# missing (Debian packages), build, then run the viewer on the bundled sample
# or every test.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
SAMPLE  ?= samples/tiles.sti
PREFIX  ?= /usr/local

FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= sti slf slfwrite bmp ini edit png palette pcx tga qt pixbuf sheetjson thumbcache
FUZZ_JOBS    ?= 1

.PHONY: fuzz faults all deps configure build run test bench bench-compare install deb clean format format-check tidy

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/velmora $(SAMPLE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The long fault run: every write path with an error at every Nth call and a
# kill before every call, 200 edits of one file at once, and 2,000 kills at
# random moments of edits, sheets and extracts of the real font (when the
# real files are beside the project). ctest runs the quick pass.
faults: build
	VELMORA_FAULTS_LONG=1 $(BUILD)/bin/velmora_fault_tests

bench: build
	$(BUILD)/bin/velmora_bench
	$(BUILD)/bin/velmora_bench_viewer

# This build's velmora-cli against an older commit's (BASELINE) on the real files.
BASELINE ?= eb98201
bench-compare: build
	scripts/bench-compare $(BASELINE) $(BUILD)

# Installs the programs and their desktop files under PREFIX (DESTDIR is
# honoured for staging).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, from a Release build installed under /usr:
# build-deb/velmora_VERSION_ARCH.deb.
deb: deps
	cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=OFF -DVELMORA_TESTS=OFF
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack -G DEB

clean:
	rm -rf $(BUILD) build-deb

# Every C++ file in the shape .clang-format gives: format-check lists the
# files that are not (.ci/run runs it), format puts them in it.
format-check: deps
	scripts/check-format

format: deps
	scripts/check-format --fix

# The checks of .clang-tidy, which the whole tree passes, over every source
# file of a build configured with its compile commands.
tidy:
	@scripts/install-deps --tidy
	cmake -S . -B build-tidy -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	run-clang-tidy -p build-tidy -quiet -j $(JOBS) '$(CURDIR)/(platform|formats|app|settings|cli|imagecore|imageformats|pixbuf|thumbnailer|tests|bench|fuzz)/.*\.cpp$$'

# Each libFuzzer target for FUZZ_SECONDS (FUZZ_JOBS of them at a time), in a
# build of its own configured with clang; inputs that fail are kept under
# $(FUZZ_BUILD)/artifacts/ (copy them to tests/fuzz-crashes/TARGET/).
fuzz:
	@scripts/install-deps --fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)
