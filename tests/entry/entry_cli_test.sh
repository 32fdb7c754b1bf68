#!/usr/bin/env bash
# The production binary's answers to bad helper command lines, and its fatal start without a display.
set -u
binary=$1
failures=0

expect() { # expected-code expected-stderr args...
    local code=$1 text=$2; shift 2
    local out err status
    err=$(mktemp); out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$binary" "$@" 2>"$err" </dev/null); status=$?
    if [[ $status != "$code" || "$(cat "$err")" != "$text" || -n $out ]]; then
        echo "FAIL: $* -> status $status, stderr '$(cat "$err")', stdout '$out' (wanted $code, '$text')"
        failures=$((failures + 1))
    fi
    rm -f "$err"
}

expect 2 "Identificador do processo de áudio inválido" --workshop-audio-helper 0 --journal-directory /j
expect 2 "Identificador do processo de áudio inválido" --workshop-audio-helper 4294967296 --journal-directory /j
expect 2 "Diário de recuperação não informado" --workshop-audio-helper 42 --journal-dir /j
expect 2 "Diretório de recuperação inválido" --workshop-audio-helper 42 --journal-directory relative
expect 2 "Diretório de recuperação inválido" --workshop-audio-helper 42 --journal-directory

# Without a display the desktop cannot start: exactly the fatal line, and a non-zero end.
err=$(mktemp)
env -u DISPLAY -u WAYLAND_DISPLAY "$binary" 2>"$err" >/dev/null </dev/null; status=$?
if [[ $status == 0 || "$(cat "$err")" != "[Vrel Quivra] Falha fatal no aplicativo desktop" ]]; then
    echo "FAIL: no display -> status $status, stderr '$(cat "$err")'"
    failures=$((failures + 1))
fi
rm -f "$err"

((failures == 0)) && echo "entry cli: all cases passed"
exit $((failures > 0))
