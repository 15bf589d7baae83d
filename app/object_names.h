#pragma once

#include <string>
#include <string_view>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace app {

struct NamedObject {
    engine::GameObject* object = nullptr;
    // Why nothing was found, when nothing was.
    std::string error;
};

// Finds an object the way scripts name one: "NAME" or "/Path/To/Object" in the running scenes
// (inactive objects included); "op:Type.Operation" or "op:Type.Operation(arg)", the active,
// interactable control bound to that operation; "field:Type.field", the object a reference field
// of the first live component of that type points to.
NamedObject findNamedObject(const std::string& name);

// The first live component of a registered type, in update order.
engine::Component* firstLiveComponent(std::string_view typeName);

}  // namespace app
