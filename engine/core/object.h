#pragma once

#include <memory>
#include <string>

namespace engine {

class Object;

// Shared between an object and every Ref to it; cleared when the object is freed.
struct ObjectLink {
    Object* target = nullptr;
};

// Base of everything that lives in a scene: an instance id, a name and a destroy state.
class Object {
public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int instanceId() const { return instanceId_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // True once destroy() has been asked for, even before the end of the frame frees it.
    bool destroyRequested() const { return destroyRequested_; }
    const std::shared_ptr<ObjectLink>& link() const { return link_; }

protected:
    friend void destroy(Object* obj);
    friend void destroyImmediate(Object* obj);
    // True (after reporting why) for objects that cannot be destroyed on their own.
    virtual bool refusesDestroy() const { return false; }
    // Runs the destroy hooks and frees the object.
    virtual void destroyNow() = 0;

private:
    int instanceId_;
    std::string name_;
    bool destroyRequested_ = false;
    std::shared_ptr<ObjectLink> link_;
};

// Destroys a game object (with its children) or a component at the end of the frame.
void destroy(Object* obj);
// Destroys at once; never call it on the object whose hook is running.
void destroyImmediate(Object* obj);

}  // namespace engine
