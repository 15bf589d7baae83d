#pragma once

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_binding.h"

namespace engine {

class Text;

// A choice among texts: shows the chosen one in its caption; a tap opens a list of the options
// over its canvas (named "Dropdown List", items "Item N: TEXT") with a blocker behind it that
// closes the list when tapped.
class Dropdown : public Selectable {
    ENGINE_COMPONENT(Dropdown)
public:
    std::vector<std::string> options;
    Ref<Text> captionText;
    // The list's look, in reference pixels.
    float itemHeight = 48.0f;
    Color listColor{0.95f, 0.95f, 0.95f, 1.0f};
    Color itemTextColor{0.1f, 0.1f, 0.1f, 1.0f};
    // Called with the new index unless a binding names its own argument.
    std::vector<UiBinding> onValueChangedBindings;
    Event<int> onValueChanged;

    int value() const { return value_; }
    // Clamped to the options; on a change refreshes the caption and raises onValueChanged.
    void setValue(int index);
    // Shows the chosen option's text in the caption (after changing the options).
    void refreshShownValue();

    void show();
    void hide();
    bool isExpanded() const { return static_cast<bool>(list_); }

    void click() override;
    std::vector<ControlBinding> bindings() const override {
        return describeBindings(onValueChangedBindings);
    }
    void awake() override { refreshShownValue(); }
    void onDisable() override;
    void onDestroy() override { hide(); }
    void reflect(Reflector& r) override;

private:
    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};

}  // namespace engine
