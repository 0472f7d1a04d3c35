#!/usr/bin/env bash
# Installs what zapata's build, tests and companion tools need, from Debian's
# packages, when it is not already there. Safe to run again.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in cmake g++ make libgtest-dev libbenchmark-dev clang libclang-rt-14-dev \
           python3-matplotlib python3-numpy python3-scipy python3-reportlab parallel poppler-utils time util-linux \
           openssh-server openssh-client rsync munge slurmctld slurmd slurm-client \
           g++-mingw-w64-x86-64-posix wine64 wine groff-base; do
  have_pkg "$pkg" || need+=("$pkg")
done

if ((${#need[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${need[*]} (run as root or install them)" >&2
    exit 1
  fi
  echo "install-deps: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
