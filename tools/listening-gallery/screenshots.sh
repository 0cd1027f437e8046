#!/bin/bash
# Screenshots of the listening pages at the narrowest width and at 1280x720, light and dark.
#   tools/listening-gallery/screenshots.sh <build dir> <out dir> [lang] [pages...]
set -euo pipefail
build=${1:?build dir}
out=${2:?output dir}
lang=${3:-de}
shift 3 || true
pages=("$@")
[ ${#pages[@]} -eq 0 ] && pages=(hub config training exam review result correction progress)
mkdir -p "$out"
export SORVANI_DATA_DIR="$build/bundle/data"
for size in 360x740 1280x720; do
  for theme in light dark; do
    for page in "${pages[@]}"; do
      file="$out/listening-${page}-${size}-${theme}-${lang}.png"
      wait=4
      case $page in training|exam|review) wait=9 ;; esac
      xvfb-run -a -s "-screen 0 ${size}x24" bash -c "
        '$build/bin/listening_gallery' --page $page --theme $theme --lang $lang --size $size &
        pid=\$!
        sleep $wait
        import -window root '$file'
        kill \$pid || true" >/dev/null 2>&1
      echo "$file"
    done
  done
done
