#!/bin/sh
# Runs a command inside the D-Bus session of dbus-run-session with a desktop keyring of its own: a login
# keyring made in a temporary folder with a throw-away password and unlocked, as scripts/run does for real.
# The user's own keyrings are never touched. TOLVANE_EXPECT_KEYRING tells the tests that a keyring must be there.
set -eu
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" TOLVANE_EXPECT_KEYRING=1
export TOLVANE_TEST_KEYRING_PASSWORD=tolvane-test-keyring
printf '%s' "$TOLVANE_TEST_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null
# The daemon returns before it owns its bus name. Wait for that without calling the name: a call would have the
# bus start a second, locked daemon of its own (D-Bus activation).
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  i=$((i + 1))
  [ "$i" -le 200 ] || { echo "with-keyring: the keyring did not come up" >&2; exit 1; }
  sleep 0.05
done
"$@"
