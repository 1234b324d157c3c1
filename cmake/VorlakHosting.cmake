# JUCE with its VST3 hosting, compiled once into a library for the programs that load the built
# bundle as a host does: the hosted tests and the editor's host-cost tool. They must not link the
# plug-in's shared code (JUCE's VST3 client and its VST3 hosting clash in one binary). Like
# vorlak_shared, a program that links it gets what it was compiled with, not its sources.
add_library(vorlak_vst3_hosting STATIC)
target_link_libraries(vorlak_vst3_hosting
    PRIVATE
        juce::juce_audio_processors
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        # Debian's JUCE decodes images with the system's libpng and libjpeg (see VorlakPlugin.cmake).
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(vorlak_vst3_hosting
    PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0)
target_include_directories(vorlak_vst3_hosting INTERFACE $<TARGET_PROPERTY:vorlak_vst3_hosting,INCLUDE_DIRECTORIES>)
target_compile_definitions(vorlak_vst3_hosting INTERFACE $<TARGET_PROPERTY:vorlak_vst3_hosting,COMPILE_DEFINITIONS>)
target_compile_options(vorlak_vst3_hosting INTERFACE $<TARGET_PROPERTY:vorlak_vst3_hosting,COMPILE_OPTIONS>)
