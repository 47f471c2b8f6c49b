#!/bin/sh
# Makes the demo pictures from ImageMagick's built-in images into DIR, with a
# slide file that shows them all: one per display case Vistrel has.
set -eu
dir=${1:?usage: make-demo-pictures.sh DIR}
mkdir -p "$dir"
cd "$dir"

# 640 x 480: mode 16 shows 350 lines and scrolls the rest with the shift keys.
convert logo: -resize '640x480!' -colors 16 LOGO.GIF
# 640 x 350: the EGA screen exactly.
convert wizard: -resize '640x350!' -colors 16 WIZARD.GIF
# 320 x 200: doubled on the command line, dithered in 2 x 2 blocks in a sequence.
convert rose: -resize '320x200!' -colors 256 ROSE.GIF
# Interlaced: drawn in its four passes.
convert netscape: -resize '640x480!' -interlace GIF NETSCAPE.GIF
# Several images in one file, each drawn over the ones before it.
convert -size 320x200 xc:navy -page +16+16 rose: -page +150+90 rose: -colors 64 ROSES.GIF
# A tall picture: 640 x 480 of a granite texture with a gradient, to scroll.
convert -size 640x480 gradient:gold-darkred granite: -compose overlay -composite -colors 16 TALL.GIF
# A long host name, shown under its short alias.
cp ROSE.GIF "A rose by any other name.gif"

cat > DEMO.SLD <<'SLIDES'
-d3
LOGO.GIF
WIZARD.GIF
ROSE.GIF
NETSCAPE.GIF
ROSES.GIF
TALL.GIF
SLIDES
