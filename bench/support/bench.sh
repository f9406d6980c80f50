# Sourced by the bench scripts (bash): a private work folder with its own registry
# and XDG_DATA_HOME, removed on exit, and the timing helpers.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MOBRIX_REGISTRY_DIR=$(mktemp -d -p "$work")
export XDG_DATA_HOME=$(mktemp -d -p "$work")
chmod 700 "$MOBRIX_REGISTRY_DIR" "$XDG_DATA_HOME"

# Runs a command; appends "seconds peak-KB minor-faults cpu-seconds" to $work/<name>.
# A failing command ends the bench, except diff, whose status 1 only says the folders differ.
measure() {
  local name=$1; shift
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f '%M %R %U %S' -o "$work/$name.kb" "$@" >"$work/$name.out" 2>"$work/$name.err" || [ "$name" = diff ]
  t1=$(date +%s%N)
  echo "$(awk "BEGIN { printf \"%.3f\", ($t1 - $t0) / 1e9 }") $(tail -1 "$work/$name.kb" | awk '{ printf "%s %s %.2f", $1, $2, $3 + $4 }')" >>"$work/$name"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The highest peak of $work/<name>'s rounds, in MiB.
peak() { echo $(($(cut -d' ' -f2 "$work/$1" | sort -n | tail -1) / 1024)); }
