#!/bin/bash
# Screenshots of the widget gallery: each section at phone and desktop size, light and dark.
#   tools/gallery/screenshots.sh <build dir> <out dir> [lang] [sections...]
set -euo pipefail
build=${1:?build dir}
out=${2:?output dir}
lang=${3:-de}
shift 3 || true
sections=("$@")
[ ${#sections[@]} -eq 0 ] && sections=(controls states banners cards hub config letter reveal auth shell)
mkdir -p "$out"
export SORVANI_DATA_DIR="$build/bundle/data"
for size in 390x844 1280x720; do
  for theme in light dark; do
    for section in "${sections[@]}"; do
      file="$out/${section}-${size}-${theme}-${lang}.png"
      xvfb-run -a -s "-screen 0 ${size}x24" bash -c "
        '$build/bin/zr_gallery' --section $section --theme $theme --lang $lang --size $size &
        pid=\$!
        sleep 2.5
        import -window root '$file'
        kill \$pid" >/dev/null 2>&1
      echo "$file"
    done
  done
done
