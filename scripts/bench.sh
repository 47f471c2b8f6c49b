#!/bin/sh
# Runs vistrel-bench over its table of pictures: those made by
# make-bench-pictures.sh, then the real photographs and the small animations
# and still pictures of the public corpus where it is present (beside the
# checkout, or where VISTREL_CORPUS names). Builds the bench preset
# (build-bench/) first. Extra arguments go to vistrel-bench (--rounds N).
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${VISTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target vistrel-bench >/dev/null
pictures=build-bench/pictures
corpus=${VISTREL_CORPUS:-../shared/corpus}
scripts/make-bench-pictures.sh "$pictures"
set -- "$@" "$pictures/ROSE4000.GIF" "$pictures/PLASMA1920.GIF" "$pictures/GRANITE.GIF" \
    "$pictures/WIZARD.GIF" "$pictures/LOGO16.GIF" "$pictures/PLASMA16.GIF" "$pictures/ROSE320.GIF" \
    "$pictures/TWO100.GIF" "$pictures/ANIM100.GIF" "$pictures/THUMB32.GIF" "$pictures/ANIM4.GIF"
for name in hibiscus.regular bricks-nodither bricks-gray bricks-dither hat \
    hippopotamus.regular hippopotamus.interlaced; do
    [ -f "$corpus/real/$name.gif" ] && set -- "$@" "$corpus/real/$name.gif"
done
for file in "$corpus"/suite/*.gif; do
    [ -f "$file" ] && set -- "$@" "$file"
done
exec build-bench/vistrel-bench "$@"
