#!/usr/bin/env bash
# The main job on the built-in sample: the sample product table (an SQLite
# database read through the SQLite ODBC driver as a named data source) is
# exported with tavrin-cli into a handheld table database, which is then
# shown as our reader sees it.
# Usage: scripts/run-sample.sh [BUILD-DIR]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
stage=$build/stage
sample=$stage/sample/Sample.db
for need in "$stage/tavrin-cli" "$sample"; do
  [ -e "$need" ] || { echo "run-sample: $need is missing; build first (scripts/build.sh $build)" >&2; exit 1; }
done
driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
[ -e "$driver" ] || { echo "run-sample: the SQLite ODBC driver (libsqliteodbc) is not installed" >&2; exit 1; }

# A private ODBC configuration: nothing in /etc or the home folder is touched.
work=$build/sample-run
mkdir -p "$work"
printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$driver" "$driver" > "$work/odbcinst.ini"
printf '[TavrinSample]\nDriver=SQLite3\nDatabase=%s\n' "$sample" > "$work/odbc.ini"
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini

out=$work/Products.pdb
echo "\$ tavrin-cli export dsn:TavrinSample --table Products -o $out"
"$stage/tavrin-cli" export dsn:TavrinSample --table Products -o "$out"
echo
echo "\$ tavrin-cli show $out"
"$stage/tavrin-cli" show "$out"
