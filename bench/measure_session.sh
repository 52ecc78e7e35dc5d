#!/usr/bin/env bash
# Whole-program figures of the built tool: idle CPU at a prompt and at a key wait, peak memory,
# start-up time to the title, and a scripted session's total time next to the same eight
# single-byte writes done with dd and with --set; then --show over every record of the image.
#   bash bench/measure_session.sh [path/to/tindre]
set -euo pipefail
tool=$(realpath "${1:-build/tindre}")
work=$(mktemp -d)
trap 'tmux kill-session -t tindre-bench 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
head -c 131072 /dev/zero > image.rom
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Idle CPU: the tool in a real terminal (tmux), measured from /proc over a few seconds of waiting.
idle_seconds=5
tmux new-session -d -s tindre-bench -x 80 -y 30 "cd $work && exec $tool"
pid=$(tmux list-panes -t tindre-bench -F '#{pane_pid}')
wait_for() { for _ in $(seq 100); do tmux capture-pane -p -t tindre-bench | grep -q "$1" && return 0; sleep 0.05; done; return 1; }
measure_idle() {
  local before after
  before=$(cpu_ticks "$pid"); sleep "$idle_seconds"; after=$(cpu_ticks "$pid")
  awk -v d=$((after - before)) -v t="$ticks" -v s="$idle_seconds" \
    'BEGIN { printf "%.2f%% of one processor (%d ticks in %d s)\n", 100 * d / (t * s), d, s }'
}
wait_for "file name?:"
echo "idle at the file name prompt: $(measure_idle)"
tmux send-keys -t tindre-bench "image.rom" Enter
wait_for "tind:"
tmux send-keys -t tindre-bench "1" Enter
wait_for "shiny"
echo "idle at the key wait after the record: $(measure_idle)"
tmux send-keys -t tindre-bench " "
for value in 1 2 3 4 5 6 7 8; do
  wait_for "decimal"
  tmux send-keys -t tindre-bench "$value" Enter
  sleep 0.1
  [ "$value" = 8 ] && break
  tmux send-keys -t tindre-bench " "
done
wait_for "done."
echo "idle at the last key wait: $(measure_idle)"
echo "peak memory at the last key wait (VmHWM): $(awk '/VmHWM/ {print $2, $3}' /proc/$pid/status)"
tmux send-keys -t tindre-bench " "
tmux kill-session -t tindre-bench 2>/dev/null || true

# Peak memory of a whole scripted session, from the kernel's accounting.
script=$'image.rom\r1\rk1\rk2\rk3\rk4\rk5\rk6\rk7\rk8\rk'
/usr/bin/time -f "%M" -o rss.txt "$tool" <<<"$script" >/dev/null 2>&1
echo "peak resident memory of a scripted session: $(cat rss.txt) KiB"

# Start-up to exit, redirected (title, prompt, the end of input, the report): a bound on the time
# from exec to the title. The input ending at the prompt is an error, so each run ends with 1.
runs=200
start=$(date +%s%N)
for _ in $(seq $runs); do
  status=0; "$tool" </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" = 1 ] || { echo "a redirected start-up ended with $status, not 1" >&2; exit 1; }
done
end=$(date +%s%N)
awk -v ns=$((end - start)) -v n=$runs 'BEGIN { printf "exec to end of a redirected start-up: %.2f ms per run (%d runs)\n", ns / n / 1e6, n }'

# A scripted session against dd doing the same eight single-byte writes.
runs=100
start=$(date +%s%N)
for _ in $(seq $runs); do "$tool" <<<"$script" >/dev/null 2>&1; done
end=$(date +%s%N)
awk -v ns=$((end - start)) -v n=$runs 'BEGIN { printf "scripted session: %.2f ms per run\n", ns / n / 1e6 }'
start=$(date +%s%N)
for _ in $(seq $runs); do
  for k in 0 1 2 3 4 5 6 7; do
    printf "\\x0$((k + 1))" | dd of=image.rom bs=1 seek=$((44357 + k)) count=1 conv=notrunc status=none
  done
done
end=$(date +%s%N)
awk -v ns=$((end - start)) -v n=$runs 'BEGIN { printf "the same eight writes with dd: %.2f ms per run\n", ns / n / 1e6 }'

# The same eight values written by the batch form, with no grid and no prompts.
start=$(date +%s%N)
for _ in $(seq $runs); do "$tool" --set -q image.rom 1 1 2 3 4 5 6 7 8 >/dev/null; done
end=$(date +%s%N)
awk -v ns=$((end - start)) -v n=$runs 'BEGIN { printf "the same eight values with --set: %.2f ms per run\n", ns / n / 1e6 }'

# Every record of the image printed with its colours: the last creature's record ends at the
# image's last byte.
runs=20
last=10839
"$tool" --show image.rom "1-$last" > show.txt
echo "--show 1-$last: $(wc -l < show.txt) lines, $(wc -c < show.txt) bytes"
start=$(date +%s%N)
for _ in $(seq $runs); do "$tool" --show image.rom "1-$last" >/dev/null; done
end=$(date +%s%N)
awk -v ns=$((end - start)) -v n=$runs 'BEGIN { printf "--show 1-'"$last"': %.2f ms per run (%d runs)\n", ns / n / 1e6, n }'
/usr/bin/time -f "%M" -o rss.txt "$tool" --show image.rom "1-$last" >/dev/null
echo "peak resident memory of --show 1-$last: $(cat rss.txt) KiB"
