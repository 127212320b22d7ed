/*
 * Reads a page file through the page component, either with its pixels or for its size alone. Both
 * entry points check the path before loading the component and return 0 at the first step that
 * fails.
 */
#include "protocol/sibling_slots.h"
#include "raster/image_desc.h"
#include "document/loaders.h"
#include "document/sibling_transfer.h"

namespace imageio3 {
namespace {

namespace sheet = siblings::sheet;

// The page component wants Prepare before any other call, and Shutdown on release.
ComponentRef OpenSheet() {
    ComponentRef component = ComponentRef::Load(sheet::kFile, ComponentRef::Kind::Page);
    if (component) component.Call<sheet::PrepareFn>(sheet::kPrepare, 0, 0);
    return component;
}

}  // namespace

int32_t LoadPageDocument(ImageDocument& document) {
    SiblingPath copy(document.path().c_str());
    if (!copy) return 0;
    ComponentRef component = OpenSheet();
    if (!component) return 0;
    ImageDesc* page = nullptr;
    if (!component.Call<sheet::ReadPageFn>(sheet::kReadPage, copy.get(), &page)) return 0;
    // The component is released only after this call returns, so it is still held while the page's
    // pixels are copied.
    return TakeOverRecord(document, page, 1);
}

int32_t ReadPageInfo(ImageDocument& document) {
    SiblingPath copy(document.path().c_str());
    if (!copy) return 0;
    ComponentRef component = OpenSheet();
    if (!component) return 0;
    int32_t width = 0;
    int32_t height = 0;
    if (!component.Call<sheet::GetPageSizeFn>(sheet::kGetPageSize, copy.get(), &width, &height)) return 0;
    // Only the size is known here, so the layout is derived from it and no raster is allocated.
    return DescribeReportedSize(document, width, height);
}

}  // namespace imageio3
