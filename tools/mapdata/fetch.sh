#!/bin/bash
# Fetches the public-domain Natural Earth sources of the shipped maps into tools/mapdata/work/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$here/work"
mkdir -p "$work"
cd "$work"

# Land, coast and country borders: Natural Earth as TopoJSON (world-atlas, ISC, data public domain).
if [ ! -f world-atlas/countries-10m.json ]; then
  npm pack world-atlas@2.0.2 >/dev/null
  mkdir -p world-atlas
  tar -xzf world-atlas-2.0.2.tgz -C world-atlas --strip-components=1
fi

# Lakes: Natural Earth 1:10m lakes shapefile, as shipped in Debian's GDL library package.
if [ ! -f lakes/ne_10m_lakes.shp ]; then
  rm -rf gdl && mkdir -p gdl lakes
  if ! (cd gdl && apt-get download libgnudatalanguage0 >/dev/null); then
    echo "apt-get download failed; run 'apt-get update' once and retry" >&2
    exit 1
  fi
  (cd gdl && dpkg-deb -x ./*.deb root)
  shp=gdl/root/usr/share/gnudatalanguage/resource/maps/high/ne_10m_lakes.shp
  [ -f "$shp" ] || shp="$(find gdl/root -name 'ne_10m_lakes.shp' | head -n 1)"
  if [ -z "$shp" ]; then
    echo "ne_10m_lakes.shp not found in libgnudatalanguage0" >&2
    exit 1
  fi
  base="${shp%.shp}"
  for ext in shp shx dbf; do cp "$base.$ext" lakes/; done
  rm -rf gdl
fi
echo "sources in $work"
