#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;

// A set of root objects loaded together and unloaded together. Owns its objects.
class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    // A live scene runs its objects' hooks; a scene still being built does not.
    bool isLive() const { return live_; }
    size_t objectCount() const { return owned_.size(); }

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    int buildIndex_;
    bool live_ = false;
    std::vector<GameObject*> roots_;
    std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> owned_;
};

}  // namespace engine
