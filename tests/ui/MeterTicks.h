#pragma once

#include "ui/DiodeMeter.h"
#include "ui/GRMeter.h"
#include "ui/LevelMeter.h"
#include "ui/NeedleMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Runs one poll of every meter of the editor at once, as their own timers would one after the
// other: what the tests and the snapshot tool use to settle or move the meters without waiting.
inline void tickEditorMeters (juce::Component& editor, juce::uint32 nowMs)
{
    for (auto* child : editor.getChildren())
    {
        if (auto* level = dynamic_cast<LevelMeter*> (child))
            level->tick (nowMs);
        else if (auto* gr = dynamic_cast<GRMeter*> (child))
            gr->tick();
        else if (auto* needle = dynamic_cast<NeedleMeter*> (child))
            needle->tick();
        else if (auto* diode = dynamic_cast<DiodeMeter*> (child))
            diode->tick();
    }
}
