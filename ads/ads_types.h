#pragma once

namespace ads {

// Registers every advertising component type with the scene loader.
void registerAdsTypes();

}  // namespace ads
