#!/usr/bin/env bash
# Runs the Avahi discovery cases (the program given as $1) against a real avahi-daemon, in a private
# network and mount namespace: a veth pair with multicast (Avahi ignores loopback interfaces), a
# private system bus on a tmpfs /run, a daemon on the veth end and the phone's host name published
# as 127.0.0.1. Exits 77 (skipped) when the namespace or the daemon cannot be made.
set -uo pipefail

skip() {
  echo "skipped: $*"
  exit 77
}

program=${1:?usage: avahi_namespace_test.sh TEST_PROGRAM [ARGS...]}

if [ -z "${KESTRIN_AVAHI_NAMESPACE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || skip "a network namespace needs root"
  for tool in unshare ip mount dbus-daemon avahi-daemon avahi-publish; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  unshare --net --mount true 2>/dev/null || skip "unshare --net --mount is not allowed here"
  export KESTRIN_AVAHI_NAMESPACE=1
  exec unshare --net --mount --propagation private "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up || skip "no loopback in the namespace"
ip link add kestrin0 type veth peer name kestrin1 || skip "cannot make a veth pair"
for end in kestrin0 kestrin1; do
  ip link set "$end" multicast on
done
ip addr add 10.231.77.1/24 dev kestrin0
ip addr add 10.231.77.2/24 dev kestrin1
ip link set kestrin0 up
ip link set kestrin1 up

mount -t tmpfs tmpfs /run || skip "cannot mount a private /run"
mkdir -p /run/dbus /run/avahi-daemon

cat >"$work/system-bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/system-bus.conf" --nofork --nopidfile &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
for _ in $(seq 50); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.1; done
[ -S /run/dbus/system_bus_socket ] || skip "the private system bus did not start"

cat >"$work/avahi-daemon.conf" <<'CONF'
[server]
host-name=kestrin-test-host
use-ipv4=yes
use-ipv6=no
allow-interfaces=kestrin1
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=yes
publish-workstation=no
CONF
avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$work/avahi-daemon.conf" &
pids+=($!)
for _ in $(seq 100); do avahi-publish -a -R kestrin-probe.local 10.231.77.9 >/dev/null 2>&1 & probe=$!
  sleep 0.2
  if kill -0 "$probe" 2>/dev/null; then kill "$probe"; wait "$probe" 2>/dev/null; ready=1; break; fi
done
[ -n "${ready:-}" ] || skip "avahi-daemon did not come up"

avahi-publish -a -R kestrinphone.local 127.0.0.1 &
pids+=($!)

"$@"
