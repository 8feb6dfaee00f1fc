#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite: a check of the Debian package,
# the demo backend's own tests, then the client's tests (CTest, offscreen) built with
# AddressSanitizer and UndefinedBehaviorSanitizer, with the user journeys (label journey) driving
# the plain build's client on their own display. With ORVANTO_SKIP_SANITIZERS=1 the client's
# tests run in the plain build instead.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export QT_QPA_PLATFORM=offscreen

install_debian_packages
install_devserver_modules
install_fonts

werror=OFF
debug_flags=-g
if [ "${CI:-}" = "true" ]; then
  werror=ON
  debug_flags=-g0 # a fresh CI build: no debug information, a faster build
fi

if [ "${ORVANTO_SKIP_SANITIZERS:-0}" = "1" ]; then
  configure_and_build build -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=$debug_flags" -DORVANTO_WERROR=$werror
  say "Client tests"
  ctest --test-dir "$ROOT/build" --output-on-failure --parallel 2 --timeout 300
  package_dir=build
else
  # The suite runs once, in the sanitizer build; the plain build makes the application (with the
  # benchmarks, so that they keep compiling) for the package only.
  configure_and_build build-app -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=$debug_flags" \
    -DORVANTO_WERROR=$werror -DORVANTO_BUILD_TESTS=OFF
  package_dir=build-app
fi

# The Debian package of that build: its files, and the packaged executable starting on its own.
"$ROOT/scripts/package.sh" "$package_dir"

if [ -f "$ROOT/devserver/package.json" ]; then
  say "Demo backend tests"
  (cd "$ROOT/devserver" && npm test --silent)
fi

# Operator writes on a flapping network, in a short run: the server's figures must equal what was
# typed (quantities, scrap, stops, inspections, finishes), through outages, lost answers, gateway
# error pages and writes the server carries out after the client gave up; once with a server that
# keeps Idempotency-Keys, once with one that ignores them.
say "Operator writes on a flapping network"
"$ROOT/$package_dir/bench/bench_rede_instavel" --writes 60 --interval 50 --period 4 --down 1
"$ROOT/$package_dir/bench/bench_rede_instavel" --writes 40 --interval 50 --period 4 --down 1 --sem-chaves

if [ "${ORVANTO_SKIP_SANITIZERS:-0}" != "1" ]; then
  # Line tables only (-g1): enough for the sanitizers' reports, much cheaper to build. Shared
  # libraries: each test program would otherwise carry its own instrumented copy of both (some
  # 190 MB apiece, over 13 GB for the suite).
  # The user journeys of this suite drive the plain build's client (the one users get), once.
  configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DORVANTO_WERROR=$werror -DORVANTO_SANITIZE=ON -DORVANTO_BUILD_BENCH=OFF -DORVANTO_SHARED_LIBS=ON \
    "-DORVANTO_JOURNEY_APP=$ROOT/build-app/src/orvanto"
  # Leak detection stays on: a coroutine frame left waiting for a request or a dialog, or an
  # object left without an owner, when its window or the state container goes is a leak, and
  # fails the run. (The few leaks inside Qt itself are suppressed in tests/lsan.supp, which the
  # tests of this build read through LSAN_OPTIONS.)
  say "Client tests under AddressSanitizer + UndefinedBehaviorSanitizer (with leak detection)"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$ROOT/build-asan" --output-on-failure --parallel 2 --timeout 600
fi
say "All tests passed"
