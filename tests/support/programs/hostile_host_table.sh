#!/usr/bin/env bash
# Runs each world file given through the host program as a page would show it (headless, fixed
# step, 100 frames) and prints its size, wall time, peak resident memory, the most its temporary
# folder held and what was left there afterwards, the most threads the host had at once, and the
# share of a core the host used over the last 2 s of its run:
#   hostile_host_table.sh BUILD_DIR WORLD.zo ...
# Write the hostile worlds first with `tvx_hostile_load --write=DIR` and
# `tvx_hostile_sound_load --write=DIR`. Use a release build for the figures.
# A world named java_*.zo carries a start class: it runs with --java=jvm for 400 frames (a couple
# of seconds, for its threads to get going), is replaced in the same instance by the sample world
# (which has no Java), the window is taken away 20 frames later, and the host counts its own frames
# for 10 s more, so that the last 2 s show whether a thread of the replaced world still holds a
# core (8 s and more after the replacement).
set -uo pipefail
build=$1
shift
host=("$build/platform/host/tvxhost" "--plugin=$build/tvxplugin.so" --headless --fixed-step)
ticks_per_second=$(getconf CLK_TCK)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/tests/tvx_make_sample_world" "$scratch/replacement.zo" >/dev/null 2>&1
printf 'at 400 stream file://%s\nat 420 hide\n' "$scratch/replacement.zo" >"$scratch/replace.txt"
printf '%-26s %9s %8s %10s %10s %8s %8s %9s %s\n' world bytes seconds "peak MiB" "disk MiB" "left" threads \
  "late CPU%" exit
for world in "$@"; do
  tmp=$(mktemp -d)
  stats=$(mktemp)
  case "$(basename "$world")" in
    java_*) run=(--java=jvm --frames=720 "--script=$scratch/replace.txt") ;;
    *) run=(--frames=100) ;;
  esac
  start=$(date +%s.%N)
  TMPDIR=$tmp /usr/bin/time -v -o "$stats" "${host[@]}" "${run[@]}" "src=$world" >/dev/null 2>&1 &
  pid=$!
  peak_disk=0
  peak_threads=0
  child=
  # Samples of the host's processor time: wall seconds and clock ticks, one pair a line.
  cpu=$(mktemp)
  while kill -0 "$pid" 2>/dev/null; do
    d=$(du -sb "$tmp" 2>/dev/null | cut -f1)
    [ "${d:-0}" -gt "$peak_disk" ] && peak_disk=$d
    [ -z "$child" ] && child=$(pgrep -P "$pid" -n tvxhost)
    if [ -n "$child" ] && [ -r "/proc/$child/stat" ]; then
      t=$(awk '/^Threads:/ {print $2}' "/proc/$child/status" 2>/dev/null)
      [ "${t:-0}" -gt "$peak_threads" ] && peak_threads=$t
      ticks=$(awk '{print $14 + $15}' "/proc/$child/stat" 2>/dev/null)
      [ -n "$ticks" ] && echo "$(date +%s.%N) $ticks" >>"$cpu"
    fi
    sleep 0.05
  done
  wait "$pid"
  rc=$?
  end=$(date +%s.%N)
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$stats")
  left=$(du -sb "$tmp" | cut -f1)
  # The last sample against the first one at least 2 s before it; "-" for a run too short.
  late=$(awk -v hz="$ticks_per_second" '{t[NR] = $1; c[NR] = $2}
    END {
      for (i = NR - 1; i >= 1; --i) if (t[NR] - t[i] >= 2) { printf "%.1f", 100 * (c[NR] - c[i]) / hz / (t[NR] - t[i]); exit }
      printf "-"
    }' "$cpu")
  # An empty folder is 4096 bytes of directory.
  printf '%-26s %9d %8.2f %10.1f %10.1f %8d %8d %9s %s\n' "$(basename "$world" .zo)" "$(stat -c %s "$world")" \
    "$(echo "$end - $start" | bc)" "$(echo "${rss:-0} / 1024" | bc -l)" "$(echo "$peak_disk / 1048576" | bc -l)" \
    "$((left - 4096))" "$peak_threads" "$late" "$rc"
  rm -rf "$tmp" "$stats" "$cpu"
done
