target_sources(VorlakQ7
    PRIVATE
        source/ui/TamskAudioProcessorEditor.cpp
        source/ui/Theme.cpp
        source/ui/CyberpunkLookAndFeel.cpp)
