#!/usr/bin/env bash
# The keyboard smoke run: the real client on a virtual X server (Xvfb), driven by real key presses
# and mouse clicks (xdotool) against a real tessaro-server with the demo company. Each step waits
# for what the user would see (read from the client's window probe, TESSARO_WINDOW_PROBE) and the
# run fails at the first step that does not happen:
#   log in by keyboard; open the goods list from the navigation map; F2 on a row; change the
#   retail price; choose another goods type in the pop-up by arrows and Enter; Enter saves; the
#   list shows the new price and type; Esc closes the list.
# Usage: keyboard-smoke.sh <tessaro> <tessaro-server> <source folder>
# Without Xvfb or xdotool the run is skipped (exit 77), unless TESSARO_FULL_TEST=1 (set by
# scripts/test), where that is a failure.
set -uo pipefail

CLIENT=$1
SERVER=$2
SOURCE=$3
SKIP=77

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "smoke: $tool is not installed (scripts/setup installs it)" >&2
    [[ "${TESSARO_FULL_TEST:-}" == 1 ]] && exit 1
    exit $SKIP
  fi
done

WORK=$(mktemp -d)
PROBE=$WORK/probe
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

STEP=""
fail() {
  echo "smoke: FAILED at step: $STEP${1:+ ($1)}" >&2
  if [[ -f "$PROBE" ]]; then
    echo "---- what the client showed last:" >&2
    cut -c1-200 "$PROBE" | grep -v '^button' >&2
  fi
  [[ -f "$WORK/client.err" ]] && { echo "---- client output:" >&2; tail -20 "$WORK/client.err" >&2; }
  exit 1
}
step() { STEP=$1; echo "smoke: $STEP"; }

# Waits (at most `seconds`) until the probe has a line matching the extended regular expression.
wait_probe() {
  local pattern=$1 seconds=${2:-30}
  local end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    if [[ -f "$PROBE" ]] && grep -Eq -- "$pattern" "$PROBE"; then return 0; fi
    sleep 0.2
  done
  return 1
}
wait_probe_gone() {
  local pattern=$1 seconds=${2:-30}
  local end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    if [[ -f "$PROBE" ]] && ! grep -Eq -- "$pattern" "$PROBE"; then return 0; fi
    sleep 0.2
  done
  return 1
}
# The centre "x y" of the first probe line matching the pattern (fields 5-8 are x y w h).
centre_of() {
  grep -E -- "$1" "$PROBE" | head -1 | awk -F'\t' '{ printf "%d %d\n", $5 + $7 / 2, $6 + $8 / 2 }'
}
click_on() {
  local at
  at=$(centre_of "$1")
  [[ -n "$at" ]] || fail "nothing matches $1"
  # shellcheck disable=SC2086
  xdotool mousemove --sync $at click 1
}
# Puts the pointer over the window (without a window manager the keyboard follows the pointer).
point_at_window() {
  local at
  at=$(grep -E -- "^window	$1	" "$PROBE" | head -1 | awk -F'\t' '{ printf "%d %d\n", $7 + 10, $8 + 10 }')
  [[ -n "$at" ]] || fail "no window $1"
  # shellcheck disable=SC2086
  xdotool mousemove --sync $at
}
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
typetext() { xdotool type --delay 60 "$1"; sleep 0.3; }

step "start the server with the demo company"
"$SERVER" --data "$WORK/data" --system-data "$SOURCE/systemdata" demo >"$WORK/demo.out" 2>&1 || fail "demo command"
"$SERVER" --data "$WORK/data" --system-data "$SOURCE/systemdata" --listen 127.0.0.1 --port 0 --log-level warning \
  >"$WORK/server.out" 2>"$WORK/server.err" &
PIDS+=($!)
PORT=""
for _ in $(seq 1 100); do
  PORT=$(grep -oE 'listening on [^:]+:[0-9]+' "$WORK/server.out" 2>/dev/null | grep -oE '[0-9]+$' | head -1)
  [[ -n "$PORT" ]] && break
  sleep 0.2
done
[[ -n "$PORT" ]] || fail "the server did not listen"

