#!/usr/bin/env bash
# Sets up, builds and tests the viewer.
#   ./build.sh test    install what is missing, build the dev preset, run every test
#   ./build.sh asan    the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh bench   build the release preset and run the benchmarks
#   ./build.sh fuzz    build the libFuzzer targets with clang
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
          libx11-dev libxt-dev libpng-dev xvfb xauth clang libclang-rt-dev locales)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

jobs=$(nproc)

# Runs a preset's tests. Tests labelled x11 get a private Xvfb server with one screen per depth
# that the display code handles.
run_tests() {
  local preset=$1
  local xvfb_pid=""
  if command -v Xvfb >/dev/null 2>&1; then
    local fdfile
    fdfile=$(mktemp)
    # -noreset: the server stays up between test programs; COMPOSITE offers a depth-32 visual.
    Xvfb -displayfd 3 -nolisten tcp -noreset +extension COMPOSITE -screen 0 64x48x24 -screen 1 64x48x16 -screen 2 64x48x15 \
         -screen 3 64x48x8 -screen 4 64x48x30 3>"$fdfile" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
    if [ -s "$fdfile" ]; then export DISPLAY=":$(head -n1 "$fdfile")"; fi
    rm -f "$fdfile"
  fi
  local rc=0
  ctest --preset "$preset" -j "$jobs" || rc=$?
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  return $rc
}

case "${1:-test}" in
  test)
    install_missing
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j "$jobs"
    run_tests dev
    ;;
  asan)
    install_missing
    cmake --preset asan >/dev/null
    cmake --build --preset asan -j "$jobs"
    run_tests asan
    ;;
  bench)
    install_missing
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs"
    for b in build/release/bench/bench_*; do [ -x "$b" ] && "$b"; done
    ;;
  fuzz)
    install_missing
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    echo "Fuzz targets are in build/fuzz/fuzz/; seed corpora: build/dev/fuzz/corpus/<name>"
    ;;
  *)
    echo "usage: $0 [test|asan|bench|fuzz]" >&2
    exit 2
    ;;
esac
