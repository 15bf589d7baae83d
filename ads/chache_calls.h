#pragma once

#include "engine/core/component.h"

namespace ads {

// Fills the cached-interstitial SDK's caches when its scene starts.
class chacheCalls : public engine::Script {
    ENGINE_COMPONENT(chacheCalls)
public:
    void start() override;
};

}  // namespace ads
