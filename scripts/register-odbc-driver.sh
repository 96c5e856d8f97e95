#!/usr/bin/env bash
# Registers the desktop-file ODBC driver system-wide under the four driver
# names the program asks for and the neutral name "Tavrin Desktop Files", as
# Debian's own driver packages do. The staged programs need no registration
# (they load the driver from beside themselves); other ODBC clients do.
# Usage: scripts/register-odbc-driver.sh /path/to/libtavrinodbc.so
#        scripts/register-odbc-driver.sh --remove
set -euo pipefail
names=("Microsoft Access Driver (*.mdb)" "Microsoft Excel Driver (*.xls)"
       "Microsoft dBase Driver (*.dbf)" "Microsoft Text Driver (*.txt; *.csv)" "Tavrin Desktop Files")
if [ "${1:-}" = "--remove" ]; then
  for name in "${names[@]}"; do
    odbcinst -u -d -n "$name" >/dev/null 2>&1 || true
  done
  echo "removed the desktop-file driver registrations"
  exit 0
fi
lib=${1:?usage: $0 /path/to/libtavrinodbc.so | --remove}
[ -f "$lib" ] || { echo "$0: no such file: $lib" >&2; exit 1; }
lib=$(cd "$(dirname "$lib")" && pwd)/$(basename "$lib")
for name in "${names[@]}"; do
  # Replace an earlier registration rather than counting it up.
  odbcinst -u -d -n "$name" >/dev/null 2>&1 || true
  printf '[%s]\nDescription=Tavrin desktop-file driver\nDriver=%s\nSetup=%s\nFileUsage=1\n' \
    "$name" "$lib" "$lib" | odbcinst -i -d -r >/dev/null
  echo "registered: $name -> $lib"
done
