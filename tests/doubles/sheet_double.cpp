// sheet3: page documents.
#include "protocol/sibling_slots.h"
#include "double_common.h"

namespace {

using namespace doubles;
namespace sheet = imageio3::siblings::sheet;
using imageio3::ComponentBase;

// The arguments are logged as they came and nothing acts on them; a test reads them back from the
// record.
int32_t IMAGEIO3_SLOT Prepare(ComponentBase*, int32_t a, int32_t b) {
    Record(sheet::kPrepare, nullptr, {a, b});
    return ResultFor(sheet::kPrepare);
}

// Both sizes come from the shared control and are written whatever result is returned, so the
// caller must pass two valid pointers even when it expects a failure.
int32_t IMAGEIO3_SLOT GetPageSize(ComponentBase*, char* path, int32_t* width, int32_t* height) {
    Record(sheet::kGetPageSize, path, {Addr(width), Addr(height)});
    *width = TheControl().width;
    *height = TheControl().height;
    return ResultFor(sheet::kGetPageSize);
}

// The picture is made by the state kept for this component, so self matters here, unlike in the
// other slots.
int32_t IMAGEIO3_SLOT ReadPage(ComponentBase* self, char* path, imageio3::ImageDesc** page) {
    Record(sheet::kReadPage, path, {Addr(page)});
    *page = Self(self).MakePicture();
    return ResultFor(sheet::kReadPage);
}

int32_t IMAGEIO3_SLOT Shutdown(ComponentBase*) {
    Record(sheet::kShutdown);
    return ResultFor(sheet::kShutdown);
}

// Built once, on the first call, and shared after that. A slot function has to be listed here,
// with its matching function type, to be reachable through the exports below.
const Table& TheTable() {
    static const Table table{
        {sheet::kPrepare, imageio3::AsSlot<sheet::PrepareFn>(&Prepare)},
        {sheet::kGetPageSize, imageio3::AsSlot<sheet::GetPageSizeFn>(&GetPageSize)},
        {sheet::kReadPage, imageio3::AsSlot<sheet::ReadPageFn>(&ReadPage)},
        {sheet::kShutdown, imageio3::AsSlot<sheet::ShutdownFn>(&Shutdown)},
    };
    return table;
}

}  // namespace

DOUBLE_EXPORTS(TheTable())
