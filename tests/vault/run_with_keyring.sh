#!/usr/bin/env bash
# Runs a test program against a real Secret Service: a private D-Bus session (dbus-run-session)
# with its own gnome-keyring daemon, whose login keyring is created and unlocked with a throwaway
# password, all in a private HOME and XDG_RUNTIME_DIR that are removed afterwards. The daemon is
# stopped by its process id, also when the tests fail.
# With --no-collection before the program, the daemon starts with no keyring at all, as one that
# a headless session starts on demand: keeping a key there would first need a prompt.
set -euo pipefail

unlock=--unlock
if [[ ${1-} == --no-collection ]]; then
  unlock=
  shift
fi
program=$1
shift
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/home" "$work/run"

env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
    VREL_VAULT_KEYRING_SANDBOX=1 \
    dbus-run-session -- bash -s -- "$unlock" "$program" "$@" <<'INNER'
set -uo pipefail
unlock=$1
program=$2
shift 2
printf 'senha-de-teste' | gnome-keyring-daemon --foreground $unlock --components=secrets >"$HOME/keyring.log" 2>&1 &
keyring=$!
stop_keyring() { kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null; }
trap stop_keyring EXIT

# Readiness: the daemon owns the service name (bounded, so a broken daemon cannot hang the run).
for _ in $(seq 1 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  if ! kill -0 "$keyring" 2>/dev/null; then
    echo "FAIL: gnome-keyring-daemon ended early"; cat "$HOME/keyring.log"; exit 1
  fi
  sleep 0.05
done

"$program" "$@" </dev/null
status=$?
[ $status -ne 0 ] && cat "$HOME/keyring.log"
exit $status
INNER
