#!/usr/bin/env bash
# Sets up, builds and tests the viewer.
#   ./build.sh test    install what is missing, build the dev preset, run every test
#   ./build.sh deps    only install what is missing
#   ./build.sh asan    the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh bench   build the release preset and run the benchmarks
#   ./build.sh fuzz    build the libFuzzer targets with clang
#   ./build.sh show    build the plug-in and the host, write a sample world and show it
set -euo pipefail
cd "$(dirname "$0")"

# Xvfb comes without recommended packages and so without fonts: the X core fonts that text on
# drawing surfaces is tested with (the misc "fixed" and the 75-dpi families) are named here.
# libxtst-dev lets the host move the server's own pointer (its motion-hint mode).
# g++-multilib lets the build check the browser records as a 32-bit browser lays them out.
packages=(g++ cmake ninja-build zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
          libx11-dev libxt-dev libxtst-dev libpng-dev xvfb xauth clang libclang-rt-dev locales ccache
          xfonts-base xfonts-75dpi openjdk-17-jdk-headless junit4 libhamcrest-java g++-multilib)

# How long apt waits for another apt or dpkg (an unattended upgrade, a second build) to let go of
# its locks before it gives up, in seconds.
apt_lock_wait_s=900

# Installs the packages that are not installed, and nothing else: what is installed stays at its
# version where apt has the choice (--no-upgrade). A missing package may need a newer version of
# an installed one (a newer libc, say); apt then upgrades that one all the same, so a simulated
# install is read first and such upgrades are named before they are made.
install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o "DPkg::Lock::Timeout=$apt_lock_wait_s")
  # The package lists' lock is not covered by that timeout: a refused update is tried again.
  local log waited=0
  log=$(mktemp)
  while :; do
    local rc=0
    "${apt[@]}" update 2>"$log" || rc=$?
    cat "$log" >&2
    [ "$rc" -ne 0 ] || break
    if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge "$apt_lock_wait_s" ]; then
      rm -f "$log"
      return 1
    fi
    echo "Waiting for the package lists' lock, which another program holds"
    sleep 5
    waited=$((waited + 5))
  done
  rm -f "$log"
  local install=(install -y --no-install-recommends --no-upgrade "${missing[@]}")
  # "Inst NAME [OLD] (NEW ...)" is an upgrade of an installed package; a new one has no [OLD].
  local upgrades
  upgrades=$("${apt[@]}" -s "${install[@]}" | sed -n 's/^Inst \([^ ]*\) \[\([^]]*\)\] (\([^ ]*\).*/  \1 \2 -> \3/p')
  if [ -n "$upgrades" ]; then
    echo "The missing packages need newer versions of installed ones; apt will upgrade:"
    echo "$upgrades"
  fi
  "${apt[@]}" "${install[@]}"
}

jobs=$(nproc)

# The Java bridge is built against Debian's OpenJDK 17 (its sandbox needs that runtime's security
# manager); a machine may carry other JDKs, so the pinned one is named, never searched for.
export JAVA_HOME=/usr/lib/jvm/java-17-openjdk-amd64

