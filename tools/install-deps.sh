#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ libgtest-dev googletest libbenchmark-dev  # native build, tests, benchmarks
  g++-mingw-w64-x86-64-posix                                        # Windows build
  wine wine64 fonts-wine                                            # Windows programs and tests
  xvfb x11-utils imagemagick                                        # screenshots of the window
  python3                                                           # output-format tests
  xdotool xclip x11-xserver-utils ffmpeg pkg-config                 # acceptance against real peers
  libgstrtspserver-1.0-dev
  libasio-dev nettle-dev                                            # rtspurl --testar: sockets, MD5
  libexpat1-dev iproute2                                            # --onvif: XML; --procurar tests
  nlohmann-json3-dev                                                # makers' discovery replies (JSON)
  zlib1g-dev libz-mingw-w64-dev                                     # workbooks: inflate, both builds
  lintian bash-completion                                           # the package, checked; completion
  onvif-tools                                                       # a real ONVIF client (libonvif)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
  rtsp-server-perl                                                  # a UDP-only RTSP relay
  clang libclang-rt-dev                                             # libFuzzer (fuzz/run.sh)
  libreoffice-calc-nogui python3-openpyxl                           # device lists as Calc saves them
  python3-yaml golang-go                                            # configs: YAML, Go's net/url
  chromium                                                          # the site sheet, headless
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm may come with another build of Node (which then conflicts with Debian's npm): only when
# there is none.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  # The relay's package starts it as a service where systemd runs; the tests start their own.
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    $sudo systemctl disable --now rtsp-server-perl >/dev/null 2>&1 || true
  fi
fi

# npm's onvif (no Debian package), the client node video systems use, pinned, in the build tree.
node_tools="$(cd "$(dirname "$0")/.." && pwd)/build/node-tools"
if [ ! -f "$node_tools/node_modules/onvif/package.json" ]; then
  echo "Installing npm's onvif 0.8.5 into $node_tools"
  mkdir -p "$node_tools"
  npm install --prefix "$node_tools" --no-audit --no-fund --no-save onvif@0.8.5 >/dev/null
fi
