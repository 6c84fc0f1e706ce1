#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Skips what is already installed; works as root or through sudo.
set -euo pipefail

BUILD_PKGS="cmake g++ git qt6-base-dev libcups2-dev libpoppler-cpp-dev libqpdf-dev libboost-regex-dev
  zlib1g-dev libcurl4-openssl-dev libarchive-dev libsqlite3-dev libgmime-3.0-dev libx11-dev
  libxtst-dev libssl-dev ccache ninja-build libgtest-dev libgmock-dev pkg-config fp-utils libtiff-dev"
PRINT_PKGS="cups cups-client printer-driver-cups-pdf"
# The run scripts watch processes with ps; the program opens files with xdg-open
# and registers the .job file type with update-mime-database. The printed run
# report draws its text in a monospaced font: without one it has no text.
RUN_PKGS="procps xdg-utils shared-mime-info fonts-dejavu-core"
TEST_PKGS="libglib2.0-bin python3 python3-aiosmtpd python3-pyftpdlib python3-openssl openssl dovecot-pop3d openssh-server xvfb qpdf
  poppler-utils ghostscript zip unzip clang libclang-rt-14-dev"
CONVERTER_PKGS="libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-draw-nogui img2pdf libtiff-tools wkhtmltopdf
  python3-pil"

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

missing=()
for p in $BUILD_PKGS $PRINT_PKGS $RUN_PKGS $TEST_PKGS $CONVERTER_PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# No recommends: the print server and office suite would otherwise pull in a
# desktop's worth of packages (and start services we do not want).
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
