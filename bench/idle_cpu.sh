#!/usr/bin/env bash
# Processor use of the terminal program while it waits for a key.
#
#   bench/idle_cpu.sh [ORVELT [DATA_DIR [KEY...]]]
#
# Runs ORVELT (default: build/orvelt) in a detached tmux session on a copy of
# the data set in DATA_DIR (default: the directory of ORVELT, which holds the
# built sample database), waits until the program sits at its first key wait,
# sends each KEY (tmux key names; e.g. "x x" reaches the sample's main menu)
# waiting for the screen to settle after each, then reads the program's
# utime + stime from /proc/PID/stat over 5 seconds. Prints the figure as a
# percentage of one core; exits 1 when it is 2 % or more, 2 when the
# measurement could not be made. IDLE_CPU_SHOW=1 prints the screen measured at.
set -euo pipefail

exe=$(realpath "${1:-build/orvelt}")
data=$(realpath "${2:-$(dirname "$exe")}")
keys=("${@:3}")
seconds=5
limit_percent=2

command -v tmux >/dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 2; }
[[ -x $exe ]] || { echo "idle_cpu: no program at $exe" >&2; exit 2; }
[[ -f $data/ORVELT.DAT ]] || { echo "idle_cpu: no ORVELT.DAT in $data" >&2; exit 2; }

work=$(mktemp -d /tmp/orvelt-idle-XXXXXX)
socket=$work/tmux.sock
tmux_() { tmux -S "$socket" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A copy, so that the settings file the run writes stays out of the data set.
cp "$data/ORVELT.DAT" "$work/"
[[ -f $data/ORVELT.CMT ]] && cp "$data/ORVELT.CMT" "$work/"

tmux_ new-session -d -x 80 -y 25 "exec '$exe' --data '$work'"
pid=$(tmux_ display -p '#{pane_pid}')

# At a key wait: the screen is drawn and stays the same for half a second.
settle() {
  local previous="" screen=""
  for _ in $(seq 1 100); do
    sleep 0.5
    [[ -d /proc/$pid ]] || { echo "idle_cpu: the program ended before it waited for a key" >&2; exit 2; }
    screen=$(tmux_ capture-pane -p)
    if [[ $(tmux_ display -p '#{alternate_on}') == 1 && -n ${screen//[[:space:]]/} && $screen == "$previous" ]]; then
      return
    fi
    previous=$screen
  done
  echo "idle_cpu: the screen did not settle" >&2
  exit 2
}
settle
for key in "${keys[@]}"; do
  tmux_ send-keys "$key"
  settle
done

ticks() {
  # Fields after the command name: state is 3, utime 14, stime 15.
  local stat rest
  stat=$(<"/proc/$pid/stat")
  rest=${stat##*) }
  read -r -a f <<<"$rest"
  echo $((f[11] + f[12]))
}

[[ -n ${IDLE_CPU_SHOW:-} ]] && tmux_ capture-pane -p >&2
# Run time in nanoseconds, finer than the ticks, where the kernel keeps it.
run_ns() { if [[ -r /proc/$pid/schedstat ]]; then read -r ns _ <"/proc/$pid/schedstat"; echo "$ns"; else echo -1; fi; }

hz=$(getconf CLK_TCK)
before=$(ticks)
before_ns=$(run_ns)
start_ns=$(date +%s%N)
sleep "$seconds"
after=$(ticks)
after_ns=$(run_ns)
end_ns=$(date +%s%N)

used=$((after - before))
elapsed_ms=$(((end_ns - start_ns) / 1000000))
# Percent of one core, two decimals, in integer arithmetic.
hundredths=$((used * 100 * 100 * 1000 / (hz * elapsed_ms)))
printf 'idle CPU: %d.%02d %% of one core (%d ticks of 1/%d s over %d ms)\n' \
  $((hundredths / 100)) $((hundredths % 100)) "$used" "$hz" "$elapsed_ms"

if ((before_ns >= 0 && after_ns >= 0)); then
  printf 'run time: %d us over the same interval (schedstat)\n' $(((after_ns - before_ns) / 1000))
fi

kill -TERM "$pid" 2>/dev/null || true
if ((hundredths >= limit_percent * 100)); then
  echo "idle_cpu: at or above $limit_percent %" >&2
  exit 1
fi
