# shellcheck shell=bash
# Sourced, not run: callgrind_count CMD ARG... prints the instructions of one
# whole run of CMD (callgrind; its output thrown away), or shows valgrind's
# log and fails.
callgrind_count() {
  local log
  log=$(mktemp)
  if ! valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>"$log" >/dev/null; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$log" | tail -1
  rm -f "$log"
}
