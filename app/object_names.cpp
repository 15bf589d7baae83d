/*
 * Turns the names that scripts use into live objects of the current world. findNamedObject picks
 * one of three lookups by prefix: a bound control, the target of a reference field, or a plain
 * name or path. The first two split their text with parseMemberName, and the field lookup starts
 * from firstLiveComponent. A failed lookup gives a null object and a message fit to show to the
 * script's author.
 */
#include "app/object_names.h"

#include "app/script.h"
#include "engine/core/bound_control.h"
#include "engine/core/game_object.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace app {
namespace {

// The spec comes without its "op:" prefix, which is put back in the message so that it matches
// what the script says.
NamedObject findControl(const std::string& spec) {
    auto member = parseMemberName(spec);
    if (!member) {
        return {nullptr, "\"op:" + spec + "\" is not op:Type.Operation or op:Type.Operation(arg)"};
    }
    NamedObject found;
    engine::World::current().visitAll(false, [&](engine::GameObject& go) {
        for (const auto& c : go.components()) {
            const auto* control = dynamic_cast<const engine::BoundControl*>(c.get());
            const auto* behaviour = dynamic_cast<const engine::Behaviour*>(c.get());
            // Only behaviours can be disabled, so a control that is not one skips that test and
            // needs just to be interactable.
            if (control == nullptr || (behaviour != nullptr && !behaviour->enabled()) ||
                !control->interactable()) {
                continue;
            }
            for (const auto& b : control->bindings()) {
                // With no argument in the spec, a binding matches whatever its argument is:
                // "Shop.Buy" takes the first Buy control, while "Shop.Buy(3)" needs one whose
                // argument prints as "3".
                if (b.type == member->type && b.operation == member->member &&
                    (!member->argument || engine::argToString(b.argument) == *member->argument)) {
                    found.object = &go;
                    // Ends the walk, so the first match wins when several controls share an
                    // operation.
                    return false;
                }
            }
        }
        return true;
    });
    if (found.object == nullptr) {
        found.error = "no active, interactable control is bound to " + spec;
    }
    return found;
}

NamedObject findFieldTarget(const std::string& spec) {
    auto member = parseMemberName(spec);
    // An argument makes no sense for a field, so "Type.field(x)" is refused although it parses.
    if (!member || member->argument) {
        return {nullptr, "\"field:" + spec + "\" is not field:Type.field"};
    }
    engine::Component* c = firstLiveComponent(member->type);
    if (c == nullptr) {
        return {nullptr, "no live " + member->type};
    }
    // Checked apart from the target so that a misspelled field and an unset reference give
    // different messages.
    if (!engine::hasField(*c, member->member)) {
        return {nullptr, member->type + " has no field " + member->member};
    }
    engine::Object* target = engine::fieldTarget(*c, member->member);
    // A reference may hold an object or a component, and a component stands for the object it sits
    // on. Casting a null target gives null, so an unset reference falls through to the last
    // message.
    if (auto* go = dynamic_cast<engine::GameObject*>(target)) {
        return {go, {}};
    }
    if (auto* comp = dynamic_cast<engine::Component*>(target)) {
        return {&comp->gameObject(), {}};
    }
    return {nullptr, member->type + "." + member->member + " refers to nothing"};
}

}  // namespace

engine::Component* firstLiveComponent(std::string_view typeName) {
    // Scripts are tried first because this list carries the update order; the walk below then
    // covers components that are not in it.
    for (engine::Script* s : engine::World::current().liveScripts()) {
        if (s->typeName() == typeName) {
            return s;
        }
    }
    engine::Component* found = nullptr;
    engine::World::current().visitAll(true, [&](engine::GameObject& go) {
        for (const auto& c : go.components()) {
            // A component waiting to be destroyed can still be attached to its object, so it is
            // passed over.
            if (c->typeName() == typeName && !c->destroyRequested()) {
                found = c.get();
                return false;
            }
        }
        return true;
    });
    return found;
}

NamedObject findNamedObject(const std::string& name) {
    // Prefixes are tested before plain names, so an object whose own name starts with "op:" or
    // "field:" can't be reached by that name.
    if (name.starts_with("op:")) {
        return findControl(name.substr(3));
    }
    if (name.starts_with("field:")) {
        return findFieldTarget(name.substr(6));
    }
    engine::GameObject* go = engine::World::current().findIncludingInactive(name);
    if (go == nullptr) {
        return {nullptr, "no object named \"" + name + "\""};
    }
    return {go, {}};
}

}  // namespace app
