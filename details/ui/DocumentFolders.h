#pragma once

namespace kova
{
struct AppContext;
}

namespace kova::details
{

// How a document window treats the page template while it loads the folders.
enum class PageTemplateOnLoad {
    AsIs,        // store and read the template as it is; nothing stored reads as empty
    FillDefault, // a first start stores the default template; nothing stored keeps the live one
};

// The start of a document window: on the first start the default folders go
// into the live options and the settings, and the user is offered the updater;
// afterwards the stored folders are read back. Returns false when the updater
// was started instead, and the window should close.
bool LoadDocumentFolders(AppContext &context, PageTemplateOnLoad html);

} // namespace kova::details
