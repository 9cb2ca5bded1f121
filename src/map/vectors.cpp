// Map vector data: the loader of the shipped vector files.
#include "map/vectors.h"

MapVectors LoadMapVectors(const std::string& /*mapFileName*/) {
  // TODO: the shipped vector files are not made yet; every map is drawn from its planes.
  MapVectors none{};
  none.present = false;
  return none;
}
