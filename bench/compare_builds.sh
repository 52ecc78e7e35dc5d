#!/usr/bin/env bash
# Two builds of the tool side by side: the bytes of one scripted session, redirected and on a
# terminal (tmux), compared byte for byte; redirected start-up and session times taken in turns;
# the time from exec to the title on a pseudo-terminal.
#   bash bench/compare_builds.sh OLD_TINDRE NEW_TINDRE [path/to/bench_startup]
# Exits 1 when the standard output of the two sessions differs.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
startup=$(realpath "${3:-build-bench/bench/bench_startup}")
work=$(mktemp -d)
session=tindre-compare-$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
marker=@@tindre-starts@@
script=$'image.rom\r1\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'

# A fresh all-zero image in a folder of its own for each run, so both builds start alike.
fresh() { rm -rf "$work/$1"; mkdir "$work/$1"; head -c 131072 /dev/zero > "$work/$1/image.rom"; }

# Redirected: the script on standard input, standard output and error to files.
redirected() {
  fresh "$1"
  (cd "$work/$1" && "$2" <<<"$script" > stdout 2> stderr) || echo "$1: exit status $?"
}

# On a terminal: tmux runs the tool once its output is being recorded, and the keys are sent as a
# user types them, each after the prompt it answers. Standard error goes to a file, so the pane's
# bytes are standard output's alone (needs python3 to cut them from what came before).
wait_for() {
  for _ in $(seq 200); do
    tmux capture-pane -p -t "$session" 2>/dev/null | grep -q "$1" && return 0
    sleep 0.05
  done
  echo "never saw \"$1\"" >&2
  return 1
}
on_terminal() {
  fresh "$1"
  tmux new-session -d -s "$session" -x "${3:-80}" -y 30 \
    "cd $work/$1 && stty -echo && read -r _ && printf '%s' '$marker' && exec $2 2> stderr"
  tmux pipe-pane -o -t "$session" "cat > $work/$1/pty"
  tmux send-keys -t "$session" Enter
  wait_for "file name?:"
  tmux send-keys -t "$session" "image.rom" Enter
  wait_for "tind:"
  tmux send-keys -t "$session" "1" Enter
  wait_for "shiny"
  for value in 1 2 3 4 5 6 7 8; do
    tmux send-keys -t "$session" " "
    wait_for "decimal"
    tmux send-keys -t "$session" "$value" Enter
    sleep 0.1
  done
  wait_for "done."
  tmux send-keys -t "$session" " "
  for _ in $(seq 100); do tmux has-session -t "$session" 2>/dev/null || break; sleep 0.05; done
  sleep 0.2
  # The tool's bytes are those after the marker: an Enter that came before stty -echo took hold
  # was echoed ahead of it.
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); m = sys.argv[2].encode()
assert m in d, "the marker never came"; open(sys.argv[1], "wb").write(d.split(m, 1)[1])' \
    "$work/$1/pty" "$marker"
}

# On a difference, the bytes of both around the first one that differs, as C escapes.
same() {
  if cmp -s "$work/$1" "$work/$2"; then echo "identical"; return; fi
  local at
  at=$(cmp "$work/$1" "$work/$2" 2>/dev/null | awk '{print $5 + 0}' | tr -d ,) || true
  echo "DIFFERENT from byte ${at:-?}"
  for f in "$1" "$2"; do
    echo "    $f: $(tail -c +$((${at:-1} > 40 ? ${at:-1} - 40 : 1)) "$work/$f" | head -c 80 | od -An -c | tr -s ' \n' ' ')"
  done
}
differ=0
redirected old-redirected "$old"
redirected new-redirected "$new"
on_terminal old-pty "$old"
on_terminal new-pty "$new"
for kind in redirected pty; do
  file=stdout
  [ "$kind" = pty ] && file=pty
  echo "$kind session, standard output: old $(wc -c < "$work/old-$kind/$file") bytes," \
    "new $(wc -c < "$work/new-$kind/$file") bytes: $(same "old-$kind/$file" "new-$kind/$file")"
  echo "$kind session, the image afterwards: $(same "old-$kind/image.rom" "new-$kind/image.rom")"
  echo "$kind session, standard error: old $(wc -c < "$work/old-$kind/stderr") bytes," \
    "new $(wc -c < "$work/new-$kind/stderr") bytes"
  sed 's/^/  new: /' "$work/new-$kind/stderr"
done
cmp -s "$work/old-redirected/stdout" "$work/new-redirected/stdout" &&
  cmp -s "$work/old-pty/pty" "$work/new-pty/pty" || differ=1

# The new build on a terminal wide enough for the colours beside the grid, with them and without.
on_terminal new-wide "$new" 110
on_terminal new-wide-plain "$new --no-preview" 110
echo "pty session at 110 columns (new): $(wc -c < "$work/new-wide/pty") bytes with the colours" \
  "beside the grid, $(wc -c < "$work/new-wide-plain/pty") bytes with --no-preview;" \
  "the latter against the 80-column session: $(same new-pty/pty new-wide-plain/pty)"

# Times of the two builds taken in turns, so that a change in the machine's load falls on both:
# a redirected start-up (the input ends at the file name prompt) and the whole scripted session.
time_runs() {
  local tool=$1 kind=$2 start end
  cd "$work/$kind-time"
  start=$(date +%s%N)
  for _ in $(seq 20); do
    if [ "$kind" = startup ]; then "$tool" </dev/null >/dev/null 2>&1 || true
    else "$tool" <<<"$script" >/dev/null 2>&1; fi
  done
  end=$(date +%s%N)
  cd "$work"
  echo $((end - start))
}
for kind in startup session; do
  fresh "$kind-time"
  old_ns=0 new_ns=0
  for _ in $(seq 10); do
    old_ns=$((old_ns + $(time_runs "$old" "$kind")))
    new_ns=$((new_ns + $(time_runs "$new" "$kind")))
  done
  awk -v o=$old_ns -v n=$new_ns -v k="$kind" \
    'BEGIN { printf "redirected %s, 200 runs in turns: old %.2f ms, new %.2f ms per run\n", k, o / 200e6, n / 200e6 }'
done

for build in "$old" "$new"; do
  TINDRE_BENCH_BINARY=$build "$startup" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_(mean|median|stddev) '
done
exit "$differ"
