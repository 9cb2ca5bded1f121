# The shipped maps and the set-up of the scripts that make their files, read by make_maps.sh and
# make_vectors.sh (sourced, not run; they set here to this folder first).
# number | projection and bounds (rect TOP BOTTOM WEST EAST, polar CENTRE OUTER) | three title words
# (at most 7 characters each; the program runs them together, so a word carries the blank between two words)
# Rectangular boxes keep width * cos(middle latitude) / height near 4/3, so shapes look right on
# the 4:3 screen.
maps=(
  "1|rect 90 -90 -180 180|World| Map|"
  "2|polar 90 0|North| Polar|"
  "3|polar -90 0|South| Polar|"
  "4|rect 71 35 -24 56|Europe||"
  "5|rect 78 -10 40 180|Asia||"
  "6|rect 38 -36 -26 72|Africa||"
  "7|rect 75 10 -170 -52|North |America|"
  "8|rect 14 -57 -109 -7|South |America|"
  "9|rect 6 -56 110 200|Oceania||"
  "10|rect 61 49 -17 11|British| Isles|"
  "11|rect 56 44 2 27|Central| Europe|"
  "12|rect 52 16 -126 -66|USA||"
  "13|rect 46 30 124 151|Japan||"
  "14|rect 37 5 59 105|India||"
  "15|rect 55 17 73 135|China||"
  "16|rect 42 12 25 70|Middle| East|"
  "17|rect -33 -48 161 187|New |Zealand|"
  "18|rect 24 -11 93 140|South| East| Asia|"
)

# prepare_map_tool TOOL [BUILD_DIR] [PREVIEW_DIR]: sets root, build, previews and work (the fetched
# sources), fetching the sources and building TOOL when they are missing.
prepare_map_tool() {
  root="$(cd "$here/../.." && pwd)"
  build="${2:-$root/build}"
  previews="${3:-}"
  work="$here/work"
  [ -f "$work/world-atlas/countries-10m.json" ] && [ -f "$work/world-atlas/countries-50m.json" ] &&
    [ -f "$work/lakes/ne_10m_lakes.shp" ] || "$here/fetch.sh"
  [ -x "$build/$1" ] || cmake --build "$build" --target "$1"
}
