#!/usr/bin/env bash
# Start-up of the real program on a private X server (Xvfb): the time from
# launch until its window is mapped on the screen, and the memory it then
# holds (resident set). Prints each run and the medians.
#   bench/startup.sh [RUNS] [PROGRAM]   (defaults: 9 runs, build/release/app/horomi)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-9}
program=${2:-}
if [ -z "$program" ]; then
    # The program as the sources stand: only its own target, two jobs at most.
    cmake --preset release >/dev/null
    cmake --build --preset release --target horomi -j2 >/dev/null
    program=build/release/app/horomi
fi

# A display number of our own: the first one without a lock file.
n=90
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=:$n
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done
xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start on :$n" >&2; exit 1; }

# No print server answers here, as on a machine with no printer set up.
export CUPS_SERVER=/nonexistent/cups.sock
unset PRINTER LPDEST

times=()
rss=()
for i in $(seq "$runs"); do
    start=$(date +%s%N)
    "$program" >/dev/null 2>&1 &
    pid=$!
    until xwininfo -root -tree 2>/dev/null | grep -q 'Zarvik'; do
        if ! kill -0 "$pid" 2>/dev/null || [ $(( $(date +%s%N) - start )) -gt 10000000000 ]; then
            echo "run $i: no window within 10 s" >&2
            exit 1
        fi
        sleep 0.002
    done
    end=$(date +%s%N)
    sleep 0.3  # let it settle before reading its memory
    kb=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ms=$(( (end - start) / 1000000 ))
    times+=("$ms")
    rss+=("$kb")
    echo "run $i: window shown after $ms ms, resident $((kb / 1024)) MB"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
startup=$(median "${times[@]}")
echo "median over $runs runs: start-up $startup ms, resident $(( $(median "${rss[@]}") / 1024 )) MB"
if [ "$startup" -le 1000 ]; then
    echo "window shown within 1 s: yes"
else
    echo "window shown within 1 s: NO"
fi
