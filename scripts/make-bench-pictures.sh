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
