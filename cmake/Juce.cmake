# JUCE's module targets add their sources to every target that links them. They are compiled once,
# here, into one static library whose defines and include folders are public, so that the
# subsystem libraries, the tests and the deliverables share one build of JUCE.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)

# Our own forwarding headers in front of Debian's fst headers stand in for the VST 2 SDK.
juce_set_vst2_sdk_path("${CMAKE_SOURCE_DIR}/vst/sdk")

add_library(juce_modules STATIC)
# JUCE's recommended flags are only an optimisation level (-O3 in Release, which CMake's Release
# flags already give). They stay private: passed on, they came after the project's own options and
# undid the AddressSanitizer build's -O1.
target_link_libraries(juce_modules
  PRIVATE
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_opengl
    juce::juce_gui_extra
    juce::juce_recommended_config_flags
  PUBLIC
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(juce_modules
  PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_ALSA=1
    JUCE_JACK=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  INTERFACE
    $<TARGET_PROPERTY:juce_modules,COMPILE_DEFINITIONS>)
target_include_directories(juce_modules SYSTEM
  INTERFACE
    $<TARGET_PROPERTY:juce_modules,INCLUDE_DIRECTORIES>)
set_target_properties(juce_modules PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Debian builds JUCE's audio formats on the system codecs; they follow JUCE on every link line.
target_link_libraries(juce_modules INTERFACE FLAC vorbisfile vorbisenc vorbis ogg)

# Boost stays a system include so that its warnings never fail our build.
add_library(boost_headers INTERFACE)
target_include_directories(boost_headers SYSTEM INTERFACE ${Boost_INCLUDE_DIRS})

# juce_core expands __DATE__ and __TIME__ (for Time::getCompilationDate, which nothing here calls),
# so the compiler cache would compile its largest file again in every build folder and every run.
if(CCACHE_PROGRAM)
  set_target_properties(juce_modules PROPERTIES
    CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros;${CCACHE_PROGRAM}")
endif()
