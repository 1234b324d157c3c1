#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace
{
// The virtual display the tests run on has no window manager, so the atoms one would have made
// ("WM_STATE", "_NET_WM_STATE", ...) don't exist. JUCE looks those up only-if-they-exist, and
// outside a standalone application it installs no X error handler, so the first real window
// would end the program on a BadAtom error. Make them here, on a connection that stays open for
// the whole run (the server forgets its atoms when its last client leaves).
void makeWindowManagerAtoms()
{
    static Display* keepAlive = nullptr;

    if (keepAlive != nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    keepAlive = XOpenDisplay (nullptr);
    if (keepAlive == nullptr)
        return;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                        "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS",
                        "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_MOVERESIZE", "_NET_WM_PING",
                        "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                        "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS" })
        XInternAtom (keepAlive, name, False);

    XSync (keepAlive, False);
}
} // namespace

// One JUCE message-thread context for every test in the binary.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        makeWindowManagerAtoms();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
