// Access to the compiled-in pictures of velmora_resources.
#pragma once

namespace velmora {

// Registers the ":/..." pictures. They are registered before main() already; calling this is
// harmless and documents the dependency.
void EnsureResources();

}  // namespace velmora
