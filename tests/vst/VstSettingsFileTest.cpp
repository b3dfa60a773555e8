// The shared settings file as a plug-in instance meets it in a host that is near its limits.

#include "storage/settings/Settings.h"
#include "tests/support/AllDescriptorsTaken.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

namespace
{
Vst2::VstIntPtr hostCallback (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

using EntryPoint = Vst2::AEffect* (*) (Vst2::audioMasterCallback);

Vst2::VstIntPtr dispatch (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstIntPtr value = 0)
{
    return effect->dispatcher (effect, opcode, 0, value, nullptr, 0.0f);
}
} // namespace

TEST (VstSettingsFile, AnInstanceCreatedWithoutAFreeDescriptorKeepsTheUsersSettings)
{
    const auto file = settings::getDefaultLocations().settingsFile;
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    {
        juce::PropertiesFile stored (file, settings::makeOptions ("Varnik"));
        stored.setValue ("Version", "2.4.1");
        stored.setValue ("Author", "Kept");
        stored.setValue ("Favourites", "[User]/f.xml");
        ASSERT_TRUE (stored.save());
    }

    // The plug-in's library is loaded while the host still has descriptors to spare; the instance
    // is made once the host has used them all.
    void* library = dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    Vst2::AEffect* effect = nullptr;
    {
        const AllDescriptorsTaken taken;
        ASSERT_TRUE (AllDescriptorsTaken::noneFree());
        effect = entry (&hostCallback);
    }

    ASSERT_NE (effect, nullptr);
    dispatch (effect, Vst2::effOpen);
    dispatch (effect, Vst2::effClose);

    auto options = settings::makeOptions ("Varnik");
    options.doNotSave = true;
    const juce::PropertiesFile check (file, options);
    EXPECT_EQ (check.getValue ("Author"), "Kept");
    EXPECT_EQ (check.getValue ("Favourites"), "[User]/f.xml");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.corrupt"), 0);
}
