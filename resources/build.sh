#!/bin/sh
# Run by the Installer in the installation folder once the files are copied:
# registers the desktop-file ODBC driver installed beside this script for the
# current user (~/.odbcinst.ini), under the names the program asks the driver
# manager for. Nothing system-wide is touched.
set -u

folder=$(cd "$(dirname "$0")" && pwd) || exit 1
driver="$folder/libtavrinodbc.so"
if [ ! -f "$driver" ]; then
  echo "build.sh: $driver is missing; the ODBC driver is not registered" >&2
  exit 1
fi
home=${HOME:-}
if [ -z "$home" ] || [ ! -d "$home" ]; then
  echo "build.sh: no home folder to register the ODBC driver in" >&2
  exit 1
fi

register() {
  name=$1
  template="[$name]
Description=Tavrin desktop-file driver
Driver=$driver
Setup=$driver
FileUsage=1
"
  if command -v odbcinst >/dev/null 2>&1; then
    # The driver list of the user: odbcinst writes into $ODBCSYSINI/$ODBCINSTINI.
    printf '%s' "$template" | ODBCSYSINI="$home" ODBCINSTINI=.odbcinst.ini odbcinst -i -d -r >/dev/null
  else
    # Without the tool: append the section unless the name is there already.
    if ! grep -qF "[$name]" "$home/.odbcinst.ini" 2>/dev/null; then
      printf '\n%s' "$template" >> "$home/.odbcinst.ini"
    fi
  fi
}

status=0
register "Microsoft Access Driver (*.mdb)" || status=1
register "Microsoft Excel Driver (*.xls)" || status=1
register "Microsoft dBase Driver (*.dbf)" || status=1
register "Microsoft Text Driver (*.txt; *.csv)" || status=1
# A neutral name for other ODBC clients (isql, office suites): the kind of
# file follows from DBQ.
register "Tavrin Desktop Files" || status=1
exit $status
