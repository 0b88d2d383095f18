#!/usr/bin/env bash
# scripts/demo --list names every edition the billboard knows with the screen it shows, and a wrong
# or lower-case edition name fails at once with that list, before anything is installed, built or
# started.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
demo=$root/scripts/demo
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export KIVRA_DEMO_BUILD_DIR=$scratch/build

list=$(bash "$demo" --list) || fail "--list exits with $?"

# The editions the billboard knows, and those it has a screen layout for, as its sources name them.
known=$(grep -o '{"[A-Z0-9]*", [A-Z0-9]*_FLAVOUR}' "$root/src/framework/TApplication.cpp" | cut -d '"' -f 2 | sort)
with_layout=$(grep -o '[A-Z0-9]*_FLAVOUR' "$root/src/layouts/Layouts.cpp" | sed 's/_FLAVOUR$//' | sort -u)
[ -n "$known" ] && [ -n "$with_layout" ] || fail "the editions could not be read from the sources"
listed=$(awk '/^  [A-Z]/ { print $1 }' <<<"$list" | sort)
[ "$listed" = "$known" ] || fail "--list names $(echo $listed), the billboard knows $(echo $known)"
for edition in $known; do
  line=$(grep "^  $edition " <<<"$list")
  if grep -qx "$edition" <<<"$with_layout"; then
    grep -q "layout" <<<"$line" && ! grep -q "no layout" <<<"$line" || fail "$edition shows a layout: $line"
  else
    grep -q "no layout" <<<"$line" || fail "$edition has no layout: $line"
    # What it shows instead, and how to see its labels.
    grep -v '^  ' <<<"$list" | tr '\n' ' ' | grep -q "\b$edition\b[A-Z, and]*have no screen layout" ||
      fail "--list does not say what $edition shows"
  fi
done
grep -q "F10" <<<"$list" || fail "--list does not say how to see the labels of the editions without a layout"

for wrong in drent2 Quorvel NOPE "DRENT2;" ""; do
  started=$(date +%s%N)
  out=$(bash "$demo" "$wrong" 2>&1)
  status=$?
  elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
  [ "$status" = 2 ] || fail "\"$wrong\": exit status $status, not 2"
  grep -q "unknown edition \"$wrong\"" <<<"$out" || fail "\"$wrong\": no word of the unknown edition: $out"
  for edition in $known; do
    grep -q "^  $edition " <<<"$out" || fail "\"$wrong\": the list lacks $edition"
  done
  [ "$elapsed_ms" -lt 5000 ] || fail "\"$wrong\": took $elapsed_ms ms"
done
[ ! -e "$scratch/build" ] || fail "a wrong name created the build folder"

bash "$demo" DRENT2 --seed 0 >/dev/null 2>&1
[ $? = 2 ] || fail "--seed 0 is refused"
[ ! -e "$scratch/build" ] || fail "a wrong seed created the build folder"

if [ "$failures" = 0 ]; then echo "demo editions: all checks passed"; fi
[ "$failures" = 0 ]
