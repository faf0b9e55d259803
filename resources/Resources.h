// Access to the compiled-in pictures of velmora_resources.
#pragma once

namespace velmora {

// Registers the ":/..." pictures. They are registered before main() already; calling this is
// harmless and documents the dependency.
void EnsureResources();

// Registers the pictures at twice the density from "velmora-dense.rcc" in the program's data
// folder (beside the program in a build), once; they then answer to the same ":/..." names
// ("name@2x.png"). Only a high-density screen needs them. Returns whether they are available.
bool RegisterDensePictures();

}  // namespace velmora
