#!/usr/bin/env bash
# Valgrind memcheck of the tool on a real terminal (tmux), where the redirected runs of
# `make memcheck` do not go: the screen drawn and redrawn after a change of size, a job-control
# stop and continue, the break at a value prompt, and an end by SIGTERM.
#   bash bench/memcheck_terminal.sh [path/to/tindre]
# Exits 1 when valgrind reports an error or a leak in any session.
set -euo pipefail
tool=$(realpath "${1:-build/tindre}")
work=$(mktemp -d)
session=tindre-memcheck-$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
valgrind="valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible"
valgrind+=" --errors-for-leak-kinds=definite,indirect,possible"

wait_for() {
  # Under valgrind every step is slow: up to 60 s.
  for _ in $(seq 1200); do
    tmux capture-pane -p -t "$session" 2>/dev/null | grep -q "$1" && return 0
    sleep 0.05
  done
  echo "never saw \"$1\"; the screen:" >&2
  tmux capture-pane -p -t "$session" >&2 || true
  return 1
}
keys() { tmux send-keys -t "$session" "$@"; }
# The tool's process (valgrind runs it in its own): the child of job.py, the pane's shell's child.
tool_pid() { pgrep -P "$(pgrep -P "$(tmux list-panes -t "$session" -F '#{pane_pid}')")"; }

start() {
  rm -rf "$work/run"
  mkdir "$work/run"
  head -c 131072 /dev/zero > "$work/run/image.rom"
  tmux new-session -d -s "$session" -x 80 -y 30 \
    "cd $work/run && python3 $work/job.py $valgrind --log-file=valgrind.log $tool; sleep 60"
  wait_for "file name?:"
  keys "image.rom" Enter
  wait_for "tind:"
  keys "1" Enter
  wait_for "shiny"
}
# A key wait after a message drops what was typed before it began, so a key is pressed every
# half second until the tool has ended (at most 60 s).
press_until_end() {
  for _ in $(seq 120); do
    [ -s "$work/run/status" ] && return 0
    keys " "
    sleep 0.5
  done
}
finish() {
  for _ in $(seq 1200); do [ -s "$work/run/status" ] && break; sleep 0.05; done
  tmux kill-session -t "$session" 2>/dev/null || true
  local status
  status=$(cat "$work/run/status" 2>/dev/null || echo none)
  echo "== $1: exit status $status; $(grep -E 'ERROR SUMMARY' "$work/run/valgrind.log" | sed 's/^==[0-9]*== //')"
  grep -E 'definitely|indirectly|possibly|in use at exit' "$work/run/valgrind.log" | sed 's/^==[0-9]*== /   /' || true
  if [ "$status" = 99 ] || [ "$status" = none ] || ! grep -q 'ERROR SUMMARY: 0 errors' "$work/run/valgrind.log"; then
    cat "$work/run/valgrind.log"
    failed=1
  fi
}
failed=0

# The tool as a shell with job control runs it: in a process group of its own, in the terminal's
# foreground, under a parent in the same session. (The pane's own group has its parent outside the
# session, and the kernel does not stop an orphaned group.) The parent's wait ignores stops, and
# the exit status is written down once the tool has ended.
cat > "$work/job.py" <<'EOF2'
import os, signal, sys
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    err = os.open("stderr", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.dup2(err, 2)
    os.execvp(sys.argv[1], sys.argv[1:])
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
_, status = os.waitpid(child, 0)
os.tcsetpgrp(0, os.getpgrp())
code = os.waitstatus_to_exitcode(status)
with open("status", "w") as f:
    f.write(str(code if code >= 0 else 128 - code) + "\n")
EOF2

# The whole session, with a change of size and a stop and continue on the way.
start
tmux resize-window -t "$session" -x 110 -y 30
keys " "
wait_for "decimal"
keys "1" Enter
# Under valgrind the stop the handler raises is not carried out (the process keeps running; the
# same build stops without valgrind), so this checks the give-back and the retake the two signals
# run, not the stop itself.
pid=$(tool_pid)
kill -TSTP "$pid"
sleep 1
kill -CONT "$pid"
tmux resize-window -t "$session" -x 80 -y 30
for value in 2 3 4 5 6 7 8; do
  keys " "
  wait_for "decimal"
  keys "$value" Enter
  sleep 0.3
done
wait_for "done."
press_until_end
finish "a whole session resized, stopped and continued"
written=$(od -An -tx1 -j 44357 -N 8 "$work/run/image.rom" | tr -d ' ')
[ "$written" = 0102030405060708 ] || { echo "the record holds $written, not 01..08" >&2; failed=1; }

# The break at the first value prompt, and the key that ends the run after its message.
start
keys " "
wait_for "decimal"
keys C-c
wait_for "Hit any key"
press_until_end
finish "a break at a value prompt"

# SIGTERM at the key wait: the terminal given back, and the end the signal makes.
start
kill -TERM "$(tool_pid)"
finish "SIGTERM at the key wait"

exit "$failed"
