/*
 * Runs the calls a control makes by name, one after another, so that a failing one costs only
 * itself. Target and component are looked up at each use, since either may have gone after
 * loading.
 */
#include "engine/ui/ui_binding.h"

#include <exception>

#include "engine/core/field_traits.h"
#include "engine/core/log.h"

namespace engine {

void invokeBindings(const std::vector<UiBinding>& bindings, const OpArg& value,
                    const Component& control) {
    // A call may change the list (a bound operation rebinding its own button).
    const std::vector<UiBinding> calls = bindings;
    for (const UiBinding& b : calls) {
        const std::string where = std::string(control.typeName()) + " on " +
                                  objectPath(control.gameObject()) + ": " + b.type + "." + b.op;
        GameObject* go = b.target.get();
        if (go == nullptr || go->destroyRequested()) {
            Log::engineError(where + ": its target is gone");
            continue;
        }
        Component* target = nullptr;
        // Components already marked for destruction are passed over, so a later one of the same
        // type can take the call.
        for (const auto& c : go->components()) {
            if (c->typeName() == b.type && !c->destroyRequested()) {
                target = c.get();
                break;
            }
        }
        if (target == nullptr) {
            Log::engineError(where + ": " + objectPath(*go) + " has no " + b.type);
            continue;
        }
        // A toggle switched on passes true to a binding without an argument; a binding that names
        // 3 passes 3 in either state.
        const OpArg& arg = std::holds_alternative<std::monostate>(b.argument) ? value : b.argument;
        std::string error;
        // A refused call comes back as false with a text, a throwing operation as an exception;
        // both end here and the loop goes on.
        try {
            if (!callOp(*target, b.op, arg, &error)) {
                Log::engineError(where + ": " + error);
            }
        } catch (const std::exception& e) {
            Log::engineError(where + " failed: " + e.what());
        }
    }
}

std::vector<ControlBinding> describeBindings(const std::vector<UiBinding>& bindings) {
    std::vector<ControlBinding> out;
    out.reserve(bindings.size());
    for (const UiBinding& b : bindings) {
        out.push_back({b.type, b.op, b.argument});
    }
    return out;
}

}  // namespace engine
