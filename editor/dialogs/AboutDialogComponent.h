#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class EditorBase;

namespace brel
{
class SvgComp;
}

/** Where the about box finds the maker's contact addresses. They are settings, so that a build can
    name its real ones; the defaults are placeholders, not addresses of anyone. */
namespace about
{
inline constexpr const char* websiteKey = "MakerWebsite";
inline constexpr const char* supportEmailKey = "MakerSupportEmail";
inline constexpr const char* defaultWebsite = "https://www.example.com";
inline constexpr const char* defaultSupportEmail = "support@example.com";

/** The plug-in format of a juce::AudioProcessor::WrapperType value: "VST", "standalone
    application", ...; "undefined" for any other value. */
juce::String getFormatName (int wrapperType);

/** The platform the code was built for, such as "Linux x86 64-bit". */
juce::String getPlatformName();

/** The time and date of the build: "hh:mm:ss Mmm dd yyyy", the day right-aligned in two places. */
juce::String getBuildTime();

juce::String getWebsite (const juce::PropertySet* settings);
juce::String getSupportEmail (const juce::PropertySet* settings);

/** The whole text of the about box, each line ended by a line feed. settings may be null. */
juce::String makeText (int wrapperType, const juce::String& engineVersion, const juce::PropertySet* settings);
} // namespace about

/** The about box: the logo above a read-only, scrollable text with the versions, the platform,
    the build and the notices. Releasing the mouse on the box outside the text closes it.
    [message thread] */
class AboutDialogComponent : public juce::Component
{
public:
    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 300;
    static constexpr int logoWidth = 250;

    /** With the packaged logo "plugin/logo.svg". settings (may be null) supply the addresses. */
    AboutDialogComponent (int wrapperType, const juce::String& engineVersion,
                          const juce::PropertySet* settings = nullptr);
    /** With a logo of the caller's. */
    AboutDialogComponent (int wrapperType, const juce::String& engineVersion, const juce::PropertySet* settings,
                          std::unique_ptr<juce::Drawable> logo);
    ~AboutDialogComponent() override;

    brel::SvgComp& getLogo() noexcept { return *logo; }
    juce::TextEditor& getText() noexcept { return *text; }

    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    std::unique_ptr<brel::SvgComp> logo;
    std::unique_ptr<juce::TextEditor> text;
};

/** Shows the about box for the editor's processor in a modal dialog titled "About " + the product
    name, scaled by the editor's UI scale, without a callback. */
void showAboutBox (EditorBase& editor);
