#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what lands there; then configures the
# source afresh with several vendor id settings and checks the udev rule made from each.
# Usage: install_check.sh <build folder> <source folder>
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }

rules=etc/udev/rules.d/70-trevalon-etest.rules
settings=var/lib/trevalon-etest

# The folder's mode and group, and the group given in the rule.
check_settings_folder() { # <destdir> <group>
  local dir=$1/$settings
  if [ ! -d "$dir" ]; then
    fail "no settings folder $dir"
    return
  fi
  [ "$(stat -c %a "$dir")" = 2775 ] || fail "settings folder mode $(stat -c %a "$dir"), not 2775"
  if getent group "$2" > /dev/null && [ "$(id -u)" = 0 ]; then
    [ "$(stat -c %G "$dir")" = "$2" ] || fail "settings folder group $(stat -c %G "$dir"), not $2"
  fi
}

# 1. The build as it is, everything.
dest=$scratch/whole
DESTDIR=$dest cmake --install "$build" --prefix /usr > "$scratch/whole.log" 2>&1 ||
  { cat "$scratch/whole.log"; fail "cmake --install of the build failed"; }
group=$(cache TREVALON_USB_GROUP "$build")
vendor=$(cache TREVALON_USB_VENDOR_ID "$build")
window=$(cache TREVALON_WINDOW "$build")
[ -x "$dest/usr/bin/trevalon-cli" ] || fail "trevalon-cli not installed"
# A build without the window has none of its programs.
if [ "$window" = ON ]; then
  [ -x "$dest/usr/bin/trevalon-etest-sim" ] || fail "trevalon-etest-sim not installed"
elif [ -e "$dest/usr/bin/trevalon-etest-sim" ]; then
  fail "a build without the window installed trevalon-etest-sim"
fi
if [ "$window" = ON ] && [ "$(cache WITH_LIBUSB "$build")" = ON ]; then
  [ -x "$dest/usr/bin/trevalon-etest" ] || fail "trevalon-etest not installed"
  desktop=$dest/usr/share/applications/trevalon-etest.desktop
  if [ -f "$desktop" ]; then
    grep -qx 'Exec=trevalon-etest' "$desktop" || fail "the .desktop entry does not start trevalon-etest"
    grep -qx 'Type=Application' "$desktop" || fail "the .desktop entry is not an application"
  else
    fail "no .desktop entry"
  fi
fi
check_settings_folder "$dest" "$group"
if [ -z "$vendor" ] && [ -e "$dest/$rules" ]; then
  fail "a udev rule was installed by a build without a vendor id"
fi

# 2. The rule as each vendor id setting makes it. Only configured: the Integration component
# needs nothing built.
configure() { # <folder> <cmake options...>
  local folder=$1
  shift
  cmake -S "$source" -B "$folder" -DBUILD_TESTING=OFF -DTREVALON_BENCHMARKS=OFF \
    -DTREVALON_SANITIZE=OFF -DTREVALON_WINDOW="$window" "$@" > "$folder.log" 2>&1
}
while IFS='|' read -r setting expected; do
  folder=$scratch/board-$setting
  dest=$folder-dest
  if [ "$expected" = refused ]; then
    configure "$folder" -DTREVALON_USB_VENDOR_ID="$setting" &&
      fail "vendor id '$setting' was accepted"
    continue
  fi
  if ! configure "$folder" -DTREVALON_USB_VENDOR_ID="$setting" -DTREVALON_USB_GROUP=engineers; then
    cat "$folder.log"
    fail "configuring with vendor id '$setting' failed"
    continue
  fi
  DESTDIR=$dest cmake --install "$folder" --component Integration > "$dest.log" 2>&1 ||
    { cat "$dest.log"; fail "installing the Integration component for '$setting' failed"; }
  check_settings_folder "$dest" engineers
  if [ "$expected" = none ]; then
    [ -e "$dest/$rules" ] && fail "vendor id '$setting' gave a udev rule"
    continue
  fi
  if [ ! -f "$dest/$rules" ]; then
    fail "no udev rule for vendor id '$setting'"
    continue
  fi
  rule=$(grep -v '^#' "$dest/$rules")
  for part in 'SUBSYSTEM=="usb"' 'ENV{DEVTYPE}=="usb_device"' "ATTR{idVendor}==\"$expected\"" \
      'TAG+="uaccess"' 'GROUP="engineers"' 'MODE="0660"'; do
    [[ "$rule" == *"$part"* ]] || fail "the rule for '$setting' lacks $part: $rule"
  done
done << 'EOF'
1A2b|1a2b
ffff|ffff
|none
12345|refused
12G4|refused
EOF

if [ "$failures" -ne 0 ]; then
  echo "$failures install checks failed"
  exit 1
fi
echo "install checks passed"
