#!/usr/bin/env bash
# Woofcalc as a new user meets it, in a real terminal (tmux on a private socket, 80x25): the title
# screen, a box volume typed into Data > Box, Align, Files > Exit, and a second start that shows the
# same system again from the session file; then the same after SIGTERM.
#
# Usage: program_e2e.sh <woofcalc binary> [<directory of the built binaries>]
set -u
export LC_ALL=C.UTF-8

BIN="${1:?usage: program_e2e.sh <woofcalc>}"
[[ -x $BIN ]] || { echo "FAIL: $BIN is not an executable" >&2; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed" >&2; exit 1; }

SOCK="woofcalc-e2e-$$-$RANDOM"
WORK=$(mktemp -d)
T() { tmux -L "$SOCK" -f /dev/null "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1
  sleep 0.2
  rm -rf "$WORK"
}
trap cleanup EXIT

STEP=start
fail() {
  echo "FAIL [$STEP]: $*" >&2
  echo "---- screen ----" >&2
  T capture-pane -p >&2 2>/dev/null
  echo "----------------" >&2
  exit 1
}

cat >"$WORK/start.sh" <<SH
cd $(printf %q "$WORK") || exit 1
exec env -i PATH=$(printf %q "$PATH") HOME=$(printf %q "$WORK") XDG_STATE_HOME=$(printf %q "$WORK/state") PS1='\$ ' HISTFILE=/dev/null TERM=xterm-256color bash --norc --noprofile -i
SH
cat >"$WORK/launch.sh" <<SH
echo \$\$ > $(printf %q "$WORK/pid")
exec $(printf %q "$BIN")
SH

screen() { T capture-pane -p; }

# Waits until the screen shows $1 and has stopped changing.
wait_for() {
  local text=$1 deadline=$((SECONDS + ${2:-15})) prev="" cur
  while ((SECONDS < deadline)); do
    cur=$(screen)
    if [[ $cur == *"$text"* && $cur == "$prev" ]]; then return 0; fi
    prev=$cur
    sleep 0.15
  done
  fail "timed out waiting for \"$text\""
}

# Sends one key and lets the screen settle.
key() {
  T send-keys "$@"
  sleep 0.25
}

expect_text() { [[ $(screen) == *"$1"* ]] || fail "\"$1\" is not on the screen"; }

start_program() {
  T send-keys "bash $(printf %q "$WORK/launch.sh")" Enter
  wait_for "Press any key"
  key x
  wait_for ">> SYSTEM A DATA <<"
}

wait_shell() {
  local deadline=$((SECONDS + 15))
  while ((SECONDS < deadline)); do
    [[ $(T display -p '#{alternate_on}') == 0 && $(screen) == *'$'* ]] && return 0
    sleep 0.15
  done
  fail "the shell did not come back"
}

T new-session -d -x 80 -y 25 "bash $(printf %q "$WORK/start.sh")" || fail "tmux did not start"
wait_for '$'

STEP="first run"
start_program
expect_text "VB =   20.00 l"
key D
wait_for "Power In"
key B
wait_for "SP =  220.00  cm"
key Right
key 3
key 0
key Enter
key Enter
wait_for "VB =   30.00 l"
expect_text "Not maximally flat."

STEP="align"
key A
wait_for "Maximally flat."
expect_text "VB =   18.26 l"
expect_text "fB =   57.04 Hz"

STEP="exit"
key F
wait_for "Exit"
key x
wait_shell
[[ $(T display -p '#{cursor_flag}') == 1 ]] || fail "the cursor is hidden after exit"
[[ -s $WORK/state/woofcalc/woofcalc.ses ]] || fail "no session file was written"

STEP="second run"
start_program
expect_text "VB =   18.26 l"
expect_text "Maximally flat."

STEP="sigterm"
key C
wait_for "Program"
key P
wait_for "Units"
key U
wait_for "Using U.S. Standard units."
kill -TERM "$(cat "$WORK/pid")"
wait_shell
T send-keys "clear" Enter
wait_for '$'

STEP="third run"
start_program
expect_text "Using U.S. Standard units."
expect_text "VB =    0.64 cu ft"
key Escape
wait_shell

echo "PASS: program end-to-end"
