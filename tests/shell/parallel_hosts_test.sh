#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's GNU parallel recipe for converting across machines against two hosts made
# on this machine: each a network namespace with its own address and sshd, and a mount namespace
# of its own whose home folder is empty and whose /usr/local/bin holds mirva. Checks that every
# picture comes back as mirva writes it here, that both hosts converted some, and that nothing
# is left in either host's home. Skips, saying why, where namespaces or the tools are missing.
# Arguments: the mirva program, the README, the shipped examples.
set -uo pipefail
mirva=$(realpath "$1")
readme=$(realpath "$2")
examples=$(realpath "$3")
skip() {
    echo "skipped: $1"
    exit 77
}
((EUID == 0)) || skip "network namespaces need root"
for tool in ip unshare nsenter parallel rsync ssh ssh-keygen snapconv tapeconv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[[ -x /usr/sbin/sshd ]] || skip "sshd is not installed (openssh-server)"
work=$(mktemp -d)
tag=m$$
hosts=(a b)
declare -A address pid
cleanup() {
    for host in "${hosts[@]}"; do
        [[ -n ${pid[$host]:-} ]] && kill "${pid[$host]}" 2>/dev/null
        ip netns del "$tag$host" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
ip netns add "${tag}probe" 2>/dev/null || skip "network namespaces cannot be made here"
ip netns del "${tag}probe"

failures=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}
ssh-keygen -q -t ed25519 -N '' -f "$work/client" || exit 1
ssh-keygen -q -t ed25519 -N '' -f "$work/host" || exit 1
mkdir -p "$work/bin"
ln -s "$mirva" "$work/bin/mirva"
# Each host a /30 of its own, here .1 or .5 and there .2 or .6, in a network named after this
# process, so that two runs at once do not meet.
network=10.231.$(($$ % 250 + 1))
last=0
for host in "${hosts[@]}"; do
    ip netns add "$tag$host" || exit 1
    ip link add "$tag$host" type veth peer name eth0 netns "$tag$host" || exit 1
    ip addr add "$network.$((last + 1))/30" dev "$tag$host"
    ip link set "$tag$host" up
    ip -n "$tag$host" addr add "$network.$((last + 2))/30" dev eth0
    ip -n "$tag$host" link set eth0 up
    ip -n "$tag$host" link set lo up
    address[$host]=$network.$((last + 2))
    last=$((last + 4))
    cat >"$work/sshd-$host" <<CONFIG
ListenAddress ${address[$host]}
HostKey $work/host
PidFile none
AuthorizedKeysFile /root/.ssh/authorized_keys
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
Subsystem sftp internal-sftp
CONFIG
    # The host's own home and /usr/local/bin, seen only by its sshd and what that starts.
    ip netns exec "$tag$host" unshare -m --propagation private sh -c '
        mount -t tmpfs tmpfs /root && mkdir -p /root/.ssh /run/sshd &&
        cp "$1/client.pub" /root/.ssh/authorized_keys &&
        mount --bind "$1/bin" /usr/local/bin &&
        exec /usr/sbin/sshd -D -e -f "$1/sshd-$2"' sh "$work" "$host" 2>"$work/sshd-$host.log" &
    pid[$host]=$!
done
for host in "${hosts[@]}"; do
    for _ in $(seq 50); do
        ssh-keyscan -T 1 "${address[$host]}" >/dev/null 2>&1 && break
        sleep 0.2
    done
done

# A small collection, names with spaces among them.
collection=$work/spectrum
mkdir -p "$collection/games/with space" "$work/made"
cd "$work/made" || exit 1
"$mirva" "$examples/testcard.scr" card.tap
snapconv "$examples/testcard.sna" card.z80 >/dev/null 2>&1
tapeconv card.tap card.tzx
# Every job costs a few ssh connections: a handful of files shows the recipe working.
cp card.z80 "$collection/games/card 1.z80"
cp card.tzx "$collection/games/with space/tape 2.tzx"
cp card.z80 "$collection/top.Z80"
"$mirva" --scale=2 card.z80 expected.png

printf '1/root@%s\n' "${address[@]}" >"$collection/hosts"
export HOME=$work/home
mkdir -p "$HOME/.parallel" "$HOME/.ssh"
touch "$HOME/.parallel/will-cite"
export PARALLEL_SSH="ssh -i $work/client -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
export PARALLEL="--joblog $work/jobs"
# The recipe as the README gives it, on this collection.
recipe=$(awk '/across several machines/ { across = 1 }
    across && /^    cd ~\/spectrum/ { taking = 1 }
    taking { print }
    taking && /mirva --scale=2 \{\} \{\}.png$/ { exit }' "$readme" | sed 's|~/spectrum|"$collection"|')
[[ -n $recipe ]] || { fail "the recipe is not in the README"; exit 1; }
(eval "$recipe") >"$work/parallel.log" 2>&1 || fail "parallel failed: $(cat "$work/parallel.log")"

count=0
while IFS= read -r -d '' source; do
    count=$((count + 1))
    cmp -s "$source.png" "$work/made/expected.png" || fail "${source#"$collection"/}.png did not come back whole"
done < <(find "$collection" -type f \( -iname '*.z80' -o -iname '*.tzx' \) -print0)
((count == 3)) || fail "$count sources found"
for host in "${hosts[@]}"; do
    grep -q "root@${address[$host]}" "$work/jobs" || fail "host $host converted nothing"
    left=$(nsenter -t "$(pgrep -P "${pid[$host]}" -x sshd || echo "${pid[$host]}")" -m \
        find /root -mindepth 1 -not -path '/root/.ssh*' 2>&1)
    [[ -z $left ]] || fail "left on host $host: $left"
done
echo "$count pictures, $failures failures"
((failures == 0))
