#!/bin/sh
# Gives the private X display in DISPLAY the screens people have, then runs a test command:
#
#   with-screens.sh hidpi|two-monitors command [arguments...]
#
# hidpi: Xft.dpi 192 (200 %), set with xrdb before the app starts. two-monitors: the screen split
# by xrandr into a 2560x1600 monitor and a 1280x720 one beside it, the second drawn at twice the
# scale (as KDE scales per monitor on X11). Skipped (77) without xrdb and xrandr.
set -u
if ! command -v xrdb >/dev/null || ! command -v xrandr >/dev/null; then
    echo "with-screens.sh: needs xrdb and xrandr (x11-xserver-utils)" >&2
    exit 77
fi
mode=$1
shift
case "$mode" in
    hidpi)
        echo 'Xft.dpi: 192' | xrdb -merge || exit 1
        ;;
    two-monitors)
        xrandr --setmonitor L 2560/677x1600/423+0+0 screen || exit 1
        xrandr --setmonitor R 1280/338x720/190+2560+0 none || exit 1
        QT_SCREEN_SCALE_FACTORS='L=1;R=2'
        export QT_SCREEN_SCALE_FACTORS
        ;;
    *)
        echo "with-screens.sh: no screens named $mode" >&2
        exit 1
        ;;
esac
exec "$@"
