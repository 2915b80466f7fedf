# Sourced by the scripts that show one line per stage: `stage TITLE CMD...`
# runs CMD with its output kept aside, prints "TITLE... done (Ns)", and on
# failure prints the whole output and returns CMD's status.
stage() {
  local title=$1
  shift
  local log start=$SECONDS status=0
  log=$(mktemp "${TMPDIR:-/tmp}/tessarow-stage.XXXXXX")
  printf '%s... ' "$title"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    printf 'done (%ds)\n' $((SECONDS - start))
  else
    printf 'failed; its output:\n'
    cat "$log" >&2
  fi
  rm -f "$log"
  return "$status"
}
