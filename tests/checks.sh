# The tally that the suite's shell checks share; sourced, not run.
#   check DESCRIPTION COMMAND...   counts the command's success, or says FAILED: DESCRIPTION
#   report NAME                    the closing count line; its status is the checks' outcome
passed=0 failed=0
check() {
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
report() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
