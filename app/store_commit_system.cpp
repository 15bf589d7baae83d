#include "app/store_commit_system.h"

#include "engine/core/time.h"
#include "engine/store/settings_store.h"
#include "engine/ui/notice.h"

namespace app {

void StoreCommitSystem::endFrame() {
    engine::SettingsStore& store = engine::Settings::store();
    // Unscaled, so that a paused game keeps retrying; fixed-step runs keep it deterministic.
    store.commitIfDue(engine::Time::unscaledTimeAsDouble());
    if (store.savingStops() > stopsShown_) {
        stopsShown_ = store.savingStops();
        engine::Notice::show(kSaveFailedNotice);
    }
}

}  // namespace app
