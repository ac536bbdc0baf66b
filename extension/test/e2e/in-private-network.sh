#!/bin/sh
# Runs a command in a network namespace of its own, where only the loopback interface is up: the
# test's servers take fixed ports (80, 443, 8076) without meeting anything else on the machine, and
# nothing in it reaches the outside. As root a plain namespace; otherwise a user namespace too.
set -eu
if [ "${KESTRIN_PRIVATE_NETWORK:-}" != 1 ]; then
  export KESTRIN_PRIVATE_NETWORK=1
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- "$0" "$@"
  fi
  exec unshare --user --map-root-user --net -- "$0" "$@"
fi
ip link set lo up
exec "$@"
