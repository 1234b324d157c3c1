# The plug-in: one shared-code target (VorlakQ7) that both formats link, and that the tests link too.

juce_add_plugin(VorlakQ7
    COMPANY_NAME "Kelvo Arn System"
    PRODUCT_NAME "Vorlak Q7"
    VERSION 1.0.0
    FORMATS VST3 Standalone
    PLUGIN_MANUFACTURER_CODE Kvas
    PLUGIN_CODE Vq7c
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx)

# The two images of the about overlay and the monogram badge, compiled in (resources/make_artwork.py draws them).
juce_add_binary_data(VorlakAssets
    HEADER_NAME VorlakAssets.h
    NAMESPACE VorlakAssets
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/kelvoarn_monogram.png
        ${PROJECT_SOURCE_DIR}/resources/brisa_about.png)
set_target_properties(VorlakAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(VorlakQ7 PRIVATE VorlakAssets)

include(source/engine/Sources.cmake)
include(source/ui/Sources.cmake)

target_include_directories(VorlakQ7 PUBLIC source)

target_compile_definitions(VorlakQ7
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(VorlakQ7
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Tests and benchmarks link the shared code and compile with its include paths and definitions,
# so they see the same JUCE configuration as the plug-in.
add_library(vorlak_shared INTERFACE)
target_link_libraries(vorlak_shared INTERFACE VorlakQ7)
target_include_directories(vorlak_shared INTERFACE $<TARGET_PROPERTY:VorlakQ7,INCLUDE_DIRECTORIES>)
target_compile_definitions(vorlak_shared INTERFACE $<TARGET_PROPERTY:VorlakQ7,COMPILE_DEFINITIONS>)
target_include_directories(vorlak_shared INTERFACE $<TARGET_PROPERTY:VorlakAssets,INTERFACE_INCLUDE_DIRECTORIES>)
