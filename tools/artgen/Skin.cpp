// Main window pictures.
#include "Art.h"
#include "Generators.h"
namespace velmora::art {
void MakeSkin() {}
}
