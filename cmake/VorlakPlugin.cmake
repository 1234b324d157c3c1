# The plug-in's code in two targets:
# - vorlak_sources (INTERFACE): the engine and editor sources, the JUCE modules, the compiled-in
#   images, the definitions and the flags. The plug-in links it and compiles it with its own
#   plug-in definitions.
# - vorlak_shared (STATIC): the same sources compiled once into a library for every test,
#   benchmark and tool program, which all link it, so none of them compiles JUCE or our code again.

add_library(vorlak_sources INTERFACE)

# The two images of the about overlay and the monogram badge, compiled in (resources/make_artwork.py draws them).
juce_add_binary_data(VorlakAssets
    HEADER_NAME VorlakAssets.h
    NAMESPACE VorlakAssets
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/kelvoarn_monogram.png
        ${PROJECT_SOURCE_DIR}/resources/brisa_about.png)
set_target_properties(VorlakAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)

include(source/engine/Sources.cmake)
include(source/ui/Sources.cmake)

target_include_directories(vorlak_sources INTERFACE ${PROJECT_SOURCE_DIR}/source)

target_compile_definitions(vorlak_sources
    INTERFACE
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(vorlak_sources
    INTERFACE
        VorlakAssets
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Debian's JUCE decodes images with the system's libpng and libjpeg; its own targets link them, a
# plain executable that compiles juce_graphics has to ask.
target_link_libraries(vorlak_sources INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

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

target_link_libraries(VorlakQ7 PRIVATE vorlak_sources)

# The format wrappers (VST3, Standalone) compile JUCE's client code against the same JUCE
# configuration as the shared code; linked PRIVATE, its sources are not compiled into them again.
target_compile_definitions(VorlakQ7 INTERFACE $<TARGET_PROPERTY:vorlak_sources,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(VorlakQ7
    INTERFACE
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Linked PRIVATE, the sources are compiled here and not passed on. A program that links the library
# gets what it was compiled with (include paths, definitions and options, JUCE's included), as JUCE
# passes a plug-in's shared code on to its format wrappers, and links what it needs.
add_library(vorlak_shared STATIC)
target_link_libraries(vorlak_shared PRIVATE vorlak_sources)
target_include_directories(vorlak_shared INTERFACE $<TARGET_PROPERTY:vorlak_shared,INCLUDE_DIRECTORIES>)
target_compile_definitions(vorlak_shared INTERFACE $<TARGET_PROPERTY:vorlak_shared,COMPILE_DEFINITIONS>)
target_compile_options(vorlak_shared INTERFACE $<TARGET_PROPERTY:vorlak_shared,COMPILE_OPTIONS>)
