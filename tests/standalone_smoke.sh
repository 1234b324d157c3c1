#!/usr/bin/env bash
# Starts the standalone program on the current (virtual) display, checks that its window appears
# and that it keeps running, then closes it.
set -u
program="$1"
[ -n "${DISPLAY:-}" ] || { echo "needs a display"; exit 1; }

home=$(mktemp -d)
HOME="$home" "$program" > "$home/out.log" 2>&1 &
pid=$!

found=0
for _ in $(seq 1 40); do
    sleep 0.25
    kill -0 "$pid" 2>/dev/null || { echo "the program exited early:"; cat "$home/out.log"; exit 1; }
    if xwininfo -root -tree 2>/dev/null | grep -q '"Vorlak Q7"'; then found=1; break; fi
done

sleep 1
kill -0 "$pid" 2>/dev/null || { echo "the program died after opening:"; cat "$home/out.log"; exit 1; }
kill -TERM "$pid"; wait "$pid" 2>/dev/null
rm -rf "$home"

[ "$found" = 1 ] || { echo "no window named Vorlak Q7 appeared"; exit 1; }
echo "the standalone window appeared and the program kept running"
