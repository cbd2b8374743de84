#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Vorlane need.
# As root it installs what is missing; otherwise it prints the apt-get line and fails.
set -euo pipefail

VORLANE_PACKAGES=(
    cmake ninja-build g++ pkg-config dpkg-dev doxygen
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
    qt6-tools-dev designer-qt6
    qt6-declarative-dev qt6-declarative-private-dev qt6-declarative-dev-tools qml6-module-qtquick qml6-module-qtquick-window qml6-module-qttest
    qml6-module-qtqml qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
    qml6-module-qtqml-workerscript qml-qt6
    libpng-dev libjpeg62-turbo-dev zlib1g-dev libx11-dev
    xvfb xauth
    clang-14 libclang-rt-14-dev
    googletest g++-aarch64-linux-gnu qemu-user
    python3-dev python3-numpy pybind11-dev python3-pyqt6 pyqt6-dev sip-tools
)

vorlane_install_deps() {
    local missing=()
    local p
    for p in "${VORLANE_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}" >&2
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    else
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}
