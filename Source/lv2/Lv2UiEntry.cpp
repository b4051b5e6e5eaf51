// The LV2 window's entry point: the host's calls, handed to one Lv2EditorBridge.
#include "Lv2EditorBridge.h"

#include <cstring>

namespace
{
// Scans the null-terminated feature array for an exact URI match and returns its data. A null
// array or a missing feature gives null.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

Lv2EditorBridge* bridgeFrom (LV2UI_Handle handle) { return static_cast<Lv2EditorBridge*> (handle); }

// The host's idle calls reach the bridge's idle(). Returning 0 tells the host the window is still
// open.
const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle handle) {
    bridgeFrom (handle)->idle();
    return 0;
} };

// Must equal the plug-in side's uiUri: the plug-in URI plus "#ui".
const std::string uiUri = std::string (TORRIX_LV2_URI) + "#ui";

const LV2UI_Descriptor descriptor {
    uiUri.c_str(),
    [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
        LV2UI_Controller controller, LV2UI_Widget* widget,
        const LV2_Feature* const* features) -> LV2UI_Handle {
        // ui:parent gives the host window to embed in. Without it, or without a widget slot to
        // fill, instantiation returns a null handle.
        auto* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));
        if (parent == nullptr || widget == nullptr)
            return nullptr; // the window is embedded, never free-standing

        // The touch and resize features are optional and may be null here.
        const Lv2EditorBridge::HostFeatures host {
            write, controller, static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)),
            static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize)), parent
        };
        auto* bridge = new Lv2EditorBridge (host);
        *widget = bridge->getWidget();
        return bridge;
    },
    [] (LV2UI_Handle handle) { delete bridgeFrom (handle); },
    [] (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
        const void* buffer) { bridgeFrom (handle)->portEvent (port, size, format, buffer); },
    [] (const char* uri) -> const void* {
        // The idle interface is the only extension offered.
        return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
    },
};
} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
