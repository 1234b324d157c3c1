# The plug-in's shared code, one INTERFACE target (vorlak_shared) that carries the engine and editor
# sources, the JUCE modules, the compiled-in images, the definitions and the flags. The plug-in and
# every test, benchmark and fuzzer program link it, so all of them compile exactly the same code.
# Programs with the same flags compile the same commands, which ccache shares between them.

add_library(vorlak_shared INTERFACE)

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

target_include_directories(vorlak_shared INTERFACE ${PROJECT_SOURCE_DIR}/source)

target_compile_definitions(vorlak_shared
    INTERFACE
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(vorlak_shared
    INTERFACE
        VorlakAssets
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Debian's JUCE decodes images with the system's libpng and libjpeg; its own targets link them, a
# plain executable that compiles juce_graphics has to ask.
target_link_libraries(vorlak_shared INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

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

target_link_libraries(VorlakQ7 PRIVATE vorlak_shared)

# The format wrappers (VST3, Standalone) compile JUCE's client code against the same JUCE
# configuration as the shared code; linked PRIVATE, its sources are not compiled into them again.
target_compile_definitions(VorlakQ7 INTERFACE $<TARGET_PROPERTY:vorlak_shared,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(VorlakQ7
    INTERFACE
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Every program that links vorlak_shared compiles the shared code itself, with the same commands as
# the others built with the same flags, so ccache serves all but the first. With a cold cache,
# programs building side by side would each compile it; so each waits for the first one: call this
# once every target is defined. The plug-in compiles with its own definitions and is left alone.
function(vorlak_compile_shared_code_once)
    set(directories "${PROJECT_SOURCE_DIR}")
    set(first "")

    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)

        foreach(target IN LISTS targets)
            get_target_property(libraries ${target} LINK_LIBRARIES)
            if(target STREQUAL "VorlakQ7" OR NOT "vorlak_shared" IN_LIST libraries)
                continue()
            endif()

            if(first)
                add_dependencies(${target} ${first})
            else()
                set(first ${target})
            endif()
        endforeach()
    endwhile()
endfunction()
