# shellcheck shell=bash
# The Debian packages a script needs, installed with apt-get where missing; sourced, not run.
#   need_packages NAME...        installs the missing ones as root; otherwise names them and fails
#   need_architectures ARCH...   lets dpkg install packages of these processors too (NAME:ARCH), for
#                                the cross builds' libraries; the next need_packages updates the lists
need_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}; run this as root to install them" >&2
    return 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

need_architectures() {
  local missing=() arch
  for arch in "$@"; do
    [ "$arch" = "$(dpkg --print-architecture)" ] || dpkg --print-foreign-architectures | grep -qx "$arch" || missing+=("$arch")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing dpkg architectures: ${missing[*]}; run this as root to add them" >&2
    return 1
  fi
  for arch in "${missing[@]}"; do dpkg --add-architecture "$arch"; done
}
