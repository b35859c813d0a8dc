# Shared by the benchmark scripts: sourced, not run.

# Sets split and measure to the tools of the build in $1; exits when one is missing.
useBuild() {
  split=$1/src/cli/halvorix-split measure=$1/bench/halvorix-measure
  for tool in "$split" "$measure"; do
    [ -x "$tool" ] || { echo "$tool is missing: build first (cmake --build $1)" >&2; exit 1; }
  done
}

# Builds gen_dump and sqlscan from the shared yardsticks in $1 into $2/bin when they are newer.
buildYardsticks() {
  [ -f "$1/gen_dump.c" ] && [ -f "$1/sqlscan.c" ] ||
    { echo "gen_dump.c and sqlscan.c are not in $1 (--perf DIR)" >&2; exit 1; }
  mkdir -p "$2/bin"
  for t in gen_dump sqlscan; do
    if [ ! -x "$2/bin/$t" ] || [ "$1/$t.c" -nt "$2/bin/$t" ]; then
      cc -O2 -o "$2/bin/$t" "$1/$t.c"
    fi
  done
}

median() { sort -g | awk '{v[NR]=$1} END{print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
