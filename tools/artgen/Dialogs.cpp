// Dialog pictures.
#include "Art.h"
#include "Generators.h"
namespace velmora::art {
void MakeDialogs() {}
}