step "start the X server"
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >"$WORK/xvfb.err" 2>&1 &
PIDS+=($!)
exec 3>&-
for _ in $(seq 1 50); do [[ -s "$WORK/display" ]] && break; sleep 0.2; done
[[ -s "$WORK/display" ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$WORK/display")

step "start the client"
mkdir -p "$WORK/home"
HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" QT_QPA_PLATFORM=xcb TESSARO_WINDOW_PROBE="$PROBE" \
  TESSARO_SYSTEMDATA_DIR="$SOURCE/systemdata" \
  "$CLIENT" --local-data "$WORK/local" --server 127.0.0.1 --port "$PORT" >"$WORK/client.out" 2>"$WORK/client.err" &
PIDS+=($!)

step "log in by keyboard: account set"
wait_probe '^window	frmSelectUserDatabase	' 60 || fail
wait_probe '^focus	edtDatabaseName	' 10 || fail "the focus is not in the account-set name"
point_at_window frmSelectUserDatabase
typetext demo
key Tab
typetext 123
key Return

step "log in by keyboard: employee"
wait_probe '^window	frmEmployeeLogin	' 30 || fail
wait_probe '^focus	cbbEmployee	' 10 || fail "the focus is not in the employee list"
point_at_window frmEmployeeLogin
key Down
sleep 0.5
if grep -Eq '^input	edtPassword	' "$PROBE"; then
  key Tab
  typetext 123
fi
key Return

step "open the goods list from the navigation map"
wait_probe '^link	[^	]*	[^	]*	商品资料' 60 || fail "no goods item on the map"
click_on '^link	[^	]*	[^	]*	商品资料'
wait_probe '^link	[^	]*	[^	]*	商品( \(|	)' 30 || fail "the goods map did not open"
click_on '^link	[^	]*	[^	]*	商品( \(|	)'
wait_probe '^row	dbgDetail	' 30 || fail "the goods list did not open"

step "F2 on a row opens the goods editor"
# A click on the first row, as a user picks a row; then F2.
AT=$(grep -E '^row	dbgDetail	' "$PROBE" | head -1 | awk -F'\t' '{ printf "%d %d\n", $3 + $5 / 3, $4 + 12 }')
# shellcheck disable=SC2086
xdotool mousemove --sync $AT click 1
sleep 0.5
BEFORE=$(grep -E '^row	dbgDetail	' "$PROBE" | head -1)
key F2
wait_probe '^window	frmGoodsEdit[^	]*	[^	]*	1	' 30 || fail "no goods editor"
EDITOR=$(grep -E '^window	frmGoodsEdit' "$PROBE" | head -1 | cut -f2)

step "change the retail price"
PRICE_INPUT='^input	dynamic[^	]*RetailPrice	'
wait_probe "$PRICE_INPUT" 10 || fail "no retail price input"
click_on "$PRICE_INPUT"
key ctrl+a
typetext 123.45
wait_probe "${PRICE_INPUT}[^	]*	123\.45	" 10 || fail "the price input does not show 123.45"

step "choose another goods type in the pop-up by arrows and Enter"
TYPE_INPUT='^input	dynamic[^	]*GoodsTypeName	'
wait_probe "$TYPE_INPUT" 10 || fail "no goods type input"
# The editor's input, not the list's search field of the same name.
editor_type_line() { awk -F'\t' '$1 == "window" { inside = ($2 == "frmGoodsEdit") } inside' "$PROBE" | grep -E "$TYPE_INPUT" | head -1; }
OLD_TYPE=$(editor_type_line | cut -f4)
HINT=$(editor_type_line | cut -f9 | grep -oE '\((Ctrl|Alt)\+[0-9A-Z]+\)' | tr -d '()')
[[ -n "$HINT" ]] || fail "the goods type input shows no hot key"
key "$(echo "$HINT" | sed 's/Ctrl/ctrl/; s/Alt/alt/')"
wait_probe '^window	frmGoodsType_63	' 30 || fail "the selection pop-up did not open"
key Down
key Return
wait_probe_gone '^window	frmGoodsType_63	' 10 || fail "Enter did not choose in the pop-up"
NEW_TYPE=$(editor_type_line | cut -f4)
[[ -n "$NEW_TYPE" && "$NEW_TYPE" != "$OLD_TYPE" ]] || fail "the goods type stayed '$OLD_TYPE'"

step "Enter saves and closes the editor"
key Return
wait_probe_gone "^window	$EDITOR	" 30 || fail "the editor is still open"

step "the list shows the new price and type"
wait_probe '^row	dbgDetail	.*123\.45' 30 || fail "the row does not show 123.45 (before: $BEFORE)"
grep -E '^row	dbgDetail	' "$PROBE" | head -1 | grep -qF -- "$NEW_TYPE" || fail "the row does not show $NEW_TYPE"

step "Esc closes the list"
key Escape
wait_probe_gone '^row	dbgDetail	' 30 || fail "the goods list is still open"

echo "smoke: every step happened"
exit 0
