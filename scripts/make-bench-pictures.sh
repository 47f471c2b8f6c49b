#!/bin/sh
# Makes the benchmark's pictures from ImageMagick's built-in images into DIR:
# one of each kind the decoder meets, from millions of pixels down to a
# small 16-colour screen. The plasma is seeded, so every run makes the same
# bytes.
set -eu
dir=${1:?usage: make-bench-pictures.sh DIR}
mkdir -p "$dir"
cd "$dir"

# Far beyond the screen: most columns and lines are dropped.
[ -f ROSE4000.GIF ] || convert rose: -resize '4000x3000!' ROSE4000.GIF
[ -f PLASMA1920.GIF ] || convert -seed 1 -size 1920x1080 plasma:fractal PLASMA1920.GIF
[ -f GRANITE.GIF ] || convert granite: -resize '1024x768!' GRANITE.GIF
# 480 x 640 in 256 colours at its own size.
[ -f WIZARD.GIF ] || convert wizard: WIZARD.GIF
# Sixteen colours on the whole VGA screen: flat areas, then fine noise.
[ -f LOGO16.GIF ] || convert logo: -resize '640x480!' -colors 16 LOGO16.GIF
[ -f PLASMA16.GIF ] || convert -seed 1 -size 640x480 plasma:fractal -colors 16 PLASMA16.GIF
# Doubled, and dithered in 2 x 2 blocks in the buffer.
[ -f ROSE320.GIF ] || convert rose: -resize '320x200!' ROSE320.GIF
# Small pictures, where the work around the pixels weighs most: a still
# picture in two colours at the size of the public suite's, an animation of
# such frames placed over it, a 32 x 32 thumbnail, and four frames with a
# colour table each (dithered in the buffer, a table filled a frame).
[ -f TWO100.GIF ] || convert rose: -resize '100x100!' -colors 2 +dither TWO100.GIF
[ -f ANIM100.GIF ] || convert \( rose: -resize '100x100!' \) \
    \( wizard: -resize '30x30!' -repage 100x100+10+10 \) \
    \( logo: -resize '40x40!' -repage 100x100+30+30 \) \
    \( granite: -resize '30x30!' -repage 100x100+60+60 \) -colors 2 +dither ANIM100.GIF
[ -f THUMB32.GIF ] || convert rose: -resize '32x32!' THUMB32.GIF
[ -f ANIM4.GIF ] || convert \( rose: -resize '120x90!' \) \( wizard: -resize '120x90!' \) \
    \( logo: -resize '120x90!' \) \( granite: -resize '120x90!' \) ANIM4.GIF
