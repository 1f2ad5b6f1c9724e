// A picture of the screen taken from a test's key thread: guishot as a
// process of its own, without running the window loop, which belongs to
// the thread that runs the modal window.
#pragma once
#include <string>

#include "guitest.h"

inline void shotFromThread(const std::string& name) {
    guitest::Program shot;
    if (shot.start(std::string(VELMORA_BUILD_DIR) + "/tests/guishot", {guitest::screenshotFolder() + "/" + name + ".png"}))
        shot.wait(30000);
}
