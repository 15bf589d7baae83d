#pragma once

namespace engine {

// Turns the frame's pointer and touches into presses, drags and clicks on controls: a press
// goes to the control under the top-most raycast target; a release on the same control (still
// active and interactable) clicks it. Each touch and the mouse are pointers of their own.
class UiEvents {
public:
    // Once per frame: the canvas enabled first runs it.
    static void processFrame();
};

}  // namespace engine
