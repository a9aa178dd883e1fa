# shellcheck shell=bash
# The tally of the Wine check scripts (run-wine-tests.sh, run-wine-gui.sh);
# sourced, not run. Each check ends in pass NAME or fail NAME WHY; the
# script ends with checks_summary, whose status is the script's.

passed=0
failed=0
failures=()
check_prefix=""  # put before each check's name
pass() { passed=$((passed + 1)); printf 'ok    %s\n' "$check_prefix$1"; }
fail() {
  failed=$((failed + 1))
  failures+=("$check_prefix$1: $2")
  printf 'FAIL  %s: %s\n' "$check_prefix$1" "$2"
}

# checks_summary WHAT TAG: the failures again, then "TAG: N passed, N failed";
# a CI log's last lines say what broke.
checks_summary() {
  echo
  if ((failed)); then
    echo "Failed under Wine$1:"
    printf '  %s\n' "${failures[@]}"
  fi
  echo "$2: $passed passed, $failed failed"
  ((failed == 0))
}
