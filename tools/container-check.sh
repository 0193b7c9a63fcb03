#!/usr/bin/env bash
# The container recipe of docs/cluster.md, as far as a machine without a container engine can
# take it. A fresh Debian 12 root made by debootstrap, with the apt sources of the debian:12
# image, stands in for `FROM debian:12`; the checkout's tracked files are copied in for
# `COPY . /src`; every RUN of the Dockerfile that docs/cluster.md shows runs in that root
# through /bin/sh -c from its WORKDIR; then the ENTRYPOINT program compiles a sample set there,
# and its panorama must be byte for byte what this checkout's own build makes of the same set.
# What stays untested: the engine's own handling of the Dockerfile (build context and
# .dockerignore, layers, the ENTRYPOINT as the image's start).
#
# Needs root (debootstrap, chroot, a /proc mount). Downloads about 500 MB of Debian packages and
# takes about half an hour on two cores. KEEP=1 leaves the root in place (its path is printed).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$PWD"
started=$SECONDS
[ "$(id -u)" -eq 0 ] || { echo "container-check: needs root (debootstrap, chroot)" >&2; exit 2; }
tools/install-deps.sh
if ! dpkg-query -W -f='${Status}' debootstrap 2>/dev/null | grep -q "install ok installed"; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

work=$(mktemp -d /var/tmp/reriradi-container.XXXXXX)
root="$work/root"
fail() {
  echo "container-check: $*" >&2
  exit 1
}
cleanup() {
  local status=$?
  trap - EXIT
  if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc" || umount -l "$root/proc" || true; fi
  if mountpoint -q "$root/proc" 2>/dev/null; then
    echo "container-check: $root/proc is still mounted; $work left in place" >&2
  elif [ "${KEEP:-0}" = 1 ]; then
    echo "container-check: the root is kept in $root" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT

# --- the Dockerfile, as docs/cluster.md shows it, one instruction a line ---
awk '/^## Container/ {in_section = 1} in_section && /^```dockerfile$/ {in_block = 1; next}
     in_block && /^```$/ {exit} in_block {print}' docs/cluster.md |
  sed -e ':join' -e '/\\$/{N;s/\\\n/ /;b join}' >"$work/Dockerfile"
[ -s "$work/Dockerfile" ] || fail "no dockerfile block under '## Container' in docs/cluster.md"
echo "container-check: the Dockerfile of docs/cluster.md:"
sed 's/^/    /' "$work/Dockerfile"
grep -qx 'FROM debian:12' "$work/Dockerfile" || fail "the stand-in root is Debian 12: the Dockerfile must start FROM debian:12"

# --- FROM debian:12 ---
echo "container-check: debootstrap of Debian 12 into $root"
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; fail "debootstrap failed"; }
rm -f "$root/etc/apt/sources.list"
cat >"$root/etc/apt/sources.list.d/debian.sources" <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"

# In the root as a container runs a command: a clean environment, the image's PATH.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c "$1"
}

workdir=/
entrypoint=
while IFS= read -r line; do
  [ -z "${line// /}" ] && continue
  instruction=${line%% *}
  argument=${line#* }
  case "$instruction" in
    FROM) ;;
    COPY)
      [ "${argument%% *}" = . ] || fail "only 'COPY . DEST' is known here: $line"
      dest="$root/${argument#* }"
      mkdir -p "$dest"
      git -C "$checkout" ls-files -z | tar -C "$checkout" --null -T - -cf - | tar -C "$dest" -xf -
      ;;
    WORKDIR) workdir=$argument ;;
    RUN)
      echo "container-check: RUN in $workdir ($((SECONDS - started)) s so far)"
      in_root "mkdir -p '$workdir' && cd '$workdir' && $argument" >"$work/run.log" 2>&1 ||
        { tail -30 "$work/run.log"; fail "RUN failed: $argument"; }
      ;;
    ENTRYPOINT)
      entrypoint=$(sed -n 's/^\["\([^"]*\)".*/\1/p' <<<"$argument")
      [ -n "$entrypoint" ] || fail "only ENTRYPOINT [\"program\", ...] is known here: $line"
      ;;
    *) fail "an instruction this check does not know: $line" ;;
  esac
done <"$work/Dockerfile"
[ -n "$entrypoint" ] || fail "the Dockerfile has no ENTRYPOINT"

# --- the image's program against this checkout's own build, on the same sample set ---
BUILD_DIR=build-core tools/build.sh -DRERIRADI_DESKTOP=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; fail "this checkout's build failed"; }
in_root "cd /tmp && $entrypoint sample --size 640x480 set >/dev/null && $entrypoint batch --settings set/HV_ST.INI -o out set" ||
  fail "the image's $entrypoint did not compile the sample set"
mkdir -p "$work/host"
(cd "$work/host" && "$checkout/build-core/reriradi-cli" sample --size 640x480 set >/dev/null &&
  "$checkout/build-core/reriradi-cli" batch --settings set/HV_ST.INI -o out set >/dev/null 2>&1)
cmp "$root/tmp/set/fish_0001.jpg" "$work/host/set/fish_0001.jpg" || fail "the sample pictures differ"
cmp "$root/tmp/out/fish_0001.jpg" "$work/host/out/fish_0001.jpg" ||
  fail "the image's panorama differs from this checkout's build"
echo "container-check: the image's $entrypoint compiles the sample set into this checkout's bytes" \
  "($(stat -c %s "$root/tmp/out/fish_0001.jpg") bytes; $((SECONDS - started)) s in all)"
