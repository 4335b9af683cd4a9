# The plug-in: one shared-code library (target Veltrane) that the VST3, the standalone program, the tests and the
# benchmarks all link; the format wrappers add only their own shells.
find_package(PkgConfig REQUIRED)
# Debian's JUCE has its bundled codec sources removed, so the system codecs are linked instead.
pkg_check_modules(VELTRANE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
# The account's tokens live in the freedesktop Secret Service.
pkg_check_modules(VELTRANE_SECRET REQUIRED IMPORTED_TARGET libsecret-1)

juce_add_plugin(Veltrane
    PRODUCT_NAME "Veltrane"
    COMPANY_NAME "Zorq Labs"
    BUNDLE_ID "com.zorqlabs.Veltrane"
    PLUGIN_MANUFACTURER_CODE Zorq
    PLUGIN_CODE Vltr
    VERSION ${PROJECT_VERSION}
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx
    NEEDS_CURL TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Every folder of the plug-in contributes all its sources; recording/ui and editor code sit in the same library.
set(VELTRANE_PLUGIN_DIRS engine service editor dialogs recording)
set(VELTRANE_PLUGIN_SOURCES "")
foreach(dir ${VELTRANE_PLUGIN_DIRS})
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND VELTRANE_PLUGIN_SOURCES ${dir_sources})
endforeach()
target_sources(Veltrane PRIVATE ${VELTRANE_PLUGIN_SOURCES})
# The shared-code target also compiles JUCE's module sources, so the warning flags go on our files only.
if(VELTRANE_PLUGIN_SOURCES)
    set_source_files_properties(${VELTRANE_PLUGIN_SOURCES} PROPERTIES COMPILE_OPTIONS "${VELTRANE_WARNING_FLAGS}")
endif()

# The standalone program's own application object lives only in the standalone target.
file(GLOB VELTRANE_STANDALONE_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/standalone/*.cpp")
if(VELTRANE_STANDALONE_SOURCES)
    target_sources(Veltrane_Standalone PRIVATE ${VELTRANE_STANDALONE_SOURCES})
    target_compile_definitions(Veltrane_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    set_source_files_properties(${VELTRANE_STANDALONE_SOURCES} PROPERTIES COMPILE_OPTIONS "${VELTRANE_WARNING_FLAGS}")
endif()

target_include_directories(Veltrane PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")

# The editor's pictures (the header logo, the pedal pictures), compiled into both deliverables.
file(GLOB VELTRANE_EDITOR_RESOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/editor/resources/*.png")
if(VELTRANE_EDITOR_RESOURCES)
    juce_add_binary_data(VeltraneEditorResources NAMESPACE EditorResources HEADER_NAME EditorResources.h
        SOURCES ${VELTRANE_EDITOR_RESOURCES})
    target_link_libraries(Veltrane PRIVATE VeltraneEditorResources)
endif()

# The full licence texts, compiled in so the credits dialog can put them into the user's Licenses folder.
file(GLOB VELTRANE_LICENSE_TEXTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/licenses/*.txt")
juce_add_binary_data(VeltraneLicenseTexts NAMESPACE LicenseTexts HEADER_NAME LicenseTexts.h
    SOURCES ${VELTRANE_LICENSE_TEXTS})
target_link_libraries(Veltrane PRIVATE VeltraneLicenseTexts)

# Whom the credits dialog names for asking for the source code.
set(VELTRANE_SUPPORT_EMAIL "source@veltrane.invalid" CACHE STRING "Address the credits dialog gives for the source code")
set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/dialogs/CreditsModal.cpp" APPEND PROPERTY
    COMPILE_DEFINITIONS VELTRANE_SUPPORT_EMAIL="${VELTRANE_SUPPORT_EMAIL}")

# The web service's built-in address; a reserved placeholder until a real service exists (VELTRANE_API overrides it).
set(VELTRANE_SERVICE_URL "https://api.veltrane.invalid" CACHE STRING "Built-in base address of the web service")
set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/service/api/ServiceAddress.cpp" APPEND PROPERTY
    COMPILE_DEFINITIONS VELTRANE_SERVICE_URL="${VELTRANE_SERVICE_URL}")

# The standalone program also offers JACK devices (libjack is opened at run time, its headers are needed to build).
# Only the device module's own source reads the flag.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)

# JUCE 7's FLAC reader left-shifts negative samples (well defined on every compiler we use, undefined to UBSan), so the
# checking build leaves that one check out of the framework's audio-format code.
if(VELTRANE_SANITIZE MATCHES "undefined")
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=shift-base")
endif()

target_compile_definitions(Veltrane
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        VELTRANE_VERSION_STRING="${PROJECT_VERSION}")

juce_generate_juce_header(Veltrane)

set(VELTRANE_PLUGIN_DSP_LIBS "")
foreach(lib veltrane_nam veltrane_effects)
    if(TARGET ${lib})
        list(APPEND VELTRANE_PLUGIN_DSP_LIBS ${lib})
    endif()
endforeach()

target_link_libraries(Veltrane
    PUBLIC
        ${VELTRANE_PLUGIN_DSP_LIBS}
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_recommended_config_flags
        PkgConfig::VELTRANE_CODECS
        PkgConfig::VELTRANE_SECRET)

# Tests and benchmarks link the compiled shared code and borrow its JUCE include paths and definitions, so JUCE is
# compiled once per build tree.
add_library(veltrane_plugin_code INTERFACE)
target_link_libraries(veltrane_plugin_code INTERFACE Veltrane)
target_include_directories(veltrane_plugin_code INTERFACE $<TARGET_PROPERTY:Veltrane,INCLUDE_DIRECTORIES>)
target_compile_definitions(veltrane_plugin_code INTERFACE $<TARGET_PROPERTY:Veltrane,COMPILE_DEFINITIONS>)
target_compile_options(veltrane_plugin_code INTERFACE $<TARGET_PROPERTY:Veltrane,COMPILE_OPTIONS>)
