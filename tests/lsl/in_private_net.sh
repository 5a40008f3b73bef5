#!/bin/sh
# Runs a test program in a network namespace of its own whose only interface
# is the loopback, with multicast on and routes for LSL's multicast groups
# and for broadcast through it: discovery and streams work inside, and
# nothing the program sends leaves the machine. Plain "unshare -n" needs
# root; "unshare -rn" makes a user namespace as well where that is allowed.
# Where neither works the program runs as it is, told why in
# QP_NO_PRIVATE_NET, and its network tests skip (they also check that the
# loopback is the only interface before they open a socket).
#
#   in_private_net.sh PROGRAM [ARG...]
PATH="$PATH:/usr/sbin:/sbin"
setup='ip link set lo up && ip link set lo multicast on &&
       ip route add 224.0.0.0/4 dev lo && ip route add 255.255.255.255/32 dev lo'
if ! command -v unshare >/dev/null 2>&1 || ! command -v ip >/dev/null 2>&1; then
  QP_NO_PRIVATE_NET="unshare (util-linux) or ip (iproute2) is missing; tools/install-deps.sh --test installs them" \
    exec "$@"
fi
for flags in -n -rn; do
  if unshare $flags sh -c "$setup" >/dev/null 2>&1; then
    exec unshare $flags sh -c "$setup || exit 1; exec \"\$@\"" in_private_net.sh "$@"
  fi
done
QP_NO_PRIVATE_NET="neither unshare -n nor unshare -rn may make a network namespace here" exec "$@"