# Starts an Xvfb server with the given screen options, leaving its process id in the variable
# named by $1 and its display number (empty when none came up) in the one named by $2. The server
# picks a free display number itself.
# A loaded machine can take many seconds to bring a server up, so the wait is generous.
xvfb_budget_s=30
start_xvfb() {
  local pid_var=$1 display_var=$2
  shift 2
  local fdfile
  fdfile=$(mktemp)
  # -noreset: the server stays up between test programs.
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$fdfile" >/dev/null 2>&1 &
  local pid=$!
  printf -v "$pid_var" '%s' "$pid"
  local waited=0
  while [ ! -s "$fdfile" ] && [ "$waited" -lt $((xvfb_budget_s * 10)) ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
  done
  local number=""
  [ -s "$fdfile" ] && number=$(head -n1 "$fdfile")
  printf -v "$display_var" '%s' "$number"
  rm -f "$fdfile"
}

# How a server start went, for the failure messages of the display tests.
describe_xvfb() {
  local pid=$1 number=$2
  if [ -n "$number" ]; then echo "display :$number"
  elif kill -0 "$pid" 2>/dev/null; then echo "no display after ${xvfb_budget_s} s"
  else echo "exited without offering a display"; fi
}

# Runs a preset's tests. Tests labelled x11 get private Xvfb servers: one with a screen per depth
# that the display code handles, and one with a 32-bit TrueColor visual (the compositing
# extension offers it only while no screen of the server is 8 bits deep). Once a server has been
# started the display tests must find it: TVX_REQUIRE_DISPLAY makes a test that finds no display,
# screen or visual fail instead of skip, and TVX_DISPLAY_TRIED says what was tried.
run_tests() {
  local preset=$1
  local main_pid="" argb_pid=""
  if command -v Xvfb >/dev/null 2>&1; then
    local screens=(-screen 0 64x48x24 -screen 1 64x48x16 -screen 2 64x48x15 -screen 3 64x48x8 -screen 4 64x48x30)
    local argb=(+extension COMPOSITE -screen 0 64x48x24)
    local main_display="" argb_display=""
    start_xvfb main_pid main_display "${screens[@]}"
    start_xvfb argb_pid argb_display "${argb[@]}"
    export TVX_REQUIRE_DISPLAY=1
    export TVX_DISPLAY_TRIED="build.sh started 'Xvfb -displayfd 3 -nolisten tcp -noreset ${screens[*]}' ($(describe_xvfb "$main_pid" "$main_display")) and 'Xvfb -displayfd 3 -nolisten tcp -noreset ${argb[*]}' ($(describe_xvfb "$argb_pid" "$argb_display"))"
    if [ -n "$main_display" ]; then export DISPLAY=":$main_display"; else unset DISPLAY; fi
    if [ -n "$argb_display" ]; then export TVX_DISPLAY_ARGB=":$argb_display"; else unset TVX_DISPLAY_ARGB; fi
    if [ -z "$main_display" ] || [ -z "$argb_display" ]; then echo "warning: $TVX_DISPLAY_TRIED" >&2; fi
  fi
  local rc=0
  ctest --preset "$preset" -j "$jobs" || rc=$?
  for pid in $main_pid $argb_pid; do kill "$pid" 2>/dev/null || true; done
  return $rc
}

case "${1:-test}" in
  deps)
    install_missing
    ;;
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
    # The rasterizer benchmark compares against Mesa's off-screen software renderer.
    packages+=(libosmesa6-dev pkg-config)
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
  show)
    # Builds the plug-in, the host and the sample world with its Java start class, then shows the
    # world with Java on: in a window on $DISPLAY that stays until it is closed, or (no DISPLAY,
    # or --headless) for 90 frames on the host's private Xvfb, keeping the last picture as
    # build/show/sample.png.
    install_missing
    cmake --preset dev >/dev/null
    cmake --build --preset dev -j "$jobs" --target tvxplugin tvxhost tvx_make_sample_world tvx_check_png tvx_java_sample
    mkdir -p build/show
    build/dev/tests/tvx_make_sample_world build/show/sample.zo build/dev/java/sample/tvxsample/SampleStart.class
    host=(build/dev/platform/host/tvxhost --plugin=build/dev/tvxplugin.so --java=jvm)
    if [ "${2:-}" = "--headless" ] || [ -z "${DISPLAY:-}" ]; then
      rm -f build/show/sample.png
      "${host[@]}" --headless --fixed-step --frames=90 --screenshot=build/show/sample.png \
        --log=build/show/host.log src=build/show/sample.zo
    else
      "${host[@]}" src=build/show/sample.zo
    fi
    ;;
  *)
    echo "usage: $0 [test|deps|asan|bench|fuzz|show [--headless]]" >&2
    exit 2
    ;;
esac
