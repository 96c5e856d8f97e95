#!/usr/bin/env bash
# Builds the Debian package from the build folder (cpack -G DEB), unpacks it
# into a scratch root and checks it as a packager and a user would: its
# control data and maintainer scripts, the installed layout, the driver
# registration its postinst makes (into a private ODBC configuration), the
# MIME type of a handheld database, and the installed tavrin-cli exporting
# the built-in sample.
# Usage: package-test.sh BUILD-FOLDER WORK-FOLDER
set -euo pipefail
build=$1
work=$2
fail() { echo "package test: $*" >&2; exit 1; }
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "cpack or dpkg-deb missing: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/tavrin_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package in $work/out"

# Control data.
dpkg-deb -f "$deb" Package | grep -qx tavrin || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for need in odbcinst libodbc2 libqt6widgets6 libmdb3 libsqlite3-0; do
  grep -q "\b$need\b" <<<"$depends" || fail "Depends lacks $need: $depends"
done
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
  sh -n "$work/control/$script" || fail "$script is not valid sh"
done

# Layout.
root=$work/root
dpkg-deb -x "$deb" "$root"
export PATH="$root/usr/bin:$PATH"
mkdir -p "$work/elsewhere"
for path in usr/bin/tavrin usr/bin/tavrin-cli usr/bin/tavrin-devices \
            usr/lib/x86_64-linux-gnu/odbc/libtavrinodbc.so usr/share/tavrin/Resources.rs \
            usr/share/tavrin/odbcinst.ini usr/share/applications/tavrin.desktop \
            usr/share/icons/hicolor/scalable/apps/tavrin.svg usr/share/icons/hicolor/48x48/apps/tavrin.png \
            usr/share/mime/packages/tavrin.xml usr/lib/tavrin/TavrinDLL.so usr/lib/tavrin/Resources.rs; do
  [ -e "$root/$path" ] || fail "$path is not installed"
done
if dpkg-deb -c "$deb" | grep -E 'Installer|Uninstall_MobTavrin'; then fail "the Installer belongs to installations without packages"; fi
grep -qx 'Categories=Office;Database;Qt;' "$root/usr/share/applications/tavrin.desktop" || fail "desktop entry Categories"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$root/usr/share/applications/tavrin.desktop"; fi

# The postinst registers our driver under the neutral name and the four the
# program asks for; prerm takes the registration back.
odbc=$work/odbc && mkdir -p "$odbc" && : > "$odbc/odbcinst.ini"
sed "s|/usr/share/tavrin/|$root/usr/share/tavrin/|" "$work/control/postinst" > "$work/postinst"
ODBCSYSINI=$odbc sh "$work/postinst" configure || fail "postinst failed"
for name in "Tavrin Desktop Files" "Microsoft dBase Driver (*.dbf)" "Microsoft Text Driver (*.txt; *.csv)"; do
  ODBCSYSINI=$odbc odbcinst -q -d -n "$name" | grep -qx 'Driver=/usr/lib/x86_64-linux-gnu/odbc/libtavrinodbc.so' ||
    fail "postinst did not register [$name]: $(cat "$odbc/odbcinst.ini")"
done
ODBCSYSINI=$odbc sh "$work/control/prerm" remove || fail "prerm failed"
if grep -q Tavrin "$odbc/odbcinst.ini"; then fail "prerm left: $(cat "$odbc/odbcinst.ini")"; fi

# The installed command line, started through its link on PATH from another
# folder, exports the sample (an SQLite database through Debian's driver).
sqlite_driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
if [ -e "$sqlite_driver" ]; then
  printf '[SQLite3]\nDriver=%s\n' "$sqlite_driver" > "$odbc/odbcinst.ini"
  printf '[Sample]\nDriver=SQLite3\nDatabase=%s\n' "$root/usr/share/tavrin/sample/Sample.db" > "$odbc/odbc.ini"
  (cd "$work/elsewhere" && HOME=$work/home ODBCSYSINI=$odbc ODBCINI=$odbc/odbc.ini tavrin-cli export dsn:Sample --table Products -o products.pdb) || fail "the installed tavrin-cli could not export the sample"
  HOME=$work/home "$root/usr/bin/tavrin-cli" show "$work/elsewhere/products.pdb" >"$work/show.txt" ||
    fail "the installed tavrin-cli could not show the export"
  head -3 "$work/show.txt"
  pdb=$work/elsewhere/products.pdb
  # The file is recognised by its type and creator through our MIME definition.
  mime=$work/mime && mkdir -p "$mime/mime/packages"
  cp "$root/usr/share/mime/packages/tavrin.xml" "$mime/mime/packages/"
  cp -r /usr/share/mime/packages/freedesktop.org.xml "$mime/mime/packages/" 2>/dev/null || true
  if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
    update-mime-database "$mime/mime" >/dev/null 2>&1 || fail "update-mime-database refused our MIME definition"
    cp "$pdb" "$work/elsewhere/no-extension"
    type=$(XDG_DATA_HOME=$mime XDG_DATA_DIRS=$mime gio info -a standard::content-type "$work/elsewhere/no-extension" 2>/dev/null |
           sed -n 's/.*standard::content-type: //p')
    [ "$type" = application/x-tavrin-database ] || fail "a handheld database is typed '$type'"
  else
    echo "package test: shared-mime-info or gio missing, the MIME type was not checked"
  fi
fi
# The installed program, started through its link on PATH from another
# folder, finds its files and shows its main window.
export TAVRIN_DEVICE_STORE=$work/devices
HOME=$work/home "$root/usr/bin/tavrin-devices" add-phone "Package phone" --serial 1 >/dev/null
(cd "$work/elsewhere" 2>/dev/null || cd "$work"
 HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share QT_QPA_PLATFORM=offscreen \
   TAVRIN_QUIT_WHEN_SHOWN=1 timeout 60 tavrin) >"$work/tavrin.log" 2>&1 || { cat "$work/tavrin.log"; fail "the installed program did not start"; }
echo "package test: $(basename "$deb") is sound"
