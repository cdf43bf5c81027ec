#!/usr/bin/env bash
# build.sh's package step against stand-ins for dpkg-query and apt-get: it installs only what is
# missing, upgrades nothing it need not, names the upgrades apt cannot avoid, and waits for a lock
# that another apt holds instead of stopping.
#   install_missing_test.sh PATH/TO/build.sh
set -uo pipefail
build_sh=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*"; failures=$((failures + 1)); }

# The stand-ins: dpkg-query knows the packages listed in $scratch/installed; apt-get logs each
# call as one line and answers as told by files in $scratch.
mkdir -p "$scratch/bin"
cat > "$scratch/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg=${!#}
grep -qx "$pkg" "$FAKE_APT_DIR/installed" && printf 'install ok installed' && exit 0
exit 1
STUB
cat > "$scratch/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$FAKE_APT_DIR/calls"
case " $* " in
  *" update "*)
    n=$(cat "$FAKE_APT_DIR/update_refusals" 2>/dev/null || echo 0)
    if [ "$n" -gt 0 ]; then
      echo $((n - 1)) > "$FAKE_APT_DIR/update_refusals"
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
      exit 100
    fi
    if [ -e "$FAKE_APT_DIR/update_broken" ]; then echo "E: The repository is not signed." >&2; exit 100; fi
    ;;
  *" -s "*)
    cat "$FAKE_APT_DIR/simulation" 2>/dev/null
    ;;
esac
exit 0
STUB
# sudo passes the command on (the test may run as a user other than root); sleep does not wait.
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$scratch/bin/sudo"
printf '#!/usr/bin/env bash\nexit 0\n' > "$scratch/bin/sleep"
chmod +x "$scratch/bin/"*

# The package list of build.sh, read from the script itself so that the test follows it.
mapfile -t all_packages < <(sed -n '/^packages=(/,/)/p' "$build_sh" | tr -d '()' | sed 's/packages=//' | tr ' ' '\n' | grep -v '^$')
[ ${#all_packages[@]} -gt 5 ] || { echo "FAIL: cannot read the package list of $build_sh"; exit 1; }

run_case() {
  case_name=$1
  rm -rf "$scratch/apt" && mkdir -p "$scratch/apt"
  export FAKE_APT_DIR=$scratch/apt
  printf '%s\n' "${all_packages[@]}" | grep -vx -e "${2:-@none@}" -e "${3:-@none@}" > "$FAKE_APT_DIR/installed"
  : > "$FAKE_APT_DIR/calls"
}
deps() { PATH="$scratch/bin:$PATH" bash "$build_sh" deps > "$scratch/out" 2>&1; }

# Nothing missing: apt is never called.
run_case "nothing missing"
deps || fail "exit $?: $(cat "$scratch/out")"
[ ! -s "$FAKE_APT_DIR/calls" ] || fail "apt-get was called: $(cat "$FAKE_APT_DIR/calls")"

# Two packages missing; another apt holds the lists' lock for the first two updates; the
# simulated install must upgrade one installed library.
run_case "two missing, lock held, one forced upgrade" xvfb ccache
echo 2 > "$FAKE_APT_DIR/update_refusals"
cat > "$FAKE_APT_DIR/simulation" <<'SIM'
NOTE: This is only a simulation!
Inst libfoo1 [1.0-1] (1.0-2 Debian:12/stable [amd64])
Inst xvfb (2:21.1.7-3 Debian:12/stable [amd64])
Inst ccache (4.8+really4.7.5-1 Debian:12/stable [amd64])
Conf libfoo1 (1.0-2 Debian:12/stable [amd64])
SIM
deps || fail "exit $?: $(cat "$scratch/out")"
updates=$(grep -cw update "$FAKE_APT_DIR/calls")
[ "$updates" -eq 3 ] || fail "expected 3 updates (two refused for the lock), saw $updates"
grep -v -- '-o DPkg::Lock::Timeout=[1-9]' "$FAKE_APT_DIR/calls" | grep . && fail "an apt-get call does not wait for the dpkg lock"
installs=$(grep ' install ' "$FAKE_APT_DIR/calls")
[ "$(echo "$installs" | wc -l)" -eq 2 ] || fail "expected a simulated and a real install: $installs"
echo "$installs" | head -n1 | grep -q -- ' -s ' || fail "the first install is not simulated: $installs"
echo "$installs" | tail -n1 | grep -q -- ' -s ' && fail "the last install is simulated too: $installs"
while read -r line; do
  echo "$line" | grep -q -- '--no-upgrade' || fail "install without --no-upgrade: $line"
  named=$(echo "$line" | sed 's/.* install //' | tr ' ' '\n' | grep -v '^-' | sort | tr '\n' ' ')
  [ "$named" = "ccache xvfb " ] || fail "install names '$named', not the two missing packages"
done <<< "$installs"
grep -q 'libfoo1 1.0-1 -> 1.0-2' "$scratch/out" || fail "the forced upgrade is not named: $(cat "$scratch/out")"
grep -q 'xvfb.*->\|ccache.*->' "$scratch/out" && fail "a new package is named as an upgrade: $(cat "$scratch/out")"

# An update that fails for another reason stops the script at once, without retrying.
run_case "update fails" xvfb
touch "$FAKE_APT_DIR/update_broken"
deps && fail "a failed update was taken as success"
updates=$(grep -cw update "$FAKE_APT_DIR/calls")
[ "$updates" -eq 1 ] || fail "a failure other than the lock was retried ($updates updates)"
grep -q ' install ' "$FAKE_APT_DIR/calls" && fail "installed after a failed update"

# Nothing forced: no upgrade is announced.
run_case "one missing, nothing forced" junit4
printf 'Inst junit4 (4.13.2-3 Debian:12/stable [all])\n' > "$FAKE_APT_DIR/simulation"
deps || fail "exit $?: $(cat "$scratch/out")"
grep -q 'upgrade' "$scratch/out" && fail "an upgrade is announced: $(cat "$scratch/out")"

if [ "$failures" -eq 0 ]; then echo "build.sh package step: all cases passed"; else exit 1; fi
